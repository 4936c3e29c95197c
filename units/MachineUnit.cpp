/*
 * Drives a unit through its sleep, cocking, firing, charging, moving and death states. init
 * registers the states with their callbacks, load reads transitions and timings from XML, and
 * update runs the machine each frame. Enter callbacks set the shared m_timer, frame callbacks
 * count it down, and an expired timer pushes an event rather than changing the state itself. Which
 * state follows is therefore decided by the loaded transitions, not by the frame code.
 */
#include "units/MachineUnit.h"

#include <string_view>

void MachineExt::load(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        std::string_view tag = child.name();
        if (tag == "transitions")
            load_transitions(child);
        else if (tag == "params")
            load_params(child);
        else
            load_other(child);
    }
    // Handled last, because enter callbacks copy durations into m_timer and those come from the
    // params read above.
    std::string_view start = element.attribute("start_state").as_string();
    if (!start.empty() && is_exist_state(start))
        FiniteState::Machine::start(state(start).get_name());
}

void MachineExt::load_transitions(const pugi::xml_node& element)
{
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        // Only the first attribute counts: several exits from one state are several children.
        pugi::xml_attribute first = child.first_attribute();
        if (!first || !is_exist_state(child.name()) || !is_exist_event(first.name()))
            continue;
        // An unknown target is kept as -1 rather than skipped. A cocking child with
        // ready="readyfire" makes event_ready lead from cocking to readyfire.
        const int target = is_exist_state(first.value()) ? state(std::string_view(first.value())).get_name() : -1;
        state(std::string_view(child.name())).add_transition(event(std::string_view(first.name())).get_name(), target);
    }
}

bool MachineUnit::init()
{
    addState(state_sleep, "sleep", [this] {
        m_timer = 0;
        on_sleep();
    }, nullptr);
    addState(state_cocking, "cocking", [this] {
        m_timer = m_cockingDuration;
        on_cocking();
    }, &MachineUnit::cockingFrame);
    addState(state_relaxation, "relaxation", [this] {
        m_timer = m_relaxationDuration;
        on_relaxation();
    }, &MachineUnit::relaxationFrame);
    addState(state_readyfire, "readyfire", [this] {
        // A timer of 0 makes the first shot fall due in the first frame; the delay applies only
        // between shots and before the charge event.
        m_timer = 0;
        m_chargesLeft = m_chargeVolume;
        on_readyfire(m_readyfireDuration);
    }, &MachineUnit::readyfireFrame);
    addState(state_charging, "charging", [this] {
        m_timer = m_chargingDuration;
        on_charging();
    }, &MachineUnit::chargingFrame);
    addState(state_waittarget, "waittarget", [this] {
        m_timer = m_waittargetDuration;
        on_waittarget();
    }, &MachineUnit::waittargetFrame);
    addState(state_move, "move", [this] { on_move(); }, &MachineUnit::moveFrame);
    addState(state_stop, "stop", [this] { on_stop(); }, &MachineUnit::stopFrame);
    addState(state_death, "death", [this] {
        m_timer = m_deathDuration;
        on_die();
    }, &MachineUnit::deathFrame);
    FiniteState::Machine::state(state_death).add_onDeactivateCallBack([this] { on_die_finish(); });

    // Ids are handed out by counting up from event_seetarget, so the names must stand in the order
    // of the event ids.
    static constexpr const char* kEvents[] = {"seetarget", "ready", "charge", "notarget", "relax",
                                              "sleep",     "move",  "stop",   "die"};
    int id = event_seetarget;
    for (const char* name : kEvents)
        add_event(id++).set_string_name(name);

    FiniteState::Machine::start(state_sleep);
    return true;
}

// onFrame is only tested for null; the call itself goes through the switch in frame(), so a new
// state with a frame step needs a case there too.
void MachineUnit::addState(int id, const char* name, FiniteState::Callback onEnter,
                           void (MachineUnit::*onFrame)(float))
{
    FiniteState::State& added = add_state(id, std::move(onEnter));
    added.set_string_name(name);
    // The state's id instead of the member pointer keeps the callback small enough to need no allocation.
    if (onFrame)
        added.set_updateCallback([this, id](void* data) { frame(id, *static_cast<float*>(data)); });
}

void MachineUnit::frame(int id, float dt)
{
    switch (id) {
    case state_cocking: cockingFrame(dt); break;
    case state_relaxation: relaxationFrame(dt); break;
    case state_readyfire: readyfireFrame(dt); break;
    case state_charging: chargingFrame(dt); break;
    case state_waittarget: waittargetFrame(dt); break;
    case state_move: moveFrame(dt); break;
    case state_stop: stopFrame(dt); break;
    case state_death: deathFrame(dt); break;
    default: break;
    }
}

void MachineUnit::update(float dt)
{
    // Events pushed during the last frame are handled before the current state runs, so an expired
    // timer changes the state one update later unless something calls process() in between.
    process();
    if (FiniteState::State* current = current_state())
        current->update(&dt);
    if (m_alwaysMove) {
        // Cleared during the call so that the move state's own step stays out of it.
        m_alwaysMove = false;
        move_update(dt);
        m_alwaysMove = true;
    }
}

void MachineUnit::move()
{
    push_event(event_move);
    process();
}

void MachineUnit::stop()
{
    push_event(event_stop);
    process();
}

void MachineUnit::die()
{
    // Processed at once, so a caller such as Bullet::endFlight can check the resulting state right
    // after the call.
    push_event(event_die);
    process();
}

void MachineUnit::capture_target(Unit* target)
{
    // Unlike die(), this only queues the event: m_target changes now, the state at the next
    // process().
    push_event(target ? event_seetarget : event_notarget);
    m_target = target;
}

int MachineUnit::currentStateId() const
{
    FiniteState::State* current = current_state();
    return current ? current->get_name() : -1;
}

void MachineUnit::setChargeVolume(int volume)
{
    m_chargeVolume = volume;
    m_chargesLeft = volume;
}

void MachineUnit::load_params(const pugi::xml_node& element)
{
    // Elements or attributes left out yield pugixml null handles, which return the defaults given
    // here.
    pugi::xml_node readyfire = element.child("state_readyfire");
    setChargeVolume(readyfire.attribute("charge_volume").as_int(0));
    m_readyfireDuration = readyfire.attribute("delay").as_float(0);
    m_haveTarget = readyfire.attribute("havetarget").as_bool(true);
    m_waittargetDuration = element.child("state_waittarget").attribute("duration").as_float(0);
    m_cockingDuration = element.child("state_cocking").attribute("duration").as_float(0);
    m_chargingDuration = element.child("state_charging").attribute("duration").as_float(0);
    m_relaxationDuration = element.child("state_relaxation").attribute("duration").as_float(0);
    m_deathDuration = element.child("state_death").attribute("duration").as_float(0);
    m_alwaysMove = element.child("state_move").attribute("alwaysmove").as_bool(false);
}

void MachineUnit::countDown(float dt, int expiredEvent)
{
    m_timer -= dt;
    if (m_timer <= kTimerThreshold)
        push_event(expiredEvent);
}

void MachineUnit::cockingFrame(float dt) { countDown(dt, event_ready); }

void MachineUnit::relaxationFrame(float dt) { countDown(dt, event_sleep); }

void MachineUnit::waittargetFrame(float dt) { countDown(dt, event_relax); }

void MachineUnit::chargingFrame(float dt)
{
    m_timer -= dt;
    if (m_timer <= kTimerThreshold) {
        push_event(event_ready);
        m_chargesLeft = m_chargeVolume;
    }
}

void MachineUnit::readyfireFrame(float dt)
{
    readyfire_update(dt);
    // The flight of a bullet may have ended it.
    if (currentStateId() != state_readyfire)
        return;
    if (m_haveTarget && !m_target) {
        push_event(event_notarget);
        return;
    }
    m_timer -= dt;
    if (m_timer > kTimerThreshold)
        return;
    if (m_chargesLeft > 0) {
        // Adding to the timer instead of resetting it keeps the overrun: at -0.02 with a delay of
        // 0.5 the next wait is 0.48. With a volume of 3, on_shoot gets 0, 1 and 2, and one more
        // delay passes before event_charge.
        m_timer += m_readyfireDuration;
        const int index = m_chargeVolume - m_chargesLeft;
        --m_chargesLeft;
        on_shoot(index);
    } else {
        push_event(event_charge);
    }
}

void MachineUnit::moveFrame(float dt)
{
    // With alwaysmove set, update calls move_update after this frame step, so moving here as well
    // would double the pace.
    if (!m_alwaysMove)
        move_update(dt);
}

void MachineUnit::stopFrame(float dt) { stop_update(dt); }

void MachineUnit::deathFrame(float dt)
{
    m_timer -= dt;
    die_update(dt);
    // Leaving death on event_stop runs on_die_finish through the deactivate callback; with no such
    // transition the machine stays in death.
    if (m_timer <= 0)
        push_event(event_stop);
}
