/*
 * Holds frames with individual lengths in delay units and turns a time into the frame to show; a
 * separate cache shares animations by name. Frames given to either init here go through
 * addSpriteFrame, which appends the frame and adds its delay to m_totalUnits, so the total behind
 * getDuration matches the list.
 */
#include "engine/resources/Animation.h"

#include <cmath>

namespace engine {

bool Animation::init(const std::vector<IntrusivePtr<SpriteFrame>>& frames, float delayPerUnit, unsigned loops)
{
    std::vector<AnimationFrame> units;
    units.reserve(frames.size());
    for (const auto& frame : frames)
        units.push_back({frame, 1});
    return init(std::move(units), delayPerUnit, loops);
}

bool Animation::init(std::vector<AnimationFrame> frames, float delayPerUnit, unsigned loops)
{
    m_frames.clear();
    m_totalUnits = 0;
    for (auto& frame : frames) {
        // Null frames are dropped, so the list can end up shorter than the input or empty, and
        // init still returns true.
        if (frame.spriteFrame)
            addSpriteFrame(std::move(frame.spriteFrame), frame.delayUnits);
    }
    m_delayPerUnit = std::isfinite(delayPerUnit) && delayPerUnit > 0 ? delayPerUnit : 0;
    m_loops = loops;
    return true;
}

void Animation::addSpriteFrame(IntrusivePtr<SpriteFrame> frame, float delayUnits)
{
    if (!frame)
        return;
    // A frame without a positive delay would never show and break the timing.
    if (!std::isfinite(delayUnits) || delayUnits <= 0)
        delayUnits = 1;
    m_frames.push_back({std::move(frame), delayUnits});
    m_totalUnits += delayUnits;
}

size_t Animation::frameIndexAt(float seconds) const
{
    if (m_frames.empty())
        return 0;
    // With 0.1 s per unit and delays of 1, 2 and 1, a time of 0.25 s is 2.5 units; the frames end
    // at 1, 3 and 4, so index 1 is returned. A time exactly on an end belongs to the next frame,
    // and anything past the last end gets the last frame. Without a positive delay the first frame
    // stays.
    const float units = m_delayPerUnit > 0 ? seconds / m_delayPerUnit : 0;
    float end = 0;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        end += m_frames[i].delayUnits;
        if (units < end)
            return i;
    }
    return m_frames.size() - 1;
}

AnimationCache& AnimationCache::shared()
{
    static AnimationCache instance;
    return instance;
}

void AnimationCache::addAnimation(IntrusivePtr<Animation> animation, std::string_view name)
{
    if (animation)
        m_animations[std::string(name)] = std::move(animation);
}

IntrusivePtr<Animation> AnimationCache::getAnimation(std::string_view name) const
{
    auto it = m_animations.find(name);
    // The caller gets a reference of its own, so removing the entry does not end an animation in
    // use.
    return it == m_animations.end() ? nullptr : it->second;
}

void AnimationCache::removeAnimation(std::string_view name)
{
    auto it = m_animations.find(name);
    if (it != m_animations.end())
        m_animations.erase(it);
}

} // namespace engine
