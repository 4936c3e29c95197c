/*
 * Runs the state machine without a board or scene, by loading small XML graphs into a probe and
 * stepping it at 60 frames a second. The graph supplies transitions and parameters, calls such as
 * capture_target, move and die feed in events, and run advances the time. The probe's overrides
 * log entered states, shots and move steps, which the tests compare together with the current
 * state. A state of zero length is left on a frame update and not on entry, so exact frame counts
 * matter.
 */
#include "units/MachineUnit.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

constexpr float kStep = 1.f / 60.f;

// Records what the machine asks of its unit, with the time it asked.
class Probe : public MachineUnit {
public:
    struct Shot {
        int index;
        float time;
    };

    // Called from the constructor body, when the vectors already exist and virtual calls reach
    // Probe's overrides, so a callback made during init can be recorded.
    Probe() { init(); }

    void load(const char* xml)
    {
        m_doc.load_string(xml);
        MachineExt::load(m_doc.document_element());
    }
    void run(float seconds)
    {
        // Rounds to whole frames: 1.45 seconds is 87 frames, and 10 * kStep gives 10 even if the
        // division lands just below it.
        for (int i = 0, n = static_cast<int>(seconds / kStep + 0.5f); i < n; ++i) {
            // The clock moves first, so a callback in the first frame is stamped kStep and not 0.
            m_now += kStep;
            update(kStep);
        }
    }
    [[nodiscard]] std::string stateName() const { return current_state()->get_string_name(); }

    std::vector<Shot> shots;
    std::vector<std::string> entered;
    int moveSteps = 0;
    float now() const { return m_now; }

    void on_shoot(int index) override { shots.push_back({index, m_now}); }
    void on_sleep() override { entered.push_back("sleep"); }
    void on_cocking() override { entered.push_back("cocking"); }
    void on_readyfire(float) override { entered.push_back("readyfire"); }
    void on_charging() override { entered.push_back("charging"); }
    void on_waittarget() override { entered.push_back("waittarget"); }
    void on_relaxation() override { entered.push_back("relaxation"); }
    void on_stop() override { entered.push_back("stop"); }
    void on_die() override { entered.push_back("death"); }
    void on_die_finish() override { entered.push_back("die_finish"); }
    void move_update(float) override { ++moveSteps; }

private:
    pugi::xml_document m_doc;
    float m_now = 0;
};

// A target leads from sleep through cocking to readyfire; three shots lead on to charging and then
// waittarget. Losing the target leads through waittarget and relaxation back to sleep. Death can
// be entered from sleep alone. A state with two ways out has two elements, because just the first
// attribute of a transition element counts.
constexpr const char* kTower = R"(<machine_unit>
  <transitions>
    <sleep seetarget="cocking"/>
    <cocking ready="readyfire"/>
    <readyfire charge="charging"/>
    <readyfire notarget="waittarget"/>
    <charging ready="waittarget"/>
    <waittarget seetarget="readyfire"/>
    <waittarget relax="relaxation"/>
    <relaxation sleep="sleep"/>
    <sleep die="death"/>
    <death stop="stop"/>
  </transitions>
  <params>
    <state_readyfire charge_volume="3" delay="0.5"/>
    <state_cocking duration="0"/>
    <state_charging duration="1"/>
    <state_waittarget duration="0.5"/>
    <state_relaxation duration="0.5"/>
    <state_death duration="0"/>
  </params>
</machine_unit>)";

// Any non-null pointer will do: the machine only compares it with null.
Unit* const kSomeTarget = reinterpret_cast<Unit*>(0x10);

} // namespace

TEST(MachineUnit, VolleyShotsAreOneDelayApartThenCharge)
{
    Probe machine;
    machine.load(kTower);
    machine.capture_target(kSomeTarget);
    // 87 frames end after the third shot at about 1.03 seconds but before the charge at about
    // 1.53.
    machine.run(1.45f);
    ASSERT_EQ(machine.shots.size(), 3u);
    // Cocking 0 gives "ready" on its first frame; the first shot leaves on the first frame in readyfire.
    const float enteredReadyfire = 2 * kStep;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(machine.shots[i].index, i);
        EXPECT_NEAR(machine.shots[i].time - enteredReadyfire, 0.5f * i, kStep + 1e-4f) << i;
    }
    EXPECT_EQ(machine.stateName(), "readyfire");
    // Now at 1.55 seconds: the last shot is also followed by a full delay before charging.
    machine.run(0.1f);
    EXPECT_EQ(machine.stateName(), "charging");
    EXPECT_EQ(machine.getChargesLeft(), 0);
}

TEST(MachineUnit, ReadyfireNeedsATargetOnlyWhenTold)
{
    struct Case {
        const char* haveTarget;
        size_t shots;
        const char* state;
    };
    const Case cases[] = {
        {"", 0, "waittarget"},     // default: a target is needed
        {"no", 3, "charging"},     // the whole volley leaves anyway
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.haveTarget);
        Probe machine;
        // An empty value leaves the attribute out, which tests the default. No target is ever
        // given, and the 5 second states hold the machine where it lands until the checks.
        std::string xml = std::string(R"(<m start_state="readyfire"><transitions>
            <readyfire charge="charging"/><readyfire notarget="waittarget"/></transitions><params>
            <state_readyfire charge_volume="3" delay="0.25")") +
                          (*c.haveTarget ? std::string(" havetarget=\"") + c.haveTarget + "\"" : "") +
                          R"(/><state_charging duration="5"/><state_waittarget duration="5"/></params></m>)";
        machine.load(xml.c_str());
        machine.run(1.f);
        EXPECT_EQ(machine.shots.size(), c.shots);
        EXPECT_EQ(machine.stateName(), c.state);
    }
}

TEST(MachineUnit, TowerCycleFallsAsleepWhenTheTargetStaysAway)
{
    Probe machine;
    machine.load(kTower);
    machine.capture_target(kSomeTarget);
    machine.run(0.1f);
    machine.capture_target(nullptr);
    machine.run(3.f);
    const std::vector<std::string> expected = {"sleep", "cocking", "readyfire", "waittarget", "relaxation", "sleep"};
    EXPECT_EQ(machine.entered, expected);
}

TEST(MachineUnit, RelaxationIgnoresTargetsUntilAsleep)
{
    Probe machine;
    machine.load(kTower);
    machine.start(MachineUnit::state_relaxation);
    machine.capture_target(kSomeTarget);
    machine.run(0.3f);
    EXPECT_EQ(machine.stateName(), "relaxation");
    machine.run(0.3f);
    // Relaxation ended at about 0.5 seconds, so the machine has slept for some frames. The target
    // given during relaxation did not wake it: cocking lasts one frame here, so it would be past
    // cocking by now.
    machine.capture_target(kSomeTarget);
    machine.run(kStep);
    // Asleep first, so it aims again.
    EXPECT_EQ(machine.stateName(), "cocking");
}

TEST(MachineUnit, DeathOfZeroLengthEndsOnItsFirstFrame)
{
    Probe machine;
    machine.load(kTower);
    machine.die();
    EXPECT_EQ(machine.stateName(), "death");
    machine.run(kStep);
    machine.run(kStep);
    const std::vector<std::string> tail(machine.entered.end() - 3, machine.entered.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"death", "die_finish", "stop"}));
}

TEST(MachineUnit, AlwaysMoveWalksInEveryStateOncePerFrame)
{
    Probe machine;
    machine.load(R"(<m><transitions><sleep move="move"/></transitions>
        <params><state_move alwaysmove="yes"/></params></m>)");
    machine.run(10 * kStep);
    EXPECT_EQ(machine.moveSteps, 10);
    machine.move();
    machine.run(10 * kStep);
    // The move state must not add its own step to the one that alwaysmove already gives, or this
    // would be 30.
    EXPECT_EQ(machine.moveSteps, 20);
    EXPECT_TRUE(machine.getAlwaysMove());
}

TEST(MachineUnit, ParamsAreRewrittenAndOnlyTheFirstAttributeOfATransitionCounts)
{
    Probe machine;
    machine.load(R"(<m><params><state_readyfire charge_volume="4" delay="2"/><state_charging duration="3"/></params>
        <params><state_charging duration="1"/></params>
        <transitions><sleep move="stop" die="death"/><nosuchstate die="death"/><sleep nosuchevent="death"/></transitions></m>)");
    // The second params block leaves out readyfire, so its volume and delay fall back to 0 instead
    // of keeping 4 and 2.
    EXPECT_EQ(machine.getChargeVolume(), 0);
    EXPECT_FLOAT_EQ(machine.getReadyfireDuration(), 0);
    EXPECT_FLOAT_EQ(machine.getChargingDuration(), 1);
    EXPECT_TRUE(machine.getHaveTarget());
    // The die attribute stands second in its element and is ignored, so the machine stays asleep.
    // Unknown state and event names add nothing.
    machine.die();
    EXPECT_EQ(machine.stateName(), "sleep");
    machine.move();
    EXPECT_EQ(machine.stateName(), "stop");
}

TEST(MachineUnit, StartStateNamedByTheFile)
{
    Probe machine;
    machine.load(R"(<m start_state="stop"/>)");
    EXPECT_EQ(machine.stateName(), "stop");
    // An unknown start state leaves the machine in the state it was in.
    machine.load(R"(<m start_state="nosuchstate"/>)");
    EXPECT_EQ(machine.stateName(), "stop");
}
