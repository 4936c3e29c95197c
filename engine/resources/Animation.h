// A flip-book: sprite frames shown one after another, each for a number of
// delay units, played a number of times. The Animate action plays it on a
// sprite; AnimationCache keeps animations by name.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Ref.h"
#include "engine/resources/SpriteFrame.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AnimationFrame {
    IntrusivePtr<SpriteFrame> spriteFrame;
    float delayUnits = 1;
};

class Animation : public Ref {
public:
    Animation() = default;

    bool init() { return true; }
    // Every frame for one unit of delayPerUnit seconds.
    bool init(const std::vector<IntrusivePtr<SpriteFrame>>& frames, float delayPerUnit, unsigned loops = 1);
    bool init(std::vector<AnimationFrame> frames, float delayPerUnit, unsigned loops = 1);

    void addSpriteFrame(IntrusivePtr<SpriteFrame> frame, float delayUnits = 1);

    [[nodiscard]] const std::vector<AnimationFrame>& getFrames() const { return m_frames; }
    [[nodiscard]] float getDelayPerUnit() const { return m_delayPerUnit; }
    void setDelayPerUnit(float seconds) { m_delayPerUnit = seconds; }
    [[nodiscard]] float getTotalDelayUnits() const { return m_totalUnits; }
    // One pass through the frames, in seconds.
    [[nodiscard]] float getDuration() const { return m_totalUnits * m_delayPerUnit; }
    // 0 plays for ever.
    [[nodiscard]] unsigned getLoops() const { return m_loops; }
    void setLoops(unsigned loops) { m_loops = loops; }
    // Whether the sprite gets its earlier frame back when the animation ends.
    [[nodiscard]] bool getRestoreOriginalFrame() const { return m_restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { m_restoreOriginalFrame = restore; }

    // The index of the frame showing at a time into one pass (0 <= t <= duration).
    [[nodiscard]] size_t frameIndexAt(float seconds) const;

private:
    std::vector<AnimationFrame> m_frames;
    float m_delayPerUnit = 0;
    float m_totalUnits = 0;
    unsigned m_loops = 1;
    bool m_restoreOriginalFrame = false;
};

class AnimationCache {
public:
    static AnimationCache& shared();
    AnimationCache() = default;
    AnimationCache(const AnimationCache&) = delete;
    AnimationCache& operator=(const AnimationCache&) = delete;

    void addAnimation(IntrusivePtr<Animation> animation, std::string_view name);
    [[nodiscard]] IntrusivePtr<Animation> getAnimation(std::string_view name) const;
    void removeAnimation(std::string_view name);
    void removeAll() { m_animations.clear(); }

private:
    std::map<std::string, IntrusivePtr<Animation>, std::less<>> m_animations;
};

} // namespace engine
