// Plays an Animation on a sprite: each frame shows for its delay units times
// the animation's delay per unit, the whole run repeated by the animation's
// loop count (0: for ever, never done). When the animation asks for it, the
// sprite gets back the frame it showed before once the action stops.
#pragma once
#include "engine/actions/Action.h"
#include "engine/resources/Animation.h"

#include <vector>

namespace engine {

class Sprite;

class Animate : public ActionInterval {
public:
    // Null (logged) without an animation or with one that has no frames.
    static IntrusivePtr<Animate> create(Animation* animation);
    bool initWithAnimation(Animation* animation);

    [[nodiscard]] Animation* getAnimation() const { return m_animation.get(); }
    // The index of the frame shown last, or -1 before the first.
    [[nodiscard]] int getCurrentFrameIndex() const { return m_currentFrame; }

    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    [[nodiscard]] bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void update(float t) override;
    void stop() override;

private:
    [[nodiscard]] Sprite* sprite() const;

    IntrusivePtr<Animation> m_animation;
    IntrusivePtr<SpriteFrame> m_originalFrame;
    std::vector<float> m_splitTimes; // start of each frame in 0..1 of one pass
    unsigned m_loops = 1;
    unsigned m_executedLoops = 0;
    size_t m_nextFrame = 0;
    int m_currentFrame = -1;
    float m_foreverTime = 0;
};

} // namespace engine
