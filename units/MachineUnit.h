// The state machine every unit runs: nine fixed states with their timing
// (aim, volley, reload, wait, cool down, move, stop, death) and nine events.
// Which event leads where is data, read from the unit file's "machine_unit"
// element; each state's entry calls a virtual hook the unit fills in.
#pragma once
#include "framework/FiniteState.h"

#include <pugixml.hpp>

class Unit;

// A state machine read from an XML element: transitions, parameters, start state.
class MachineExt : public FiniteState::Machine {
public:
    // Not virtual: units also inherit a node loader with the same signature.
    void load(const pugi::xml_node& element);
    virtual void load_params(const pugi::xml_node& element) {}
    void load_transitions(const pugi::xml_node& element);
    virtual void load_other(const pugi::xml_node& element) {}
};

class MachineUnit : public MachineExt {
public:
    enum State {
        state_sleep = 1,
        state_cocking,
        state_relaxation,
        state_readyfire,
        state_charging,
        state_waittarget,
        state_move,
        state_stop,
        state_death,
    };
    enum Event {
        event_seetarget = 1,
        event_ready,
        event_charge,
        event_notarget,
        event_relax,
        event_sleep,
        event_move,
        event_stop,
        event_die,
    };

    // A timer that ends within the next half frame at 60 fps counts as expired.
    static constexpr float kTimerThreshold = 1.f / 120.f;

    bool init();
    void update(float dt);
    void move();
    void stop();
    void die();

    virtual void capture_target(Unit* target);
    [[nodiscard]] virtual Unit* get_target() const { return m_target; }

    void load_params(const pugi::xml_node& element) override;

    [[nodiscard]] int currentStateId() const;
    [[nodiscard]] float getTimer() const { return m_timer; }
    void setTimer(float seconds) { m_timer = seconds; }
    [[nodiscard]] int getChargesLeft() const { return m_chargesLeft; }
    [[nodiscard]] int getChargeVolume() const { return m_chargeVolume; }
    void setChargeVolume(int volume);
    [[nodiscard]] float getReadyfireDuration() const { return m_readyfireDuration; }
    void setReadyfireDuration(float seconds) { m_readyfireDuration = seconds; }
    [[nodiscard]] float getChargingDuration() const { return m_chargingDuration; }
    void setChargingDuration(float seconds) { m_chargingDuration = seconds; }
    [[nodiscard]] bool getAlwaysMove() const { return m_alwaysMove; }
    void setAlwaysMove(bool always) { m_alwaysMove = always; }
    [[nodiscard]] bool getHaveTarget() const { return m_haveTarget; }

protected:
    // Replaces the target without telling the machine (no event).
    void replace_target(Unit* target) { m_target = target; }

public:
    // The state hooks; all do nothing here.
    virtual void on_shoot(int index) {}
    virtual void on_sleep() {}
    virtual void on_cocking() {}
    virtual void on_relaxation() {}
    virtual void on_readyfire(float duration) {}
    virtual void on_charging() {}
    virtual void on_waittarget() {}
    virtual void on_move() {}
    virtual void on_stop() {}
    virtual void on_die() {}
    virtual void on_die_finish() {}
    virtual void readyfire_update(float dt) {}
    virtual void move_update(float dt) {}
    virtual void stop_update(float dt) {}
    virtual void die_update(float dt) {}

private:
    void addState(int id, const char* name, FiniteState::Callback onEnter, void (MachineUnit::*onFrame)(float));
    void frame(int id, float dt);
    void countDown(float dt, int expiredEvent);
    void cockingFrame(float dt);
    void relaxationFrame(float dt);
    void readyfireFrame(float dt);
    void chargingFrame(float dt);
    void waittargetFrame(float dt);
    void moveFrame(float dt);
    void stopFrame(float dt);
    void deathFrame(float dt);

    float m_cockingDuration = 0;
    float m_relaxationDuration = 0;
    float m_chargingDuration = 0;
    float m_waittargetDuration = 0;
    float m_readyfireDuration = 0;
    bool m_haveTarget = false;
    int m_chargesLeft = 0;
    int m_chargeVolume = 0;
    float m_deathDuration = 0;
    bool m_alwaysMove = false;
    float m_timer = 0;
    Unit* m_target = nullptr;
};
