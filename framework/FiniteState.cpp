#include "framework/FiniteState.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace FiniteState {

bool State::add_transition(int event_id, int state_id)
{
    Event* event = m_machine.find_event(event_id);
    if (!event) {
        engine::log("FiniteState: transition from state %d on unknown event %d ignored", m_id, event_id);
        return false;
    }
    return m_transitions.emplace(event, state_id).second;
}

void State::inherit_transitions(int state_id) { m_inherited.push_back(state_id); }

int State::process(const Event& event) const
{
    std::vector<const State*> visited;
    return findTransition(event, visited);
}

// Depth first in the order added; visited states are skipped so that states
// inheriting from each other (or themselves) cannot loop forever.
int State::findTransition(const Event& event, std::vector<const State*>& visited) const
{
    if (std::find(visited.begin(), visited.end(), this) != visited.end())
        return -1;
    visited.push_back(this);
    if (auto it = m_transitions.find(&event); it != m_transitions.end())
        return it->second;
    for (int id : m_inherited) {
        const State* base = m_machine.find_state(id);
        if (!base)
            continue;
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

// The list is copied so that callbacks may add or clear callbacks of this state.
void State::runCallbacks(const std::vector<Callback>& callbacks)
{
    const std::vector<Callback> copy = callbacks;
    for (const Callback& callback : copy)
        callback();
}

void State::onActivate() { runCallbacks(m_onActivate); }

void State::onDeactivate() { runCallbacks(m_onDeactivate); }

void State::add_onActivateCallBack(Callback callback)
{
    if (callback)
        m_onActivate.push_back(std::move(callback));
}

void State::add_onDeactivateCallBack(Callback callback)
{
    if (callback)
        m_onDeactivate.push_back(std::move(callback));
}

Machine::Machine() : m_dummyState(*this), m_dummyEvent(*this)
{
    m_dummyState.set_string_name("dummy");
    m_dummyEvent.set_string_name("dummy");
}

Machine::~Machine() = default;

State& Machine::add_state(int id, Callback onActivate)
{
    auto& state = m_states.emplace_back(std::make_unique<State>(*this, id));
    state->add_onActivateCallBack(std::move(onActivate));
    return *state;
}

Event& Machine::add_event(int id) { return *m_events.emplace_back(std::make_unique<Event>(*this, id)); }

State* Machine::find_state(int id) const
{
    for (const auto& state : m_states) {
        if (state->get_name() == id)
            return state.get();
    }
    return nullptr;
}

Event* Machine::find_event(int id) const
{
    for (const auto& event : m_events) {
        if (event->get_name() == id)
            return event.get();
    }
    return nullptr;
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
    std::deque<Event*> taken;
    taken.swap(m_queue);
    for (Event* event : taken) {
        if (!m_current)
            continue;
        const int target = m_current->process(*event);
        if (target == -1)
            continue;
        if (State* next = find_state(target))
            enter(*next);
    }
}

// The current pointer already names the new state while the old one's
// deactivation callbacks run; owners rely on that order.
void Machine::enter(State& state)
{
    m_previous = m_current;
    m_current = &state;
    if (m_previous)
        m_previous->onDeactivate();
    state.onActivate();
}

} // namespace FiniteState
