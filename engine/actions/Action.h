// Base classes of everything a node can run. An action is started on a target,
// stepped by the ActionManager every frame and removed once done.
// FiniteTimeAction has a duration; ActionInterval maps elapsed time to a
// progress 0..1 passed to update(); ActionInstant does its work in one step.
//
// Writing your own action:
// - Instant: derive from ActionInstant, do the work in update(float) (the
//   argument is always 1), override clone() to return a fresh copy built from
//   the creation arguments, and reverse() if it has an inverse.
// - Interval: derive from ActionInterval, call initWithDuration(d) from init,
//   read the target's starting state in startWithTarget() (call the base first),
//   and set the state for progress t in update(t). t is 0..1 when run directly
//   but easing may pass values slightly outside that range.
// - Containers (Sequence, Repeat, easing) drive their children only through
//   startWithTarget / update / stop, never step(), so all the work belongs in
//   update(). update(1) is always the last call before stop() on completion.
// - The target may be stopped (or even destroyed) by anything update() calls
//   back into; stop() clears m_target, so check it before touching the node.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

// Time within which an interval counts as finished; absorbs float rounding so
// that 120 frames of 1/60 s complete a two-second action.
constexpr float kActionTimeEpsilon = 1e-5f;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh copy in its initial state, sharing nothing mutable with this one.
    [[nodiscard]] virtual IntrusivePtr<Action> clone() const = 0;
    [[nodiscard]] virtual bool isDone() const { return true; }
    virtual void startWithTarget(Node* target)
    {
        m_originalTarget = m_target = target;
    }
    virtual void stop() { m_target = nullptr; }
    // Advances by dt seconds.
    virtual void step(float dt) {}
    // Applies progress t (0..1 for finite actions).
    virtual void update(float t) {}

    [[nodiscard]] Node* getTarget() const { return m_target; }
    void setTarget(Node* target) { m_target = target; }
    [[nodiscard]] Node* getOriginalTarget() const { return m_originalTarget; }
    [[nodiscard]] int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

protected:
    Node* m_target = nullptr;
    Node* m_originalTarget = nullptr;
    int m_tag = kInvalidTag;
};

class FiniteTimeAction : public Action {
public:
    [[nodiscard]] float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    [[nodiscard]] virtual IntrusivePtr<FiniteTimeAction> reverse() const { return nullptr; }

protected:
    float m_duration = 0;
};

class ActionInterval : public FiniteTimeAction {
public:
    // Final: step() asks it for every action every frame.
    [[nodiscard]] bool isDone() const final { return m_elapsed >= m_duration - kActionTimeEpsilon; }
    void startWithTarget(Node* target) override
    {
        FiniteTimeAction::startWithTarget(target);
        m_elapsed = 0;
    }
    // Time counts from the start: the first step after starting already
    // advances by its dt, so a one-second action ends after exactly one second.
    void step(float dt) override
    {
        m_elapsed += dt;
        update(isDone() ? 1.f : progress());
    }
    [[nodiscard]] float getElapsed() const { return m_elapsed; }
    // Lets containers carry over time so nested timing does not drift.
    void setElapsed(float elapsed) { m_elapsed = elapsed; }
    // Time past the end once done (what a repeating parent carries over).
    [[nodiscard]] float getOvershoot() const { return m_elapsed > m_duration ? m_elapsed - m_duration : 0.f; }

protected:
    void initWithDuration(float duration)
    {
        // A zero duration would divide by zero; treat it as the smallest step.
        m_duration = duration > 0 ? duration : 1.1920929e-07f;
        m_elapsed = 0;
    }
    [[nodiscard]] float progress() const
    {
        float t = m_duration > 0 ? m_elapsed / m_duration : 1.f;
        return t < 0 ? 0 : (t > 1 ? 1 : t);
    }

    float m_elapsed = 0;
};

class ActionInstant : public FiniteTimeAction {
public:
    [[nodiscard]] bool isDone() const override { return m_done; }
    void startWithTarget(Node* target) override
    {
        FiniteTimeAction::startWithTarget(target);
        m_done = false;
    }
    void step(float) override
    {
        // Flag first: update() may stop or restart this action.
        m_done = true;
        update(1);
    }

protected:
    bool m_done = false;
};

} // namespace engine
