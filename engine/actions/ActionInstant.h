// Actions that act once, in a single step: calling a function, removing the
// target from its parent, showing, hiding or placing it. Put them in a
// Sequence to make something happen at a point in a timeline.
#pragma once
#include "engine/actions/Action.h"
#include "engine/base/Math.h"

#include <functional>

namespace engine {

// Calls a function. The function may stop this action, stop every action of the
// target or remove the target; the running sequence then ends quietly.
class CallFunc : public ActionInstant {
public:
    static IntrusivePtr<CallFunc> create(std::function<void()> function);
    bool init(std::function<void()> function);
    // The copy calls the same function (copied, so captured state is copied too).
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    void update(float t) override;

private:
    std::function<void()> m_function;
};

// Removes the target from its parent with clean-up (its actions and timers stop).
class RemoveSelf : public ActionInstant {
public:
    static IntrusivePtr<RemoveSelf> create();
    [[nodiscard]] IntrusivePtr<Action> clone() const override { return create(); }
    void update(float t) override;
};

class Show : public ActionInstant {
public:
    static IntrusivePtr<Show> create();
    [[nodiscard]] IntrusivePtr<Action> clone() const override { return create(); }
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void update(float t) override;
};

class Hide : public ActionInstant {
public:
    static IntrusivePtr<Hide> create();
    [[nodiscard]] IntrusivePtr<Action> clone() const override { return create(); }
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void update(float t) override;
};

class ToggleVisibility : public ActionInstant {
public:
    static IntrusivePtr<ToggleVisibility> create();
    [[nodiscard]] IntrusivePtr<Action> clone() const override { return create(); }
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override { return create(); }
    void update(float t) override;
};

class Place : public ActionInstant {
public:
    static IntrusivePtr<Place> create(const Vec2& position);
    bool init(const Vec2& position)
    {
        m_position = position;
        return true;
    }
    [[nodiscard]] IntrusivePtr<Action> clone() const override { return create(m_position); }
    void update(float t) override;

private:
    Vec2 m_position;
};

} // namespace engine
