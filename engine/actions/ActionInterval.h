// Actions that change a node over time: transforms, jumps, blinking, fading,
// tinting, waiting, and the containers that combine them (Sequence, Spawn,
// Repeat, RepeatForever, Speed). "By" actions work relative to the target's
// state when they start, "To" actions towards an absolute value.
// Containers derive all child timing from their own progress, so nested
// repeats and sequences never accumulate drift.
#pragma once
#include "engine/actions/Action.h"
#include "engine/base/Math.h"

#include <initializer_list>
#include <vector>

namespace engine {

class MoveBy : public ActionInterval {
public:
    static IntrusivePtr<MoveBy> create(float duration, const Vec2& delta);
    bool init(float duration, const Vec2& delta);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 m_delta;
    Vec2 m_start;
    // Where this action last put the target: moves made by others in between
    // (another MoveBy in a Spawn, game code) are kept rather than overwritten.
    Vec2 m_previous;
};

class MoveTo : public MoveBy {
public:
    static IntrusivePtr<MoveTo> create(float duration, const Vec2& position);
    bool init(float duration, const Vec2& position);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    // Absolute: always ends exactly on the position, whatever moved the node meanwhile.
    void update(float t) override;

private:
    Vec2 m_end;
};

// Two of a node's values changed together (its scales, its skews): to the
// end values, or by them, Pair saying how a value "by" combines with the start.
template <class Pair>
class PairAction : public ActionInterval {
public:
    bool init(float duration, float x, float y);
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    bool m_by = false;
    float m_endX = 0, m_endY = 0;
    float m_startX = 0, m_startY = 0;
    float m_deltaX = 0, m_deltaY = 0;
};

// A node's x and y scale; "by" multiplies.
struct ScalePair {
    static void get(const Node& node, float& x, float& y);
    static void set(Node& node, float x, float y);
    static float by(float start, float factor) { return start * factor - start; }
};

// A node's skews; "by" adds.
struct SkewPair {
    static void get(const Node& node, float& x, float& y);
    static void set(Node& node, float x, float y);
    static float by(float, float delta) { return delta; }
};

class ScaleTo : public PairAction<ScalePair> {
public:
    static IntrusivePtr<ScaleTo> create(float duration, float sx, float sy);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
};

// Multiplies the starting scale.
class ScaleBy : public ScaleTo {
public:
    ScaleBy() { m_by = true; }
    static IntrusivePtr<ScaleBy> create(float duration, float sx, float sy);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
};

// Rotates the short way round to the angle (degrees, clockwise).
class RotateTo : public ActionInterval {
public:
    static IntrusivePtr<RotateTo> create(float duration, float angle);
    bool init(float duration, float angle);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float m_end = 0;
    float m_start = 0;
    float m_delta = 0;
};

class RotateBy : public ActionInterval {
public:
    static IntrusivePtr<RotateBy> create(float duration, float angle);
    bool init(float duration, float angle);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float m_delta = 0;
    float m_start = 0;
};

class SkewTo : public PairAction<SkewPair> {
public:
    static IntrusivePtr<SkewTo> create(float duration, float skewX, float skewY);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
};

class SkewBy : public SkewTo {
public:
    SkewBy() { m_by = true; }
    static IntrusivePtr<SkewBy> create(float duration, float deltaX, float deltaY);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
};

// Moves by delta in a number of parabolic hops of the given height.
class JumpBy : public ActionInterval {
public:
    static IntrusivePtr<JumpBy> create(float duration, const Vec2& delta, float height, int jumps);
    bool init(float duration, const Vec2& delta, float height, int jumps);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 m_delta;
    float m_height = 0;
    int m_jumps = 1;
    Vec2 m_start;
    Vec2 m_previous;
};

class JumpTo : public JumpBy {
public:
    static IntrusivePtr<JumpTo> create(float duration, const Vec2& position, float height, int jumps);
    bool init(float duration, const Vec2& position, float height, int jumps);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

private:
    Vec2 m_end;
};

// Each of `times` equal slices is hidden for its first half and shown for the
// second; at the end (and when stopped) the target gets back the visibility it
// had when the action started.
class Blink : public ActionInterval {
public:
    static IntrusivePtr<Blink> create(float duration, int times);
    bool init(float duration, int times);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    int m_times = 1;
    bool m_originalVisible = true;
};

class FadeTo : public ActionInterval {
public:
    static IntrusivePtr<FadeTo> create(float duration, uint8_t opacity);
    bool init(float duration, uint8_t opacity);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    uint8_t m_to = 255;
    uint8_t m_from = 255;
};

class FadeIn : public FadeTo {
public:
    static IntrusivePtr<FadeIn> create(float duration);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
};

class FadeOut : public FadeTo {
public:
    static IntrusivePtr<FadeOut> create(float duration);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static IntrusivePtr<TintTo> create(float duration, uint8_t r, uint8_t g, uint8_t b);
    bool init(float duration, uint8_t r, uint8_t g, uint8_t b);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B m_to;
    Color3B m_from;
};

// Adds a (possibly negative) difference per channel; results stay in 0..255.
class TintBy : public ActionInterval {
public:
    static IntrusivePtr<TintBy> create(float duration, int dr, int dg, int db);
    bool init(float duration, int dr, int dg, int db);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    int m_dr = 0, m_dg = 0, m_db = 0;
    Color3B m_from;
};

class DelayTime : public ActionInterval {
public:
    static IntrusivePtr<DelayTime> create(float duration);
    bool init(float duration)
    {
        initWithDuration(duration);
        return true;
    }
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void update(float) override {}
};

// Runs its actions one after the other. Instant actions (and any others of zero
// duration) that fall within one step all run in that step, in order, and once
// per run even when an easing curve crosses them twice. A finished child that
// such a curve re-enters is started again from the target's current state.
class Sequence : public ActionInterval {
public:
    using Actions = std::vector<IntrusivePtr<FiniteTimeAction>>;
    // Null entries are skipped.
    static IntrusivePtr<Sequence> create(Actions actions);
    static IntrusivePtr<Sequence> create(std::initializer_list<IntrusivePtr<FiniteTimeAction>> actions)
    {
        return create(Actions(actions));
    }
    bool init(Actions actions);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    // The reversed actions in reverse order; none if any of them has no reverse.
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] const Actions& getActions() const { return m_actions; }

private:
    enum class State : uint8_t { Idle, Running, Done };
    Actions m_actions;
    std::vector<float> m_starts;
    std::vector<State> m_states;
    float m_total = 0;
};

// Runs its actions at the same time; it lasts as long as the longest.
class Spawn : public ActionInterval {
public:
    using Actions = std::vector<IntrusivePtr<FiniteTimeAction>>;
    static IntrusivePtr<Spawn> create(Actions actions);
    static IntrusivePtr<Spawn> create(std::initializer_list<IntrusivePtr<FiniteTimeAction>> actions)
    {
        return create(Actions(actions));
    }
    bool init(Actions actions);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] const Actions& getActions() const { return m_actions; }

private:
    enum class State : uint8_t { Idle, Running, Done };
    Actions m_actions;
    std::vector<State> m_states;
    float m_total = 0;
};

// Runs an action a number of times; each run starts afresh from the state the
// previous one left (so Repeat of MoveBy keeps moving). An instant action runs
// `times` times in one step.
class Repeat : public ActionInterval {
public:
    static IntrusivePtr<Repeat> create(IntrusivePtr<FiniteTimeAction> action, unsigned times);
    bool init(IntrusivePtr<FiniteTimeAction> action, unsigned times);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] IntrusivePtr<FiniteTimeAction> reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] FiniteTimeAction* getInnerAction() const { return m_inner.get(); }
    [[nodiscard]] unsigned getTimes() const { return m_times; }

private:
    IntrusivePtr<FiniteTimeAction> m_inner;
    unsigned m_times = 1;
    unsigned m_completed = 0;
    bool m_innerRunning = false;
};

// Restarts its action whenever it ends, carrying the time past the end into the
// next run; never done. Has no duration, so it cannot be part of a Sequence,
// Spawn, Repeat or easing: run it directly or through Speed.
class RepeatForever : public Action {
public:
    static IntrusivePtr<RepeatForever> create(IntrusivePtr<FiniteTimeAction> action);
    bool init(IntrusivePtr<FiniteTimeAction> action);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] bool isDone() const override { return false; }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    [[nodiscard]] FiniteTimeAction* getInnerAction() const { return m_inner.get(); }

private:
    IntrusivePtr<FiniteTimeAction> m_inner;
};

// Runs another action with its time scaled (2 = twice as fast).
class Speed : public Action {
public:
    static IntrusivePtr<Speed> create(IntrusivePtr<Action> action, float speed);
    bool init(IntrusivePtr<Action> action, float speed);
    [[nodiscard]] IntrusivePtr<Action> clone() const override;
    [[nodiscard]] bool isDone() const override { return !m_inner || m_inner->isDone(); }
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    void stop() override;
    [[nodiscard]] float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    [[nodiscard]] Action* getInnerAction() const { return m_inner.get(); }

private:
    IntrusivePtr<Action> m_inner;
    float m_speed = 1;
};

} // namespace engine
