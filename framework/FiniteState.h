// A small event-driven state machine. Owners declare integer-named states and
// events, attach transitions and enter/leave/update callbacks, start the machine
// and queue events; process() handles the queue, usually once per frame.
// A state without a transition of its own for an event follows the states it
// inherits from, so shared behaviour ("die" from anywhere) is declared once.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace FiniteState {

class Machine;

using Callback = std::function<void()>;
using UpdateCallback = std::function<void(void* data)>;

class Event {
public:
    explicit Event(Machine& machine, int id = -1) : m_machine(machine), m_id(id) {}

    void set_name(int id);
    [[nodiscard]] int get_name() const { return m_id; }
    void set_string_name(std::string name) { m_stringName = std::move(name); }
    [[nodiscard]] const std::string& get_string_name() const { return m_stringName; }
    [[nodiscard]] Machine& machine() const { return m_machine; }

private:
    Machine& m_machine;
    int m_id;
    std::string m_stringName;
};

class State {
public:
    explicit State(Machine& machine, int id = -1) : m_machine(machine), m_id(id) {}
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // False, and the first transition kept, when the event already has one here.
    virtual bool add_transition(int event_id, int state_id);
    virtual void inherit_transitions(int state_id);
    // The target state id for the event, own transitions first, then the
    // inherited states in the order added; -1 when none applies.
    [[nodiscard]] virtual int process(const Event& event) const;
    virtual void update(void* data);
    virtual void onActivate();
    virtual void onDeactivate();

    void add_onActivateCallBack(Callback callback);
    void add_onDeactivateCallBack(Callback callback);
    void clear_onActivateCallBack() { m_onActivate = {}; }
    void clear_onDeactivateCallBack() { m_onDeactivate = {}; }
    void set_updateCallback(UpdateCallback callback) { m_update = std::move(callback); }

    void set_name(int id);
    [[nodiscard]] int get_name() const { return m_id; }
    void set_string_name(std::string name) { m_stringName = std::move(name); }
    [[nodiscard]] const std::string& get_string_name() const { return m_stringName; }
    [[nodiscard]] Machine& machine() const { return m_machine; }

private:
    // Shared so that a run holds the list it started with while callbacks
    // add or clear callbacks of this state; edited in place when no run holds it.
    using Callbacks = std::shared_ptr<std::vector<Callback>>;
    struct Visited;
    int findTransition(const Event& event, Visited& visited) const;
    static void runCallbacks(const Callbacks& callbacks);
    static void append(Callbacks& callbacks, Callback callback);

    Machine& m_machine;
    std::string m_stringName;
    int m_id;
    // A handful per state: a flat list beats a tree.
    std::vector<std::pair<const Event*, int>> m_transitions;
    std::vector<int> m_inherited;
    Callbacks m_onActivate;
    Callbacks m_onDeactivate;
    UpdateCallback m_update;
};

class Machine {
public:
    Machine();
    virtual ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    State& add_state(int id, Callback onActivate = {});
    Event& add_event(int id);

    // The first state / event added with that id. An id never added is a
    // programming error: it is logged and the "dummy" placeholder returned.
    [[nodiscard]] State& state(int id);
    [[nodiscard]] Event& event(int id);
    // The first with that string name, or the "dummy" placeholder (id -1).
    [[nodiscard]] State& state(std::string_view name);
    [[nodiscard]] Event& event(std::string_view name);
    [[nodiscard]] bool is_exist_state(std::string_view name) const;
    [[nodiscard]] bool is_exist_event(std::string_view name) const;
    [[nodiscard]] State* find_state(int id) const;
    [[nodiscard]] Event* find_event(int id) const;

    void start(int id);
    // Queues the event for the next process(); unknown ids are logged and dropped.
    virtual void push_event(int id);
    // Handles the events queued before the call, each from the state the
    // previous one led to. Events queued meanwhile wait for the next call.
    void process();

    [[nodiscard]] State* current_state() const { return m_current; }
    [[nodiscard]] State* previous_state() const { return m_previous; }

private:
    friend class State;
    friend class Event;
    void enter(State& state);
    // Small ids are found through tables, rebuilt after an add or a rename.
    static constexpr int kTableSize = 32;
    void forgetIds() { m_tablesValid = false; }
    void buildTables() const;
    [[nodiscard]] State* scanStates(int id) const;
    [[nodiscard]] Event* scanEvents(int id) const;

    State* m_current = nullptr;
    State* m_previous = nullptr;
    std::vector<std::unique_ptr<State>> m_states;
    std::vector<std::unique_ptr<Event>> m_events;
    std::vector<Event*> m_queue;
    // The queue's second buffer, kept for its capacity: a frame's events cost no allocation.
    std::vector<Event*> m_spare;
    // Per machine, so that edits made through a failed lookup stay contained.
    State m_dummyState;
    Event m_dummyEvent;
    mutable bool m_tablesValid = false;
    mutable State* m_stateById[kTableSize] = {};
    mutable Event* m_eventById[kTableSize] = {};
};

} // namespace FiniteState
