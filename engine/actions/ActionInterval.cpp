/*
 * Implements actions that change a node over time, and the containers that combine them. A
 * property action reads the target's state in startWithTarget() and writes a new one in update(t).
 * Sequence, Spawn and Repeat convert their own progress into that of their children and record
 * which are running, so that stop() reaches exactly those. RepeatForever and Speed pass on time
 * through step() instead. An update can call back into code that stops the running action and
 * clears m_target, so containers test it again before going on.
 */
#include "engine/actions/ActionInterval.h"

#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

// Returns the end value itself from t = 1 on, since from + (to - from) may miss it by a rounding
// error. Eased progress above 1 is therefore held at the end, while progress below 0 still goes
// behind the start.
float lerp(float from, float to, float t) { return t >= 1 ? to : from + (to - from) * t; }

// Rounds to nearest and clamps, so that eased progress outside 0..1 saturates a channel instead of
// wrapping: 300 becomes 255 and -20 becomes 0.
uint8_t toByte(float value)
{
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

// clone() is declared to return a plain Action. The static cast relies on a finite action's clone
// being finite too, which every override of clone() has to keep.
IntrusivePtr<FiniteTimeAction> cloneFinite(const IntrusivePtr<FiniteTimeAction>& action)
{
    return action ? static_pointer_cast<FiniteTimeAction>(action->clone()) : nullptr;
}

// Containers copy their children through this, because a running action holds its own elapsed time
// and start state and cannot serve two parents.
std::vector<IntrusivePtr<FiniteTimeAction>> cloneAll(const std::vector<IntrusivePtr<FiniteTimeAction>>& actions)
{
    std::vector<IntrusivePtr<FiniteTimeAction>> copies;
    copies.reserve(actions.size());
    for (const auto& a : actions)
        copies.push_back(cloneFinite(a));
    return copies;
}

// The reversed actions, or an empty list if any of them cannot be reversed.
std::vector<IntrusivePtr<FiniteTimeAction>> reverseAll(const std::vector<IntrusivePtr<FiniteTimeAction>>& actions)
{
    // Keeps the order of the input; Sequence turns the list round itself, while Spawn has no need
    // to.
    std::vector<IntrusivePtr<FiniteTimeAction>> reversed;
    reversed.reserve(actions.size());
    for (const auto& a : actions) {
        auto r = a->reverse();
        if (!r)
            return {};
        reversed.push_back(std::move(r));
    }
    return reversed;
}

// Instant children have no partial progress; only intervals get update(t < 1).
bool hasDuration(const FiniteTimeAction& action) { return action.getDuration() > 0; }

} // namespace

// ---------------------------------------------------------------- MoveBy / MoveTo

IntrusivePtr<MoveBy> MoveBy::create(float duration, const Vec2& delta) { return engine::create<MoveBy>(duration, delta); }

bool MoveBy::init(float duration, const Vec2& delta)
{
    initWithDuration(duration);
    m_delta = delta;
    return true;
}

IntrusivePtr<Action> MoveBy::clone() const { return create(m_duration, m_delta); }
IntrusivePtr<FiniteTimeAction> MoveBy::reverse() const { return create(m_duration, Vec2(-m_delta.x, -m_delta.y)); }

// With m_previous equal to m_start, the first update sees no movement from elsewhere.
void MoveBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = m_previous = target->getPosition();
}

// Adds whatever moved the node since the last update to the start point, so several relative moves
// on one node add up. With start (0,0) and delta (100,0), the node is at (50,0) at t = 0.5. If
// something else shifts it to (50,10), the start becomes (0,10) and t = 0.6 gives (60,10).
void MoveBy::update(float t)
{
    if (!m_target)
        return;
    const Vec2 current = m_target->getPosition();
    m_start = m_start + (current - m_previous);
    const Vec2 next = m_start + m_delta * t;
    m_target->setPosition(next);
    m_previous = next;
}

IntrusivePtr<MoveTo> MoveTo::create(float duration, const Vec2& position)
{
    return engine::create<MoveTo>(duration, position);
}

bool MoveTo::init(float duration, const Vec2& position)
{
    initWithDuration(duration);
    m_end = position;
    return true;
}

IntrusivePtr<Action> MoveTo::clone() const { return create(m_duration, m_end); }

// The base call comes first because it sets m_start, from which the delta is taken.
void MoveTo::startWithTarget(Node* target)
{
    MoveBy::startWithTarget(target);
    m_delta = m_end - m_start;
}

// Works from the fixed start and end points, so movement from elsewhere is overwritten and the
// action lands exactly on m_end.
void MoveTo::update(float t)
{
    if (m_target)
        m_target->setPosition(Vec2(lerp(m_start.x, m_end.x, t), lerp(m_start.y, m_end.y, t)));
}

// ---------------------------------------------------------------- ScaleTo / ScaleBy, SkewTo / SkewBy

template <class Pair>
bool PairAction<Pair>::init(float duration, float x, float y)
{
    initWithDuration(duration);
    m_endX = x;
    m_endY = y;
    return true;
}

// For a relative action Pair::by turns the start and the given value into the change; otherwise
// the given value is the goal. An absolute change from 1 to 3 gives a delta of 2 and passes 2 at t
// = 0.5.
template <class Pair>
void PairAction<Pair>::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    Pair::get(*target, m_startX, m_startY);
    m_deltaX = m_by ? Pair::by(m_startX, m_endX) : m_endX - m_startX;
    m_deltaY = m_by ? Pair::by(m_startY, m_endY) : m_endY - m_startY;
}

template <class Pair>
void PairAction<Pair>::update(float t)
{
    if (!m_target)
        return;
    // Progress above 1 is held at the end, so an overshooting easing does not carry the pair past
    // it.
    const float k = t >= 1 ? 1.f : t;
    Pair::set(*m_target, m_startX + m_deltaX * k, m_startY + m_deltaY * k);
}

// The member templates are defined in this source file, so each Pair used elsewhere needs its
// instantiation here or linking fails.
template class PairAction<ScalePair>;
template class PairAction<SkewPair>;

void ScalePair::get(const Node& node, float& x, float& y)
{
    x = node.getScaleX();
    y = node.getScaleY();
}
void ScalePair::set(Node& node, float x, float y) { node.setScale(x, y); }

void SkewPair::get(const Node& node, float& x, float& y)
{
    x = node.getSkewX();
    y = node.getSkewY();
}
void SkewPair::set(Node& node, float x, float y)
{
    node.setSkewX(x);
    node.setSkewY(y);
}

IntrusivePtr<ScaleTo> ScaleTo::create(float duration, float sx, float sy) { return engine::create<ScaleTo>(duration, sx, sy); }
IntrusivePtr<Action> ScaleTo::clone() const { return create(m_duration, m_endX, m_endY); }

IntrusivePtr<ScaleBy> ScaleBy::create(float duration, float sx, float sy) { return engine::create<ScaleBy>(duration, sx, sy); }
IntrusivePtr<Action> ScaleBy::clone() const { return create(m_duration, m_endX, m_endY); }

IntrusivePtr<FiniteTimeAction> ScaleBy::reverse() const
{
    // A factor of zero has no inverse; keep the scale instead of dividing by it.
    auto inverse = [](float f) { return f != 0 ? 1 / f : 1.f; };
    // Factors 2 and 0.25 reverse to 0.5 and 4.
    return create(m_duration, inverse(m_endX), inverse(m_endY));
}

IntrusivePtr<SkewTo> SkewTo::create(float duration, float skewX, float skewY)
{
    return engine::create<SkewTo>(duration, skewX, skewY);
}
IntrusivePtr<Action> SkewTo::clone() const { return create(m_duration, m_endX, m_endY); }

IntrusivePtr<SkewBy> SkewBy::create(float duration, float deltaX, float deltaY)
{
    return engine::create<SkewBy>(duration, deltaX, deltaY);
}
IntrusivePtr<Action> SkewBy::clone() const { return create(m_duration, m_endX, m_endY); }
IntrusivePtr<FiniteTimeAction> SkewBy::reverse() const { return create(m_duration, -m_endX, -m_endY); }

// ---------------------------------------------------------------- RotateTo / RotateBy

IntrusivePtr<RotateTo> RotateTo::create(float duration, float angle) { return engine::create<RotateTo>(duration, angle); }

bool RotateTo::init(float duration, float angle)
{
    initWithDuration(duration);
    m_end = angle;
    return true;
}

IntrusivePtr<Action> RotateTo::clone() const { return create(m_duration, m_end); }

// Picks the shorter way round. From 350 to 10 the difference of -340 becomes +20, so the node
// turns forward through 360. The remainder lies within -180..180, whatever number of full turns
// the node had before.
void RotateTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = std::fmod(target->getRotation(), 360.f);
    m_delta = std::remainder(m_end - m_start, 360.f);
}

// Ends on m_start + m_delta, which is the wanted angle up to full turns: the 350 to 10 example
// finishes at 370, not 10.
void RotateTo::update(float t)
{
    if (m_target)
        m_target->setRotation(t >= 1 ? m_start + m_delta : m_start + m_delta * t);
}

IntrusivePtr<RotateBy> RotateBy::create(float duration, float angle) { return engine::create<RotateBy>(duration, angle); }

bool RotateBy::init(float duration, float angle)
{
    initWithDuration(duration);
    m_delta = angle;
    return true;
}

IntrusivePtr<Action> RotateBy::clone() const { return create(m_duration, m_delta); }
IntrusivePtr<FiniteTimeAction> RotateBy::reverse() const { return create(m_duration, -m_delta); }

void RotateBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = target->getRotation();
}

// Progress is not capped here, so an easing that overshoots swings past the angle and back. Each
// update starts again from m_start, which overwrites rotation set by others in the meantime.
void RotateBy::update(float t)
{
    if (m_target)
        m_target->setRotation(m_start + m_delta * t);
}

// ---------------------------------------------------------------- JumpBy / JumpTo

IntrusivePtr<JumpBy> JumpBy::create(float duration, const Vec2& delta, float height, int jumps)
{
    return engine::create<JumpBy>(duration, delta, height, jumps);
}

bool JumpBy::init(float duration, const Vec2& delta, float height, int jumps)
{
    initWithDuration(duration);
    m_delta = delta;
    m_height = height;
    // Zero jumps makes hop 0 throughout, which leaves a straight move by m_delta.
    m_jumps = std::max(jumps, 0);
    return true;
}

IntrusivePtr<Action> JumpBy::clone() const { return create(m_duration, m_delta, m_height, m_jumps); }

// The arc looks the same played either way, so the height keeps its sign and only the travel is
// negated.
IntrusivePtr<FiniteTimeAction> JumpBy::reverse() const
{
    return create(m_duration, Vec2(-m_delta.x, -m_delta.y), m_height, m_jumps);
}

void JumpBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_start = m_previous = target->getPosition();
}

// Each hop is a parabola, 4 * height * hop * (1 - hop), that is 0 at both ends and reaches the
// full height halfway. With height 40 and 2 jumps, t = 0.25 gives hop 0.5 and a lift of 40. At t =
// 1 the hop wraps to 0, so the node lands exactly on the delta.
void JumpBy::update(float t)
{
    if (!m_target)
        return;
    const float hop = std::fmod(t * static_cast<float>(m_jumps), 1.f);
    const float y = m_height * 4 * hop * (1 - hop) + m_delta.y * t;
    const Vec2 current = m_target->getPosition();
    // Takes in movement from elsewhere the same way as MoveBy::update().
    m_start = m_start + (current - m_previous);
    const Vec2 next = m_start + Vec2(m_delta.x * t, y);
    m_target->setPosition(next);
    m_previous = next;
}

IntrusivePtr<JumpTo> JumpTo::create(float duration, const Vec2& position, float height, int jumps)
{
    return engine::create<JumpTo>(duration, position, height, jumps);
}

bool JumpTo::init(float duration, const Vec2& position, float height, int jumps)
{
    // The delta stays zero until startWithTarget(), because the distance to m_end depends on where
    // the node is then.
    JumpBy::init(duration, Vec2(), height, jumps);
    m_end = position;
    return true;
}

IntrusivePtr<Action> JumpTo::clone() const { return create(m_duration, m_end, m_height, m_jumps); }

void JumpTo::startWithTarget(Node* target)
{
    JumpBy::startWithTarget(target);
    m_delta = m_end - m_start;
}

// ---------------------------------------------------------------- Blink

IntrusivePtr<Blink> Blink::create(float duration, int times) { return engine::create<Blink>(duration, times); }

bool Blink::init(float duration, int times)
{
    initWithDuration(duration);
    m_times = std::max(times, 0);
    return true;
}

IntrusivePtr<Action> Blink::clone() const { return create(m_duration, m_times); }
IntrusivePtr<FiniteTimeAction> Blink::reverse() const { return create(m_duration, m_times); }

// Remembers the visibility found at the start, which both the end of the run and an early stop()
// put back.
void Blink::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_originalVisible = target->isVisible();
}

// Splits the run into m_times slices, each hidden in its first half and visible in its second.
// With 2 times a slice is 0.5, so t = 0.1 hides, 0.3 shows, 0.6 hides and 0.8 shows.
void Blink::update(float t)
{
    // Zero times leaves the visibility alone and would otherwise divide by zero below.
    if (!m_target || m_times == 0)
        return;
    // At the very end fmod would land on either side of a slice edge; be exact.
    if (t >= 1) {
        m_target->setVisible(m_originalVisible);
        return;
    }
    const float slice = 1.f / static_cast<float>(m_times);
    m_target->setVisible(std::fmod(t, slice) > slice / 2);
}

// Restores the visibility before the base call, which clears m_target. Without this, stopping
// during a hidden half would leave the node invisible.
void Blink::stop()
{
    if (m_target)
        m_target->setVisible(m_originalVisible);
    ActionInterval::stop();
}

// ---------------------------------------------------------------- fading

IntrusivePtr<FadeTo> FadeTo::create(float duration, uint8_t opacity) { return engine::create<FadeTo>(duration, opacity); }

bool FadeTo::init(float duration, uint8_t opacity)
{
    initWithDuration(duration);
    m_to = opacity;
    return true;
}

IntrusivePtr<Action> FadeTo::clone() const { return create(m_duration, m_to); }

void FadeTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target->getOpacity();
}

// Interpolates in float and rounds only the result, always from the opacity at the start, so
// rounding does not build up. From 0 to 255, t = 0.5 gives 127.5, which is set as 128.
void FadeTo::update(float t)
{
    if (m_target)
        m_target->setOpacity(toByte(lerp(m_from, m_to, t)));
}

IntrusivePtr<FadeIn> FadeIn::create(float duration)
{
    auto action = make_intrusive<FadeIn>();
    action->init(duration, 255);
    return action;
}

IntrusivePtr<Action> FadeIn::clone() const { return create(m_duration); }
// The reverse fades to 0, not back to the opacity the target had when the fade began.
IntrusivePtr<FiniteTimeAction> FadeIn::reverse() const { return FadeOut::create(m_duration); }

IntrusivePtr<FadeOut> FadeOut::create(float duration)
{
    auto action = make_intrusive<FadeOut>();
    action->init(duration, 0);
    return action;
}

IntrusivePtr<Action> FadeOut::clone() const { return create(m_duration); }
IntrusivePtr<FiniteTimeAction> FadeOut::reverse() const { return FadeIn::create(m_duration); }

// ---------------------------------------------------------------- tinting

IntrusivePtr<TintTo> TintTo::create(float duration, uint8_t r, uint8_t g, uint8_t b)
{
    return engine::create<TintTo>(duration, r, g, b);
}

bool TintTo::init(float duration, uint8_t r, uint8_t g, uint8_t b)
{
    initWithDuration(duration);
    m_to = Color3B(r, g, b);
    return true;
}

IntrusivePtr<Action> TintTo::clone() const { return create(m_duration, m_to.r, m_to.g, m_to.b); }

void TintTo::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target->getColor();
}

void TintTo::update(float t)
{
    if (!m_target)
        return;
    m_target->setColor(
        Color3B(toByte(lerp(m_from.r, m_to.r, t)), toByte(lerp(m_from.g, m_to.g, t)), toByte(lerp(m_from.b, m_to.b, t))));
}

IntrusivePtr<TintBy> TintBy::create(float duration, int dr, int dg, int db)
{
    return engine::create<TintBy>(duration, dr, dg, db);
}

bool TintBy::init(float duration, int dr, int dg, int db)
{
    initWithDuration(duration);
    m_dr = dr;
    m_dg = dg;
    m_db = db;
    return true;
}

IntrusivePtr<Action> TintBy::clone() const { return create(m_duration, m_dr, m_dg, m_db); }
IntrusivePtr<FiniteTimeAction> TintBy::reverse() const { return create(m_duration, -m_dr, -m_dg, -m_db); }

void TintBy::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_from = target->getColor();
}

// Adds the scaled change before clamping. A channel at 250 with a change of 20 stops at 255, so
// running the reverse afterwards ends at 235 rather than 250.
void TintBy::update(float t)
{
    if (!m_target)
        return;
    auto channel = [t](uint8_t from, int delta) { return toByte(static_cast<float>(from) + static_cast<float>(delta) * t); };
    m_target->setColor(Color3B(channel(m_from.r, m_dr), channel(m_from.g, m_dg), channel(m_from.b, m_db)));
}

// ---------------------------------------------------------------- DelayTime

IntrusivePtr<DelayTime> DelayTime::create(float duration) { return engine::create<DelayTime>(duration); }
IntrusivePtr<Action> DelayTime::clone() const { return create(m_duration); }
IntrusivePtr<FiniteTimeAction> DelayTime::reverse() const { return create(m_duration); }

// ---------------------------------------------------------------- Sequence

IntrusivePtr<Sequence> Sequence::create(Actions actions) { return engine::create<Sequence>(std::move(actions)); }

// Drops null entries and records for each child the sum of the durations before it. Durations 1, 0
// and 2 give starts 0, 1 and 1 and a total of 3.
bool Sequence::init(Actions actions)
{
    m_actions.clear();
    m_starts.clear();
    m_total = 0;
    for (auto& a : actions) {
        if (!a)
            continue;
        m_starts.push_back(m_total);
        m_total += a->getDuration();
        m_actions.push_back(std::move(a));
    }
    m_states.assign(m_actions.size(), State::Idle);
    // With only instant children m_total stays 0, while the sequence's own duration becomes the
    // tiny positive value that initWithDuration() puts in place of zero.
    initWithDuration(m_total);
    return true;
}

IntrusivePtr<Action> Sequence::clone() const { return create(cloneAll(m_actions)); }

IntrusivePtr<FiniteTimeAction> Sequence::reverse() const
{
    auto reversed = reverseAll(m_actions);
    // reverseAll() returns an empty list on failure, so a differing size means some child has no
    // reverse. An empty sequence still matches and reverses to an empty one.
    if (reversed.size() != m_actions.size())
        return nullptr;
    std::reverse(reversed.begin(), reversed.end());
    return create(std::move(reversed));
}

// Starts no child yet. Each starts when its turn comes in update(), so that it reads the state the
// children before it left on the target.
void Sequence::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    std::fill(m_states.begin(), m_states.end(), State::Idle);
}

// Turns progress into a time, completes every child that ends by then and gives the next one its
// share. With durations 1, 0 and 2, t = 0.5 is time 1.5: the first two complete, even if one long
// frame skipped over them, and the third gets (1.5 - 1) / 2 = 0.25.
void Sequence::update(float t)
{
    if (!m_target)
        return;
    Node* target = m_target;
    // At the end every child completes without comparing times, so a rounding error in the sums
    // cannot leave the last one unfinished.
    const bool finishing = t >= 1;
    const float time = t * m_total;
    const size_t n = m_actions.size();

    // Every child ending at or before `time` completes, in order; the first one
    // that does not is the current one.
    size_t current = 0;
    for (; current < n; ++current) {
        FiniteTimeAction& child = *m_actions[current];
        if (!finishing && m_starts[current] + child.getDuration() > time)
            break;
        if (m_states[current] == State::Done)
            continue;
        if (m_states[current] == State::Idle)
            child.startWithTarget(target);
        // Running while it updates, so that stopping this sequence from a
        // callback inside it also stops the child.
        m_states[current] = State::Running;
        child.update(1);
        // A callback may have stopped this sequence (and maybe destroyed the target).
        if (!m_target)
            return;
        // Marked done before the child is stopped, so that Sequence::stop() no longer counts it as
        // running.
        m_states[current] = State::Done;
        child.stop();
    }
    if (current == n)
        return;

    // Easing can move time backwards: rewind later children, newest first.
    // Instant ones stay done so that a callback fires once per run.
    for (size_t j = n - 1; j > current; --j) {
        if (m_states[j] == State::Running) {
            m_actions[j]->update(0);
            if (!m_target)
                return;
            m_actions[j]->stop();
        }
        if (hasDuration(*m_actions[j]))
            m_states[j] = State::Idle;
    }

    FiniteTimeAction& child = *m_actions[current];
    // An instant child can be current when easing gives a time below 0. It waits, as it has no
    // partial state and its zero duration would be the divisor below.
    if (!hasDuration(child))
        return;
    // A child that was done but became current again because time went back is started anew, from
    // the target's present state.
    if (m_states[current] != State::Running) {
        child.startWithTarget(target);
        m_states[current] = State::Running;
    }
    child.update((time - m_starts[current]) / child.getDuration());
}

// Stops only children that are running. Each is marked idle first, so a nested call to stop() does
// not stop it twice.
void Sequence::stop()
{
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_states[i] == State::Running) {
            m_states[i] = State::Idle;
            m_actions[i]->stop();
        }
    }
    ActionInterval::stop();
}

// ---------------------------------------------------------------- Spawn

IntrusivePtr<Spawn> Spawn::create(Actions actions) { return engine::create<Spawn>(std::move(actions)); }

bool Spawn::init(Actions actions)
{
    m_actions.clear();
    m_total = 0;
    for (auto& a : actions) {
        if (!a)
            continue;
        // Children run side by side, so the longest one sets the duration.
        m_total = std::max(m_total, a->getDuration());
        m_actions.push_back(std::move(a));
    }
    m_states.assign(m_actions.size(), State::Idle);
    initWithDuration(m_total);
    return true;
}

IntrusivePtr<Action> Spawn::clone() const { return create(cloneAll(m_actions)); }

IntrusivePtr<FiniteTimeAction> Spawn::reverse() const
{
    auto reversed = reverseAll(m_actions);
    if (reversed.size() != m_actions.size())
        return nullptr;
    // Shorter actions end together with the longest when played backwards.
    for (auto& r : reversed) {
        // With children of 1 and 3 seconds, the reversed short one waits 2 seconds first.
        // Differences within the epsilon are rounding and get no delay.
        const float wait = m_total - r->getDuration();
        if (wait > kActionTimeEpsilon)
            r = Sequence::create({DelayTime::create(wait), r});
    }
    return create(std::move(reversed));
}

// Starts all children before any of them updates, so each reads the target as it was when the
// group began.
void Spawn::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    std::fill(m_states.begin(), m_states.end(), State::Idle);
    for (size_t i = 0; i < m_actions.size(); ++i) {
        m_actions[i]->startWithTarget(target);
        m_states[i] = State::Running;
    }
}

// Every child measures the shared time against its own duration. In a 3-second group, a 1-second
// child is at 0.6 when t = 0.2 and completes by t = 0.5. Instant children complete at the first
// update, and all children are updated in list order.
void Spawn::update(float t)
{
    if (!m_target)
        return;
    Node* target = m_target;
    const float time = t * m_total;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        FiniteTimeAction& child = *m_actions[i];
        const float progress = t >= 1 || !hasDuration(child) ? 1.f : time / child.getDuration();
        if (progress >= 1) {
            if (m_states[i] == State::Done)
                continue;
            if (m_states[i] == State::Idle)
                child.startWithTarget(target);
            m_states[i] = State::Running;
            child.update(1);
            if (!m_target)
                return;
            m_states[i] = State::Done;
            child.stop();
            continue;
        }
        // A finished child gets here when easing moves time back before its end; it starts again
        // from the target's present state.
        if (m_states[i] != State::Running) {
            child.startWithTarget(target);
            m_states[i] = State::Running;
        }
        child.update(progress);
        if (!m_target)
            return;
    }
}

void Spawn::stop()
{
    for (size_t i = 0; i < m_actions.size(); ++i) {
        if (m_states[i] == State::Running) {
            m_states[i] = State::Idle;
            m_actions[i]->stop();
        }
    }
    ActionInterval::stop();
}

// ---------------------------------------------------------------- Repeat

IntrusivePtr<Repeat> Repeat::create(IntrusivePtr<FiniteTimeAction> action, unsigned times)
{
    return engine::create<Repeat>(std::move(action), times);
}

// Refuses a null action, which the other methods rely on. Zero repeats is accepted: update() then
// does nothing and the action ends almost at once.
bool Repeat::init(IntrusivePtr<FiniteTimeAction> action, unsigned times)
{
    if (!action)
        return false;
    m_inner = std::move(action);
    m_times = times;
    initWithDuration(m_inner->getDuration() * static_cast<float>(times));
    return true;
}

IntrusivePtr<Action> Repeat::clone() const { return create(cloneFinite(m_inner), m_times); }

IntrusivePtr<FiniteTimeAction> Repeat::reverse() const
{
    auto reversed = m_inner->reverse();
    return reversed ? create(std::move(reversed), m_times) : nullptr;
}

// The inner action is not started here; update() starts it for each run, so a relative inner
// action continues from where the last run left the target.
void Repeat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_completed = 0;
    m_innerRunning = false;
}

// Finishes the runs that overall progress has passed, then shows the current one part way. With 4
// runs, t = 0.6 gives a total of 2.4: two runs are complete and the third gets 0.4.
void Repeat::update(float t)
{
    if (!m_target || m_times == 0)
        return;
    Node* target = m_target;
    // Which run we are in comes from the overall progress, not from summing
    // per-run times, so many repeats end exactly on time.
    unsigned reached = m_times;
    float fraction = 0;
    if (t < 1) {
        const float total = t * static_cast<float>(m_times);
        const float whole = std::floor(total);
        // Progress below 0 counts as no completed run. The upper limit holds if rounding lifts the
        // product to m_times just before the end.
        reached = whole > 0 ? std::min(static_cast<unsigned>(whole), m_times) : 0;
        fraction = total - static_cast<float>(reached);
    }
    if (reached < m_completed) {
        // Time went backwards (easing); hold the current run at its start.
        reached = m_completed;
        fraction = 0;
    }
    while (m_completed < reached) {
        if (!m_innerRunning)
            m_inner->startWithTarget(target);
        // Set before update(1), so that a callback stopping this action also stops the inner one.
        m_innerRunning = true;
        ++m_completed;
        m_inner->update(1);
        if (!m_target)
            return;
        m_innerRunning = false;
        m_inner->stop();
    }
    // An instant inner action has no partial state, so its runs take place in the loop above only.
    if (m_completed >= m_times || !hasDuration(*m_inner))
        return;
    if (!m_innerRunning) {
        m_inner->startWithTarget(target);
        m_innerRunning = true;
    }
    m_inner->update(fraction);
}

void Repeat::stop()
{
    if (m_innerRunning) {
        m_innerRunning = false;
        m_inner->stop();
    }
    ActionInterval::stop();
}

// ---------------------------------------------------------------- RepeatForever

IntrusivePtr<RepeatForever> RepeatForever::create(IntrusivePtr<FiniteTimeAction> action)
{
    return engine::create<RepeatForever>(std::move(action));
}

// Fails on a null action, since the other methods use m_inner without testing it.
bool RepeatForever::init(IntrusivePtr<FiniteTimeAction> action)
{
    m_inner = std::move(action);
    return m_inner != nullptr;
}

IntrusivePtr<Action> RepeatForever::clone() const { return create(cloneFinite(m_inner)); }

void RepeatForever::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

// The inner action keeps its own elapsed time here, because it is stepped rather than updated. A
// 1-second action at 0.9 that gets 0.3 ends with 0.2 left over, restarts and is stepped by that
// 0.2, so the loop does not drift.
void RepeatForever::step(float dt)
{
    if (!m_target)
        return;
    m_inner->step(dt);
    // Carry the time past each end into the next run. A run shorter than the
    // time epsilon (an instant action) runs once per step instead of looping.
    for (int runs = 0; m_target && m_inner->isDone(); ++runs) {
        auto* interval = dynamic_cast<ActionInterval*>(m_inner.get());
        // Read before the restart, which sets the elapsed time to 0. An inner action that is not
        // an interval has nothing to carry over.
        const float over = interval ? interval->getOvershoot() : 0.f;
        m_inner->stop();
        m_inner->startWithTarget(m_target);
        // The run limit bounds the catching up after a very long frame; time still left then is
        // dropped.
        if (over <= 0 || m_inner->getDuration() <= kActionTimeEpsilon || runs >= 1000)
            break;
        m_inner->step(over);
    }
}

// The inner action is stopped only while a target is set, so a second stop() does not reach it
// again.
void RepeatForever::stop()
{
    if (m_target)
        m_inner->stop();
    Action::stop();
}

// ---------------------------------------------------------------- Speed

IntrusivePtr<Speed> Speed::create(IntrusivePtr<Action> action, float speed)
{
    return engine::create<Speed>(std::move(action), speed);
}

bool Speed::init(IntrusivePtr<Action> action, float speed)
{
    m_inner = std::move(action);
    m_speed = speed;
    return m_inner != nullptr;
}

IntrusivePtr<Action> Speed::clone() const { return create(m_inner->clone(), m_speed); }

void Speed::startWithTarget(Node* target)
{
    Action::startWithTarget(target);
    m_inner->startWithTarget(target);
}

// Scales time before passing it on: at speed 2 a step of 0.1 advances the inner action by 0.2, so
// one second of action takes half a second. Speed 0 holds it where it is.
void Speed::step(float dt)
{
    if (m_target)
        m_inner->step(dt * m_speed);
}

// The inner action goes first, because Action::stop() clears the target that the test depends on.
void Speed::stop()
{
    if (m_target)
        m_inner->stop();
    Action::stop();
}

} // namespace engine
