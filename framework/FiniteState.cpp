/*
 * Turns queued events into switches of the current state and runs the callbacks of the states left
 * and entered. push_event stores event pointers; process() asks the current state for a target id,
 * looks that id up and passes the state to enter(). A transition holds an event pointer but a
 * plain target id, so the event must be added before the transition, while the target state may
 * follow later. Lookups by id share two tables that are built on demand and dropped by every add
 * or rename. Until start() succeeds there is no current state, and process() discards what was
 * queued.
 */
#include "framework/FiniteState.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace FiniteState {

// The target id is stored unchecked. If no state has it when the event arrives, Machine::process
// leaves the machine where it is. A target of -1 would read as "no transition".
bool State::add_transition(int event_id, int state_id)
{
    Event* event = m_machine.find_event(event_id);
    if (!event) {
        engine::log("FiniteState: transition from state %d on unknown event %d ignored", m_id, event_id);
        return false;
    }
    const bool known = std::any_of(m_transitions.begin(), m_transitions.end(),
                                   [event](const auto& transition) { return transition.first == event; });
    if (known)
        return false;
    m_transitions.emplace_back(event, state_id);
    return true;
}

void State::set_name(int id)
{
    m_id = id;
    // Renaming from 3 to 5 with the tables kept would leave slot 3 pointing here and slot 5
    // without this state. Transitions that name the old id do not follow the rename.
    m_machine.forgetIds();
}

void Event::set_name(int id)
{
    m_id = id;
    // Transitions already attached keep working after a rename, because they hold the event's
    // address and not its id.
    m_machine.forgetIds();
}

// The id is resolved at each lookup, so the base state may be added after this call.
void State::inherit_transitions(int state_id) { m_inherited.push_back(state_id); }

// The states a lookup has seen: a few on the stack, more on the heap.
struct State::Visited {
    static constexpr size_t kInline = 16;
    const State* inlined[kInline];
    size_t count = 0;
    std::vector<const State*> more;

    bool insert(const State* state)
    {
        // count covers both stores, so it is capped here: with 18 states seen, 16 are inline and 2
        // in more. Inline slots past held are uninitialised and must not be read.
        const size_t held = std::min(count, kInline);
        if (std::find(inlined, inlined + held, state) != inlined + held ||
            std::find(more.begin(), more.end(), state) != more.end())
            return false;
        if (count < kInline)
            inlined[count] = state;
        else
            more.push_back(state);
        ++count;
        return true;
    }
};

int State::process(const Event& event) const
{
    // Without inherited states no cycle is possible, so the common case skips the visited set.
    if (m_inherited.empty()) {
        for (const auto& [on, target] : m_transitions) {
            if (on == &event)
                return target;
        }
        return -1;
    }
    Visited visited;
    return findTransition(event, visited);
}

// Depth first in the order added; visited states are skipped so that states
// inheriting from each other (or themselves) cannot loop forever.
int State::findTransition(const Event& event, Visited& visited) const
{
    if (!visited.insert(this))
        return -1;
    for (const auto& [on, target] : m_transitions) {
        if (on == &event)
            return target;
    }
    for (int id : m_inherited) {
        const State* base = m_machine.find_state(id);
        if (!base)
            continue;
        // The set is shared by all branches. A base reached by two paths is searched once, which
        // loses nothing because its first search already found no target.
        int target = base->findTransition(event, visited);
        if (target != -1)
            return target;
    }
    return -1;
}

void State::update(void* data)
{
    if (m_update)
        m_update(data);
}

// The run keeps its own reference: callbacks may add or clear callbacks of this state.
void State::runCallbacks(const Callbacks& callbacks)
{
    if (!callbacks)
        return;
    // The copy also raises the use count above 1, which tells append() to leave this list alone
    // while it is being walked.
    const Callbacks held = callbacks;
    for (const Callback& callback : *held)
        callback();
}

void State::append(Callbacks& callbacks, Callback callback)
{
    // A count above 1 means a run is walking the list, and growing it in place could invalidate
    // that loop's iterators. The new callback then goes into a copy and first runs at the next
    // activation or deactivation.
    if (!callbacks)
        callbacks = std::make_shared<std::vector<Callback>>();
    else if (callbacks.use_count() > 1)
        callbacks = std::make_shared<std::vector<Callback>>(*callbacks);
    callbacks->push_back(std::move(callback));
}

void State::onActivate() { runCallbacks(m_onActivate); }

void State::onDeactivate() { runCallbacks(m_onDeactivate); }

void State::add_onActivateCallBack(Callback callback)
{
    // Empty callbacks are dropped because calling one would throw. add_state relies on this when
    // its callback argument is left out.
    if (callback)
        append(m_onActivate, std::move(callback));
}

void State::add_onDeactivateCallBack(Callback callback)
{
    if (callback)
        append(m_onDeactivate, std::move(callback));
}

// The placeholders stay outside m_states and m_events, so find_state, find_event and the is_exist
// checks never report them.
Machine::Machine() : m_dummyState(*this), m_dummyEvent(*this)
{
    m_dummyState.set_string_name("dummy");
    m_dummyEvent.set_string_name("dummy");
}

Machine::~Machine() = default;

State& Machine::add_state(int id, Callback onActivate)
{
    // Each state is allocated separately, so returned references and m_current stay valid when the
    // vector grows.
    auto& state = m_states.emplace_back(std::make_unique<State>(*this, id));
    state->add_onActivateCallBack(std::move(onActivate));
    forgetIds();
    return *state;
}

Event& Machine::add_event(int id)
{
    forgetIds();
    return *m_events.emplace_back(std::make_unique<Event>(*this, id));
}

void Machine::buildTables() const
{
    // Slots must be emptied first, or an id that was renamed away would still find its old owner.
    std::fill(std::begin(m_stateById), std::end(m_stateById), nullptr);
    std::fill(std::begin(m_eventById), std::end(m_eventById), nullptr);
    // Walked backwards so that the first added with an id is the one kept.
    for (auto it = m_states.rbegin(); it != m_states.rend(); ++it) {
        const int id = (*it)->get_name();
        if (id >= 0 && id < kTableSize)
            m_stateById[id] = it->get();
    }
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        const int id = (*it)->get_name();
        if (id >= 0 && id < kTableSize)
            m_eventById[id] = it->get();
    }
    m_tablesValid = true;
}

State* Machine::scanStates(int id) const
{
    for (const auto& state : m_states) {
        if (state->get_name() == id)
            return state.get();
    }
    return nullptr;
}

Event* Machine::scanEvents(int id) const
{
    for (const auto& event : m_events) {
        if (event->get_name() == id)
            return event.get();
    }
    return nullptr;
}

State* Machine::find_state(int id) const
{
    // Ids 0 to 31 go through the table; others, such as -1 or 40, are scanned for. Both ways
    // return the first added with that id.
    if (id < 0 || id >= kTableSize)
        return scanStates(id);
    if (!m_tablesValid)
        buildTables();
    return m_stateById[id];
}

Event* Machine::find_event(int id) const
{
    if (id < 0 || id >= kTableSize)
        return scanEvents(id);
    if (!m_tablesValid)
        buildTables();
    return m_eventById[id];
}

State& Machine::state(int id)
{
    if (State* found = find_state(id))
        return *found;
    engine::log("FiniteState: no state with id %d", id);
    return m_dummyState;
}

Event& Machine::event(int id)
{
    if (Event* found = find_event(id))
        return *found;
    engine::log("FiniteState: no event with id %d", id);
    return m_dummyEvent;
}

State& Machine::state(std::string_view name)
{
    for (const auto& state : m_states) {
        if (state->get_string_name() == name)
            return *state;
    }
    // Unlike the lookup by id, a miss here is not logged.
    return m_dummyState;
}

Event& Machine::event(std::string_view name)
{
    for (const auto& event : m_events) {
        if (event->get_string_name() == name)
            return *event;
    }
    return m_dummyEvent;
}

bool Machine::is_exist_state(std::string_view name) const
{
    return std::any_of(m_states.begin(), m_states.end(), [&](const auto& s) { return s->get_string_name() == name; });
}

bool Machine::is_exist_event(std::string_view name) const
{
    return std::any_of(m_events.begin(), m_events.end(), [&](const auto& e) { return e->get_string_name() == name; });
}

void Machine::start(int id)
{
    State* state = find_state(id);
    if (!state) {
        engine::log("FiniteState: cannot start in unknown state %d", id);
        return;
    }
    // Calling this on a running machine also runs the current state's deactivation callbacks.
    enter(*state);
}

void Machine::push_event(int id)
{
    Event* event = find_event(id);
    if (!event) {
        engine::log("FiniteState: unknown event %d dropped", id);
        return;
    }
    m_queue.push_back(event);
}

void Machine::process()
{
    if (m_queue.empty())
        return;
    // A nested call (from a callback) finds the spare taken and starts empty.
    std::vector<Event*> taken = std::move(m_spare);
    m_spare.clear();
    taken.clear();
    // The swap empties m_queue before any callback runs, so events pushed by callbacks do not
    // disturb the loop over taken.
    taken.swap(m_queue);
    for (Event* event : taken) {
        if (!m_current)
            continue;
        // m_current is read afresh for each event: if the first moves the machine from state 1 to
        // 2, the second is put to state 2.
        const int target = m_current->process(*event);
        if (target == -1)
            continue;
        // A state that targets itself is entered again, running both its deactivation and
        // activation callbacks.
        if (State* next = find_state(target))
            enter(*next);
    }
    taken.clear();
    // A nested call may already have returned a buffer, so the larger of the two is kept.
    if (taken.capacity() > m_spare.capacity())
        m_spare = std::move(taken);
}

// The current pointer already names the new state while the old one's
// deactivation callbacks run; owners rely on that order.
void Machine::enter(State& state)
{
    m_previous = m_current;
    m_current = &state;
    // The first start has no state to leave.
    if (m_previous)
        m_previous->onDeactivate();
    state.onActivate();
}

} // namespace FiniteState
