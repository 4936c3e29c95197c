/*
 * Exercises a state machine whose states and events are known by integer ids. Events are queued
 * with push_event() and acted on only in process(), which asks the current state for a target id,
 * then leaves the old state and enters the new one. A state without its own transition searches
 * the states it inherits from, and -1 stands for no result. Most tests read the order of leaving
 * and entering from a trace that the callbacks write.
 */
#include "engine/base/Log.h"
#include "framework/FiniteState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// State and event ids have separate ranges, so mixing them up shows, and -1 stays free to mean
// none.
enum StateId { A = 1, B, C, D, Dead };
enum EventId { e1 = 10, e2, e3, die, loop };

// A machine whose states write "+X" when entered and "-X" when left.
struct Traced {
    FiniteState::Machine machine;
    std::vector<std::string> trace;

    // The callbacks hold a pointer to this object, so a Traced must stay where it was built and
    // not be copied or moved.
    Traced()
    {
        for (auto [id, name] : {std::pair{A, "A"}, {B, "B"}, {C, "C"}, {D, "D"}, {Dead, "Dead"}}) {
            FiniteState::State& state = machine.add_state(id, [this, name = std::string(name)] { trace.push_back("+" + name); });
            state.add_onDeactivateCallBack([this, name = std::string(name)] { trace.push_back("-" + name); });
        }
        // Events have to be registered as well: a transition for an unknown one is refused.
        for (int id : {e1, e2, e3, die, loop})
            machine.add_event(id);
    }

    // Gives -1 before start(), when there is no current state yet.
    [[nodiscard]] int current() const { return machine.current_state() ? machine.current_state()->get_name() : -1; }
};

using Trace = std::vector<std::string>;

} // namespace

TEST(FiniteState, StartEntersWithoutLeavingAnything)
{
    Traced t;
    EXPECT_EQ(t.machine.current_state(), nullptr);
    t.machine.start(A);
    EXPECT_EQ(t.current(), A);
    EXPECT_EQ(t.machine.previous_state(), nullptr);
    EXPECT_EQ(t.trace, (Trace{"+A"}));
}

TEST(FiniteState, QueuedEventsAreInterpretedStepByStep)
{
    Traced t;
    t.machine.state(A).add_transition(e1, B);
    t.machine.state(B).add_transition(e2, C);
    t.machine.start(A);
    t.trace.clear();

    t.machine.push_event(e1);
    // Queued while the machine is still in A, where e2 has no transition. It works because each
    // event is looked up in the state reached by the one before it.
    t.machine.push_event(e2);
    t.machine.process();
    EXPECT_EQ(t.current(), C);
    EXPECT_EQ(t.machine.previous_state()->get_name(), B);
    EXPECT_EQ(t.trace, (Trace{"-A", "+B", "-B", "+C"}));

    // The queue was used up.
    t.trace.clear();
    t.machine.process();
    EXPECT_TRUE(t.trace.empty());
}

TEST(FiniteState, EventsWithoutTransitionAreDropped)
{
    Traced t;
    t.machine.state(A).add_transition(e1, B);
    t.machine.state(B).add_transition(e2, C);
    t.machine.start(A);
    t.trace.clear();

    // e2 means nothing in A, so the later e1 still starts from A.
    t.machine.push_event(e2);
    t.machine.process();
    EXPECT_EQ(t.current(), A);
    EXPECT_TRUE(t.trace.empty());
    t.machine.push_event(e1);
    t.machine.process();
    EXPECT_EQ(t.current(), B);
    EXPECT_EQ(t.trace, (Trace{"-A", "+B"}));
}

TEST(FiniteState, FirstTransitionForAnEventIsKept)
{
    Traced t;
    EXPECT_TRUE(t.machine.state(A).add_transition(e1, B));
    // The refusal is reported through the return value and leaves the first target in place.
    EXPECT_FALSE(t.machine.state(A).add_transition(e1, C));
    EXPECT_TRUE(t.machine.state(A).add_transition(e2, C));
    // Calling process() on a state only looks up the target id; the machine does not move.
    EXPECT_EQ(t.machine.state(A).process(t.machine.event(e1)), B);
    EXPECT_EQ(t.machine.state(A).process(t.machine.event(e2)), C);
    EXPECT_EQ(t.machine.state(A).process(t.machine.event(e3)), -1);
}

TEST(FiniteState, TransitionsAreInheritedInOrderAndTransitively)
{
    Traced t;
    FiniteState::Machine& m = t.machine;
    m.state(D).add_transition(die, Dead);
    m.state(C).add_transition(die, A);
    m.state(C).add_transition(e3, D);
    // The order of these calls matters: D is searched before C, so "die" from B gives Dead and not
    // C's target A.
    m.state(B).inherit_transitions(D);
    m.state(B).inherit_transitions(C);
    m.state(A).inherit_transitions(B);
    m.state(A).add_transition(e3, B);

    struct Case {
        int state;
        int event;
        int target;
    };
    const Case cases[] = {
        {B, die, Dead}, // the first inherited state with a transition wins
        {B, e3, D},     // D has none for e3, so C's applies
        {A, die, Dead}, // through B, then D
        {A, e3, B},     // its own transition comes before inherited ones
        {A, e1, -1},
        {Dead, die, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.state(c.state).process(m.event(c.event)), c.target) << c.state << " on " << c.event;

    // The same lookup once more through the machine: A has no "die" of its own and finds it by way
    // of B and D.
    m.start(A);
    m.push_event(die);
    m.process();
    EXPECT_EQ(t.current(), Dead);
}

TEST(FiniteState, InheritanceCyclesEndTheSearch)
{
    Traced t;
    FiniteState::Machine& m = t.machine;
    // A and B inherit from each other and B also from itself, so a search that did not remember
    // visited states would never return.
    m.state(A).inherit_transitions(B);
    m.state(B).inherit_transitions(A);
    m.state(B).inherit_transitions(B);
    m.state(B).inherit_transitions(C);
    m.state(C).add_transition(die, Dead);
    m.state(A).inherit_transitions(12345); // never added: skipped
    // No state in the cycle handles e1, so the search has to go through all of them and still end.
    EXPECT_EQ(m.state(A).process(m.event(e1)), -1);
    EXPECT_EQ(m.state(A).process(m.event(die)), Dead);
}

TEST(FiniteState, EventsQueuedByCallbacksWaitForTheNextProcess)
{
    Traced t;
    FiniteState::Machine& m = t.machine;
    m.state(A).add_transition(e1, B);
    m.state(B).add_transition(e2, C);
    // Entering B queues another event while process() is running. It must wait, or a callback that
    // keeps queuing events could hold process() in an endless loop.
    m.state(B).add_onActivateCallBack([&m] { m.push_event(e2); });
    m.start(A);
    t.trace.clear();

    m.push_event(e1);
    m.process();
    EXPECT_EQ(t.current(), B);
    EXPECT_EQ(t.trace, (Trace{"-A", "+B"}));
    m.process();
    EXPECT_EQ(t.current(), C);
    EXPECT_EQ(t.trace, (Trace{"-A", "+B", "-B", "+C"}));
}

TEST(FiniteState, SelfTransitionLeavesAndEntersAgain)
{
    Traced t;
    // A transition to the same state counts as a full change: both callbacks run, and the previous
    // and current state are the same.
    t.machine.state(A).add_transition(loop, A);
    t.machine.start(A);
    t.trace.clear();
    t.machine.push_event(loop);
    t.machine.process();
    EXPECT_EQ(t.current(), A);
    EXPECT_EQ(t.machine.previous_state(), t.machine.current_state());
    EXPECT_EQ(t.trace, (Trace{"-A", "+A"}));
}

TEST(FiniteState, CurrentNamesTheNewStateWhileTheOldOneIsLeft)
{
    Traced t;
    FiniteState::Machine& m = t.machine;
    m.state(A).add_transition(e1, B);
    int seenCurrent = 0;
    int seenPrevious = 0;
    // The machine has already moved on when the leaving callback runs, so a callback that wants
    // the state being left must ask for the previous one.
    m.state(A).add_onDeactivateCallBack([&] {
        seenCurrent = m.current_state()->get_name();
        seenPrevious = m.previous_state()->get_name();
    });
    m.start(A);
    m.push_event(e1);
    m.process();
    EXPECT_EQ(seenCurrent, B);
    EXPECT_EQ(seenPrevious, A);
}

TEST(FiniteState, CallbacksMayEditTheirOwnListWhileItRuns)
{
    FiniteState::Machine m;
    m.add_event(loop);
    std::vector<int> calls;
    FiniteState::State& a = m.add_state(A);
    a.add_transition(loop, A);
    // This callback clears the list it is being called from. The round in progress still finishes
    // with the old entries, giving 1 and 2; the new callback joins from the next entry on and adds
    // 3.
    a.add_onActivateCallBack([&] {
        calls.push_back(1);
        a.clear_onActivateCallBack();
        a.add_onActivateCallBack([&] { calls.push_back(3); });
    });
    a.add_onActivateCallBack([&] { calls.push_back(2); });
    a.add_onActivateCallBack({}); // ignored

    m.start(A);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    m.push_event(loop);
    m.process();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
}

TEST(FiniteState, UpdateCallsTheStatesCallbackWhenSet)
{
    FiniteState::Machine m;
    FiniteState::State& a = m.add_state(A);
    a.update(nullptr); // none set
    int value = 0;
    // The data pointer is passed through untyped, so caller and callback must agree on its type.
    // Two calls add 5 each, which makes 10.
    a.set_updateCallback([](void* data) { *static_cast<int*>(data) += 5; });
    a.update(&value);
    a.update(&value);
    EXPECT_EQ(value, 10);
    a.set_updateCallback({});
    a.update(&value);
    EXPECT_EQ(value, 10);
}

TEST(FiniteState, LookupsByStringName)
{
    FiniteState::Machine m;
    m.add_state(A).set_string_name("idle");
    m.add_state(B).set_string_name("walk");
    // Two states share the name "walk"; the lookup returns the one added first, which is B.
    m.add_state(C).set_string_name("walk");
    m.add_event(e1).set_string_name("go");

    EXPECT_EQ(m.state("walk").get_name(), B);
    EXPECT_EQ(m.event("go").get_name(), e1);
    EXPECT_TRUE(m.is_exist_state("idle"));
    EXPECT_FALSE(m.is_exist_state("run"));
    EXPECT_TRUE(m.is_exist_event("go"));
    EXPECT_FALSE(m.is_exist_event("stop"));

    // An unknown name gives a reference to a placeholder with id -1, not null. It still belongs to
    // the machine, so callers can use it without a check.
    for (FiniteState::State* missing : {&m.state("missing"), &m.state("")}) {
        EXPECT_EQ(missing->get_name(), -1);
        EXPECT_EQ(missing->get_string_name(), "dummy");
        EXPECT_EQ(&missing->machine(), &m);
    }
    EXPECT_EQ(m.event("missing").get_name(), -1);
    EXPECT_EQ(m.event("missing").get_string_name(), "dummy");
    // The placeholder is not one of the machine's states and cannot be found by its own name.
    EXPECT_FALSE(m.is_exist_state("dummy"));
}

TEST(FiniteState, UnknownIdsAreLoggedNotFollowed)
{
    std::vector<std::string> lines;
    engine::setLogEcho(false);
    // The sink refers to the local list, so it has to be taken out again before the test returns.
    engine::setLogSink([&](std::string_view line) { lines.emplace_back(line); });

    Traced t;
    FiniteState::Machine& m = t.machine;
    // An unregistered event is refused at once, while the unknown target on the next line is
    // noticed only when the transition is followed.
    EXPECT_FALSE(m.state(A).add_transition(777, B));
    m.state(A).add_transition(e1, 99); // a target that was never added
    m.start(A);
    t.trace.clear();
    m.push_event(777);
    m.push_event(e1);
    m.process();
    EXPECT_EQ(t.current(), A);
    // The target is checked before A is left, so a failed transition does not even run the leaving
    // callback.
    EXPECT_TRUE(t.trace.empty());
    EXPECT_EQ(m.state(99).get_name(), -1);
    // Starting with an unknown id leaves the current state as it was.
    m.start(98);
    EXPECT_EQ(t.current(), A);

    // Events before start have no state to act on.
    Traced fresh;
    fresh.machine.push_event(e1);
    fresh.machine.process();
    EXPECT_EQ(fresh.machine.current_state(), nullptr);

    engine::setLogSink({});
    engine::setLogEcho(true);
    // Each of the three unknown ids has to appear in at least one log line; the exact wording is
    // left open.
    for (std::string_view id : {"777", "99", "98"}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(id) != l.npos; }))
            << "no log line names " << id;
    }
}

TEST(FiniteState, FirstStateWithAnIdWins)
{
    FiniteState::Machine m;
    FiniteState::State& first = m.add_state(A);
    // A second state with the same id does not replace the first, so both the lookup and start()
    // still lead to the first object.
    m.add_state(A);
    EXPECT_EQ(&m.state(A), &first);
    m.start(A);
    EXPECT_EQ(m.current_state(), &first);
}
