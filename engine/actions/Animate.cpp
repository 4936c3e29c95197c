/*
 * Turns action time into sprite frames. Initialisation works out where each frame starts within
 * one pass, step() times endless runs itself and leaves counted ones to ActionInterval, and
 * update() shows the frames that are due. The position is carried between updates in m_nextFrame
 * and m_executedLoops, which startWithTarget() must reset before a run.
 */
#include "engine/actions/Animate.h"

#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"

#include <algorithm>
#include <cmath>

namespace engine {

IntrusivePtr<Animate> Animate::create(Animation* animation)
{
    auto action = make_intrusive<Animate>();
    if (!action->initWithAnimation(animation))
        return nullptr;
    return action;
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation || animation->getFrames().empty()) {
        log("Animate: no animation or an animation without frames");
        return false;
    }
    m_animation = animation;
    m_loops = animation->getLoops();
    // Each start is the sum of the delays before it over the total: delays 1, 2, 1 give 0, 0.25
    // and 0.75. update() needs one start for each frame.
    const float units = animation->getTotalDelayUnits();
    m_splitTimes.clear();
    float accumulated = 0;
    for (const AnimationFrame& frame : animation->getFrames()) {
        m_splitTimes.push_back(units > 0 ? accumulated / units : 0.f);
        accumulated += frame.delayUnits;
    }
    // An endless animation gets the length of a single pass, which step() uses as its period.
    initWithDuration(animation->getDuration() * static_cast<float>(std::max(1u, m_loops)));
    return true;
}

Sprite* Animate::sprite() const { return dynamic_cast<Sprite*>(m_target); }

IntrusivePtr<Action> Animate::clone() const
{
    // The copy gets its own animation so that changing one leaves the other alone.
    auto copy = make_intrusive<Animation>();
    copy->init(m_animation->getFrames(), m_animation->getDelayPerUnit(), m_animation->getLoops());
    copy->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    auto action = make_intrusive<Animate>();
    action->initWithAnimation(copy.get());
    action->setTag(getTag());
    return action;
}

IntrusivePtr<FiniteTimeAction> Animate::reverse() const
{
    std::vector<AnimationFrame> frames(m_animation->getFrames().rbegin(), m_animation->getFrames().rend());
    auto reversed = make_intrusive<Animation>();
    reversed->init(std::move(frames), m_animation->getDelayPerUnit(), m_animation->getLoops());
    reversed->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return Animate::create(reversed.get());
}

bool Animate::isDone() const { return m_loops != 0 && ActionInterval::isDone(); }

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    Sprite* s = sprite();
    if (!s)
        log("Animate: the target is not a sprite; nothing is shown");
    m_originalFrame = s && m_animation->getRestoreOriginalFrame() ? s->getSpriteFrame() : nullptr;
    m_executedLoops = 0;
    m_nextFrame = 0;
    m_currentFrame = -1;
    m_foreverTime = 0;
}

void Animate::step(float dt)
{
    if (m_loops != 0) {
        ActionInterval::step(dt);
        return;
    }
    // Endless: pass the time within the current run, starting over after each.
    const float pass = m_duration;
    // The first step adds no time, so the run opens at 0 with the first frame, however large dt
    // is.
    if (m_currentFrame >= 0)
        m_foreverTime += dt;
    if (pass <= 0) {
        update(0);
        return;
    }
    // With a pass of 2 s and 5 s gone, runs is 2 and update() gets 0.5. Rewinding m_nextFrame lets
    // the early frames show again.
    auto runs = static_cast<unsigned>(m_foreverTime / pass);
    if (runs > m_executedLoops) {
        m_executedLoops = runs;
        m_nextFrame = 0;
    }
    update(std::fmod(m_foreverTime, pass) / pass);
}

void Animate::update(float t)
{
    Sprite* s = sprite();
    if (!s)
        return;
    // Three loops at t = 0.5 scale to 1.5: one pass done, halfway through the second. t = 1 is
    // left alone, since it would wrap to 0 and end on the first frame.
    if (m_loops > 1 && t < 1) {
        float scaled = t * static_cast<float>(m_loops);
        auto loop = static_cast<unsigned>(scaled);
        if (loop > m_executedLoops) {
            m_nextFrame = 0;
            m_executedLoops = loop;
        }
        t = std::fmod(scaled, 1.f);
    }
    const auto& frames = m_animation->getFrames();
    for (size_t i = m_nextFrame; i < frames.size(); ++i) {
        if (m_splitTimes[i] > t)
            break;
        s->setSpriteFrame(frames[i].spriteFrame.get());
        m_nextFrame = i + 1;
        m_currentFrame = static_cast<int>(i);
    }
}

void Animate::stop()
{
    // sprite() goes through m_target, so the frame is put back before the base class stops the
    // action.
    if (Sprite* s = sprite(); s && m_originalFrame)
        s->setSpriteFrame(m_originalFrame.get());
    m_originalFrame = nullptr;
    ActionInterval::stop();
}

} // namespace engine
