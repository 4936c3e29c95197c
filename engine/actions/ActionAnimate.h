// Frame animation: shows the frames of an Animation on the target one after
// another over the animation's duration (all its loops). The target must
// implement AnimationTarget (sprites do); on any other node Animate logs once
// and only waits.
#pragma once
#include "engine/actions/Action.h"
#include "engine/resources/Animation.h"

namespace engine {

// What Animate needs from its target.
class AnimationTarget {
public:
    virtual ~AnimationTarget() = default;
    virtual void setSpriteFrame(SpriteFrame* frame) = 0;
    [[nodiscard]] virtual SpriteFrame* getSpriteFrame() const = 0;
};

class Animate : public ActionInterval {
public:
    static IntrusivePtr<Animate> create(IntrusivePtr<Animation> animation);
    bool init(IntrusivePtr<Animation> animation);
    // The copy shares the animation: it is frame data, not playing state.
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] Animation* getAnimation() const { return m_animation.get(); }

private:
    IntrusivePtr<Animation> m_animation;
    AnimationTarget* m_frameTarget = nullptr;
    IntrusivePtr<SpriteFrame> m_originalFrame;
    size_t m_shown = SIZE_MAX;
    // One log line per action, not one per loop of a repeat.
    bool m_warned = false;
};

} // namespace engine
