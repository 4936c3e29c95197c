// Base classes of everything a node can run. An action is started on a target,
// stepped by the ActionManager every frame and removed once done.
// FiniteTimeAction has a duration; ActionInterval maps elapsed time to a
// progress 0..1 passed to update(); ActionInstant does its work in one step.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Ref.h"

namespace engine {

class Node;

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
    [[nodiscard]] bool isDone() const override { return m_elapsed >= m_duration; }
    void startWithTarget(Node* target) override
    {
        FiniteTimeAction::startWithTarget(target);
        m_elapsed = 0;
        m_firstTick = true;
    }
    void step(float dt) override
    {
        if (m_firstTick) {
            m_firstTick = false;
            m_elapsed = 0;
        } else {
            m_elapsed += dt;
        }
        float t = m_duration > 0 ? m_elapsed / m_duration : 1.f;
        update(t < 0 ? 0 : (t > 1 ? 1 : t));
    }
    [[nodiscard]] float getElapsed() const { return m_elapsed; }
    // Lets containers carry over time so nested timing does not drift.
    void setElapsed(float elapsed) { m_elapsed = elapsed; }

protected:
    void initWithDuration(float duration)
    {
        // A zero duration would divide by zero; treat it as the smallest step.
        m_duration = duration > 0 ? duration : 1.1920929e-07f;
        m_elapsed = 0;
        m_firstTick = true;
    }

    float m_elapsed = 0;
    bool m_firstTick = true;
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
