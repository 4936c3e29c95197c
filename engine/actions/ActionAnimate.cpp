/*
 * Plays an Animation on a node by turning the action's progress into a frame index.
 * startWithTarget looks for the target's AnimationTarget side and remembers the frame it shows,
 * update sets a sprite frame when the index changes, and stop may put the remembered frame back.
 * m_frameTarget is a plain pointer, held from start to stop.
 */
#include "engine/actions/ActionAnimate.h"

#include "engine/base/Log.h"
#include "engine/scene/Node.h"

#include <cmath>

namespace engine {

IntrusivePtr<Animate> Animate::create(IntrusivePtr<Animation> animation)
{
    return engine::create<Animate>(std::move(animation));
}

bool Animate::init(IntrusivePtr<Animation> animation)
{
    if (!animation)
        return false;
    m_animation = std::move(animation);
    // Loops 0 means "for ever" to the animation; as a timed action play it once.
    const unsigned loops = m_animation->getLoops() > 0 ? m_animation->getLoops() : 1;
    initWithDuration(m_animation->getDuration() * static_cast<float>(loops));
    return true;
}

IntrusivePtr<Action> Animate::clone() const { return create(m_animation); }

IntrusivePtr<FiniteTimeAction> Animate::reverse() const
{
    auto reversed = make_intrusive<Animation>();
    const auto& frames = m_animation->getFrames();
    reversed->init(std::vector<AnimationFrame>(frames.rbegin(), frames.rend()), m_animation->getDelayPerUnit(),
                   m_animation->getLoops());
    reversed->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(std::move(reversed));
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_frameTarget = dynamic_cast<AnimationTarget*>(target);
    // No frame has this index, so the first update of a run sets its frame even if the last run
    // ended on the same one.
    m_shown = SIZE_MAX;
    m_originalFrame = m_frameTarget ? m_frameTarget->getSpriteFrame() : nullptr;
    if (!m_frameTarget && !m_warned) {
        m_warned = true;
        log("Animate: node [%s] cannot show sprite frames", target ? target->getName().c_str() : "");
    }
}

void Animate::update(float t)
{
    const auto& frames = m_animation->getFrames();
    if (!m_target || !m_frameTarget || frames.empty())
        return;
    const unsigned loops = m_animation->getLoops() > 0 ? m_animation->getLoops() : 1;
    // Progress 1 takes the last frame directly, because the fraction of a whole loop count is 0
    // and would show the first frame again. With 2 loops, t = 0.75 gives loopTime 1.5 and so the
    // frame half way through the second loop.
    size_t index = frames.size() - 1;
    if (t < 1) {
        const float loopTime = t * static_cast<float>(loops);
        const float within = loopTime - std::floor(loopTime);
        index = m_animation->frameIndexAt(within * m_animation->getDuration());
    }
    if (index == m_shown)
        return;
    m_shown = index;
    m_frameTarget->setSpriteFrame(frames[index].spriteFrame.get());
}

void Animate::stop()
{
    // Comes before the base stop because the test reads m_target.
    if (m_target && m_frameTarget && m_animation->getRestoreOriginalFrame() && m_originalFrame)
        m_frameTarget->setSpriteFrame(m_originalFrame.get());
    m_frameTarget = nullptr;
    m_originalFrame = nullptr;
    ActionInterval::stop();
}

} // namespace engine
