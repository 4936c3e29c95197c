// The desktop's stand-in for a rewarded video: a short "bonus break" card over
// the running scene with a countdown and a skip button. Waiting it out is a
// watched video; skipping (the button or Escape), or the scene going away
// first, is a video left early. Every touch and key goes to the card meanwhile.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/EventListener.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

#include <functional>

namespace host {

class BonusBreak : public engine::Node {
public:
    using Done = std::function<void(bool watched)>;
    static constexpr float kSeconds = 5;

    // On top of the running scene; none without one (done is then not called).
    static engine::IntrusivePtr<BonusBreak> show(float seconds, Done done);

    void skip();
    [[nodiscard]] float remaining() const { return m_remaining; }
    [[nodiscard]] engine::Rect skipButtonRect() const;

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;

private:
    bool build(float seconds, Done done);
    void finish(bool watched);
    void showRemaining();

    Done m_done;
    float m_remaining = 0;
    int m_shownSeconds = -1;
    engine::IntrusivePtr<engine::Label> m_countdown;
    engine::IntrusivePtr<engine::Sprite> m_skip;
    engine::IntrusivePtr<engine::EventListenerTouchOneByOne> m_touches;
    engine::IntrusivePtr<engine::EventListenerKeyboard> m_keys;
};

} // namespace host
