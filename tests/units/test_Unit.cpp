/*
 * Drives units built from test data files through their state machine frame by frame, and compares
 * the events they emit, the states they pass and the figures they end with. The fixture's make()
 * builds a unit, update() or frames() advances time, and takeEvents() hands over what was recorded
 * since its last call, which is why tests drain it before the step they measure. Boards, logs,
 * sounds and booked skills are shared with the units under test, so tests clear or reset them
 * around the step in question. Loading, damage, targets, sound loops, death and teardown are
 * covered in turn.
 */
#include "tests/units/UnitFixture.h"

#include "engine/scene/Scene.h"
#include "units/kxUnitInfo.h"

#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace units_test;
using engine::Vec2;
using sw_test::kFrame;

namespace {

std::string stateOf(const Unit& unit) { return unit.current_state()->get_string_name(); }

// Counts its steps; reports when it is told to stop.
class CountingSkill : public UnitSkill {
public:
    // The counters are static because the booked factory makes the skill inside the loader and the
    // test holds no instance to ask. They carry over from test to test, so set them to 0 before
    // measuring.
    inline static int steps = 0;
    inline static int stops = 0;
    void update(float, Unit*) override { ++steps; }
    void stop() override { ++stops; }
};

} // namespace

// Runs a tower through one full cycle and records both its events and its state changes with their
// times, so that the order and the timing are checked by one list.
TEST_F(UnitTest, TowerSleepsAimsFiresRechargesWaitsAndFallsAsleep)
{
    auto tower = make("tower.xml");
    auto target = make("creep.xml");
    ASSERT_TRUE(tower && target);
    tower->setPosition(500, 300);
    target->setPosition(550, 300);
    // The rate multiplies health. The final check expects 300 before the hits, so the creep starts
    // from 30; without the rate, three hits of 10 would kill it.
    target->setRate(10);
    // Throws away what building the two units emitted, so that the record starts with the first
    // update.
    takeEvents();

    struct Change {
        std::string what;
        float time;
    };
    std::vector<Change> seen;
    std::string state = stateOf(*tower);
    // The target stays until the tower is recharging, then leaves for good.
    for (int frame = 0; frame < 300; ++frame) {
        const float time = static_cast<float>(frame) * kFrame;
        // The targets are handed over again on each frame, as nothing else in this test supplies
        // them. The cut at 2.5 s falls inside the reload from 2 s to 3 s, so the tower finds
        // nobody when the reload ends and goes on to wait.
        tower->capture_targets(time < 2.5f ? Unit::Targets{target} : Unit::Targets{});
        tower->update(kFrame);
        // Events are collected before the state is compared, so an event raised by a transition
        // stands ahead of its "state" entry. At 0.5 s both on_readyfire and on_shoot precede
        // "state readyfire", because the first shot falls in the same update.
        for (const std::string& event : takeEvents())
            seen.push_back({event, time});
        if (stateOf(*tower) != state) {
            state = stateOf(*tower);
            seen.push_back({"state " + state, time});
        }
    }

    // The file gives cocking, waittarget and relaxation; the upgrade data gives
    // three shots a volley, 0.5 s apart, and a one-second reload.
    const std::vector<Change> expected = {
        {"on_cocking", 0.f},         {"state cocking", 0.f},      {"on_readyfire", 0.5f},
        {"on_shoot", 0.5f},          {"state readyfire", 0.5f},   {"on_shoot", 1.f},
        {"on_shoot1", 1.f},          {"on_shoot", 1.5f},          {"on_charging", 2.f},
        {"state charging", 2.f},     {"on_waittarget", 3.f},      {"state waittarget", 3.f},
        {"on_relaxation", 3.5f},     {"state relaxation", 3.5f},  {"on_sleep", 4.f},
        {"state sleep", 4.f},
    };
    // This has to stop the test on a mismatch, since the loop below indexes seen by the length of
    // expected.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen[i].what, expected[i].what) << i;
        // A change may land a frame early or late, because the times are sums of float steps; half
        // a frame more absorbs the rounding.
        EXPECT_NEAR(seen[i].time, expected[i].time, 1.5f * kFrame) << seen[i].what;
    }
    // Three direct hits of the data's damage.
    EXPECT_FLOAT_EQ(target->getCurrentHealth(), 300 - 3 * 10);
}

// Takes a creep along a route with one corner, then lets a tower kill it, then repeats by hand the
// calls that follow a kill.
TEST_F(UnitTest, CreepWalksStopsFightsAndDiesWithItsAnimation)
{
    engine::Scene* scene = runEmptyScene();
    auto creep = make("creep.xml");
    auto tower = make("tower.xml");
    ASSERT_TRUE(creep && tower);
    scene->addChild(creep.get());
    board.addUnit(creep);
    takeEvents();

    // The corner sends its message once, when the creep comes within 50 of it. The first leg runs
    // from x 100 to x 200, so "spotted" is due near x 150 and is expected before the turn,
    // on_rotate270.
    RoutePoint corner(Vec2(200, 100));
    corner.triggerCount = 1;
    corner.triggerRadius = 50;
    corner.message = "event:spotted";
    creep->getMover().setRoute({RoutePoint(Vec2(100, 100)), corner, RoutePoint(Vec2(200, 200))});
    // Drops anything setRoute() emitted, so that the later list starts at on_move.
    takeEvents();
    creep->move();
    EXPECT_EQ(stateOf(*creep), "move");
    EXPECT_EQ(liveLoops(), 1u);

    // The frame limit turns a creep that never arrives into a failed check below instead of an
    // endless loop.
    for (int frame = 0; frame < 600 && !creep->getMoveFinished(); ++frame)
        frames({creep.get()}, 1);
    EXPECT_TRUE(creep->getMoveFinished());
    EXPECT_EQ(stateOf(*creep), "stop");
    EXPECT_NEAR(creep->getPosition().x, 200, 3);
    EXPECT_NEAR(creep->getPosition().y, 200, 3);
    // The walking sound that move() started has to end with the walk itself; nobody has called
    // stop() by hand yet.
    EXPECT_EQ(liveLoops(), 0u);
    // Up the screen is 270 degrees.
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"on_move", "on_rotate0", "spotted", "on_rotate270", "on_stop"}));

    tower->setPosition(creep->getPosition() + Vec2(60, 0));
    for (int frame = 0; frame < 200 && creep->getCurrentHealth() > 0; ++frame) {
        // The target is offered anew before each step, and the tower comes first in the list of
        // units to advance.
        tower->capture_targets({creep});
        frames({tower.get(), creep.get()}, 1);
    }
    ASSERT_LE(creep->getCurrentHealth(), 0);
    EXPECT_EQ(creep->getLastAttacker(), tower.get());
    EXPECT_FALSE(creep->getIndicator()->isVisible());

    // What the board does with a killed unit.
    takeEvents();
    // Order matters here: the tower lets go of the creep and the creep drops its own targets
    // before it is stopped and killed, so neither goes on acting on the other during the death
    // animation.
    tower->remove_target(creep.get());
    creep->capture_targets({});
    creep->stop();
    creep->die();
    EXPECT_EQ(stateOf(*creep), "death");
    // The death is reported to the board when its animation has run out, not when die() is called;
    // 40 frames are enough for the fade to reach opacity 0.
    frames({creep.get()}, 40);
    EXPECT_EQ(creep->getOpacity(), 0);
    EXPECT_EQ(board.deaths, (std::vector<Unit*>{creep.get()}));
    const auto tail = takeEvents();
    // The stop() above leaves no on_stop here, because the creep was already standing in that
    // state.
    EXPECT_EQ(tail, (std::vector<std::string>{"on_die", "on_die_finish"}));
}

// Counts frags up one at a time on a new tower per case and compares the complete event list, so a
// level that fires early, late or twice shows up.
TEST_F(UnitTest, FragLevelsFireWhenTheCountReachesThemExactly)
{
    struct Case {
        int frags;
        std::vector<std::string> events;
    };
    // The levels lie at 50, 150 and 300. The pairs 49/50 and 149/150 sit on either side of a
    // threshold, and 400 shows that going past the last one adds nothing.
    const Case cases[] = {
        {49, {}},
        {50, {"fraglevel_1"}},
        {149, {"fraglevel_1"}},
        {150, {"fraglevel_1", "fraglevel_2"}},
        {300, {"fraglevel_1", "fraglevel_2", "fraglevel_3"}},
        {400, {"fraglevel_1", "fraglevel_2", "fraglevel_3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frags);
        // Each case needs its own tower, as frags accumulate; the events of building it are
        // drained before counting.
        auto tower = make("tower.xml");
        takeEvents();
        for (int i = 0; i < c.frags; ++i)
            tower->incFrag();
        EXPECT_EQ(tower->getFrags(), c.frags);
        EXPECT_EQ(takeEvents(), c.events);
    }
}

// Rebuilds a tower from another file with the old unit passed to make(), and checks what is
// carried over against what comes from the new level.
TEST_F(UnitTest, UnitRebuiltAtTheNextLevelKeepsStateTimerAndFrags)
{
    auto old = make("tower.xml");
    // 160 is past the thresholds at 50 and 150 but short of 300, so the rebuilt unit should
    // announce two levels.
    for (int i = 0; i < 160; ++i)
        old->incFrag();
    // Enters charging directly and stays there for 0.25 s, so the timer to be carried over is part
    // of the way through.
    old->start(MachineUnit::state_charging);
    old->update(0.25f);
    // The old tower announced the same two levels while counting. Without this drain the checks
    // below would find those events and pass whatever the rebuild did.
    takeEvents();

    auto rebuilt = make("tower2.xml", old.get());
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(stateOf(*rebuilt), "charging");
    EXPECT_FLOAT_EQ(rebuilt->getTimer(), old->getTimer());
    EXPECT_EQ(rebuilt->getFrags(), 160);
    const auto events = takeEvents();
    // Searches for the two events instead of comparing the list, which leaves room for others that
    // building a unit emits.
    EXPECT_NE(std::find(events.begin(), events.end(), "fraglevel_1"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "fraglevel_2"), events.end());
    // Its own figures are those of its level.
    EXPECT_EQ(rebuilt->getLevel(), 2u);
    EXPECT_FLOAT_EQ(rebuilt->getRadius(), 220);
    EXPECT_FLOAT_EQ(rebuilt->getEffect().damage, 20);
    EXPECT_FLOAT_EQ(rebuilt->getReadyfireDuration(), 0.4f);
}

TEST_F(UnitTest, FileWithEveryEntityLoadsThemAll)
{
    // The skill must be booked before make(), because the factory is looked up by name while the
    // file loads. The null booked at the end keeps this factory from serving later tests.
    UnitSkill::book("testskill", [](const pugi::xml_node&, Unit*) { return engine::make_intrusive<CountingSkill>(); });
    auto unit = make("everything.xml");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->getName(), "bare");
    EXPECT_EQ(unit->getType(), UnitType::creep);
    EXPECT_EQ(unit->getUnitLayer(), UnitLayer::sky);
    EXPECT_EQ(unit->getEffectOnShoot(), "hit");
    EXPECT_EQ(unit->getMaxLevel(), 3u);
    EXPECT_TRUE(unit->getDamageBySector());
    EXPECT_FLOAT_EQ(unit->getDamageBySectorAngle(), 30);
    EXPECT_EQ(unit->getSoundMove(), "audio/sound/arrow_shot.mp3");
    EXPECT_EQ(unit->getLifeCost(), 3);
    EXPECT_EQ(unit->getAllowTargets(), std::vector<UnitLayer>{UnitLayer::earth});
    EXPECT_EQ(unit->getBullet(), "ini/units/bullet_line.xml");
    // Stops the test on a wrong size, since at() below throws for an angle that is absent. The
    // entries are keyed by angle.
    ASSERT_EQ(unit->getBulletParams().size(), 2u);
    EXPECT_FLOAT_EQ(unit->getBulletParams().at(180).rotation, -10);
    EXPECT_EQ(unit->getBulletParams().at(180).offset, Vec2(-5, 6));
    EXPECT_EQ(unit->getAdditionalZ(), 7);
    EXPECT_TRUE(unit->getAlwaysMove());
    EXPECT_EQ(unit->getPairUnitName(), "partner");
    EXPECT_TRUE(unit->getComicBubbles());
    // The data overrides the file's figures; the file's defences stay.
    EXPECT_FLOAT_EQ(unit->getHealth(), 5);
    EXPECT_FLOAT_EQ(unit->getRadius(), 0);
    EXPECT_EQ(unit->getMaxTargets(), 0);
    EXPECT_FLOAT_EQ(unit->getEffect().armor, 20);
    EXPECT_FLOAT_EQ(unit->getEffect().moveResist, 2);
    EXPECT_FLOAT_EQ(unit->getEffect().critvalue, 2);
    EXPECT_EQ(unit->getMover().getAllowAngles(), (std::vector<unsigned>{0, 180}));
    EXPECT_EQ(unit->extra().getPositionElectro(), Vec2(1, 2));
    EXPECT_EQ(unit->extra().getSizeElectro(), "big");
    EXPECT_FLOAT_EQ(unit->extra().getScaleElectro(), 1);
    EXPECT_EQ(unit->extra().getPositionFire(), Vec2(3, 4));
    EXPECT_FLOAT_EQ(unit->extra().getScaleFreezing(), 2);
    EXPECT_EQ(unit->getSkills().size(), 1u);
    EXPECT_EQ(unit->getParamCollection().get("bodypart"), "0x10");
    // Started in "stop"; the queued "move" takes it on at the first update.
    EXPECT_EQ(stateOf(*unit), "stop");
    // A pushed event waits in the queue until the unit is updated, so the state is still the
    // starting one before this call.
    unit->update(kFrame);
    EXPECT_EQ(stateOf(*unit), "move");
    UnitSkill::book("testskill", nullptr);
}

// Loads a file that sets nothing and pins down the value each property then has; other tests here
// use the same file as a plain unit with health 5.
TEST_F(UnitTest, FileWithNoEntityLoadsWithDefaults)
{
    auto unit = make("nothing.xml");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->getType(), UnitType::other);
    EXPECT_EQ(unit->getUnitLayer(), UnitLayer::earth);
    EXPECT_EQ(unit->getLevel(), 1u);
    EXPECT_EQ(unit->getMaxLevelForLevel(), 4294967295u);
    EXPECT_FLOAT_EQ(unit->getRate(), 1);
    EXPECT_FLOAT_EQ(unit->getRadiusRate(), 1);
    EXPECT_FLOAT_EQ(unit->getHealth(), 5);
    EXPECT_FLOAT_EQ(unit->getCurrentHealth(), 5);
    EXPECT_TRUE(unit->getBullet().empty());
    EXPECT_TRUE(unit->getSkills().empty());
    // An angle of -1 lies outside the facings, so the first real facing, even 0, counts as new.
    EXPECT_EQ(unit->getLastSeenAngle(), -1);
    EXPECT_EQ(stateOf(*unit), "sleep");
    EXPECT_FALSE(unit->getHaveTarget());
    ASSERT_TRUE(unit->getIndicator());
    EXPECT_FALSE(unit->getIndicator()->isVisible());
    unit->update(kFrame);
    EXPECT_EQ(stateOf(*unit), "sleep");
}

// A failed build returns null and logs exactly one line that names the file, while the reason may
// stand in any line.
TEST_F(UnitTest, UnitThatCannotBeBuiltIsNullWithOneLineNamingTheFile)
{
    struct Case {
        const char* file;
        const char* fault;
    };
    const Case cases[] = {
        {"nosuchfile.xml", "missing"},
        {"unknown_name.xml", "[nosuchunit]"},
        {"unnamed.xml", "no unit []"},
        {"badparams.xml", "[90,15]"},
        {"garbage.xml", "no XML element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared per case, so lines from the previous file cannot be counted for this one.
        logs.clear();
        EXPECT_FALSE(make(c.file));
        size_t naming = 0;
        // Adds one for each line that holds the text, as a true comparison counts as 1.
        for (const std::string& line : logs.lines())
            naming += line.find("Unit: cannot build [ini/units/" + std::string(c.file) + "]") != std::string::npos;
        EXPECT_EQ(naming, 1u);
        EXPECT_TRUE(logs.contains(c.fault));
    }
}

TEST_F(UnitTest, PropertiesTakeTheirFileForms)
{
    auto unit = make("nothing.xml");
    struct Case {
        const char* name;
        const char* value;
        UnitLayer layer;
    };
    // The order carries meaning: the first case sets any, so earth after the unknown "cloud" shows
    // a real fallback and not a value left untouched.
    const Case layers[] = {{"unitlayer", "", UnitLayer::any}, {"unitlayer", "cloud", UnitLayer::earth},
                           {"unitlayer", "sea", UnitLayer::sea}};
    for (const Case& c : layers) {
        unit->setProperty(c.name, c.value);
        EXPECT_EQ(unit->getUnitLayer(), c.layer) << c.value;
    }
    unit->setProperty("allowtargets", "earth,sky");
    // A second assignment appends to the list and does not replace it, so the result holds all
    // three layers in the order given.
    unit->setProperty("allowtargets", "sea");
    EXPECT_EQ(unit->getAllowTargets(), (std::vector<UnitLayer>{UnitLayer::earth, UnitLayer::sky, UnitLayer::sea}));

    // The property involves chance, so both ends are tried with twenty seeds: "0" has to switch
    // the bubbles off and "40" on, whatever is drawn.
    for (int seed = 0; seed < 20; ++seed) {
        ::srand48(seed);
        unit->setProperty("comic_boom", "0");
        EXPECT_FALSE(unit->getComicBubbles());
        unit->setProperty("comic_boom", "40");
        EXPECT_TRUE(unit->getComicBubbles());
    }
    EXPECT_TRUE(unit->setProperty("name2", "renamed"));
    EXPECT_EQ(unit->getName(), "renamed");
}

TEST_F(UnitTest, IndicatorShowsOnlyWhileDamaged)
{
    auto unit = make("nothing.xml");
    IndicatorNode* bar = unit->getIndicator();
    struct Case {
        float health;
        bool visible;
        float progress;
    };
    // The maximum is 5, so health 4 gives 0.8 and 0.5 gives 0.1. At full health and at 0 or below
    // the bar hides, and a negative health shows as progress 0, not as a negative share.
    const Case cases[] = {{5, false, 1}, {4, true, 0.8f}, {0.5f, true, 0.1f}, {0, false, 0}, {-3, false, 0}};
    for (const Case& c : cases) {
        unit->setCurrentHealth(c.health);
        EXPECT_EQ(bar->isVisible(), c.visible) << c.health;
        EXPECT_NEAR(bar->getProgress(), c.progress, 1e-5f) << c.health;
    }
    // With no maximum the share is the health itself.
    unit->setHealth(0);
    unit->setCurrentHealth(0.25f);
    EXPECT_FLOAT_EQ(bar->getProgress(), 0.25f);

    // The maximum was just set to 0, yet rate 2 gives 10: the rate works from the unit's original
    // 5. It also refills the current health, which hides the bar again.
    unit->setRate(2);
    EXPECT_FLOAT_EQ(unit->getHealth(), 10);
    EXPECT_FLOAT_EQ(unit->getCurrentHealth(), 10);
    EXPECT_FALSE(bar->isVisible());

    float heard = -1;
    // The observer receives current and maximum health; 5 of 10 gives 0.5. The starting -1 would
    // remain if it were not called.
    unit->getHealthObserver().add(1, [&](float current, float maximum) { heard = current / maximum; });
    unit->setCurrentHealth(5);
    EXPECT_FLOAT_EQ(heard, 0.5f);
}

TEST_F(UnitTest, KillsAreCreditedByHowTheyHappen)
{
    auto tower = make("tower.xml");
    auto victim = make("creep.xml");
    // A direct-hit kill counts for the hit and for the health reaching 0.
    victim->setCurrentHealth(5);
    // The tower's damage is 10 against a health of 5, so this one hit takes the victim below 0 and
    // both credits fall together.
    tower->applyDamageToTarget(victim);
    EXPECT_EQ(tower->getFrags(), 2);

    // A kill by damage over time credits the last attacker once.
    auto burner = make("tower.xml");
    auto burnt = make("creep.xml");
    // With no direct damage the hit itself cannot kill, which leaves the burning set up below as
    // the sole cause of death.
    burner->getEffect().damage = 0;
    burner->getEffect().fireRate = 10;
    burner->getEffect().fireTime = 5;
    burnt->applyDamage(burner.get(), 1);
    for (int i = 0; i < 300 && burnt->getCurrentHealth() > 0; ++i)
        burnt->update(kFrame);
    EXPECT_LE(burnt->getCurrentHealth(), 0);
    EXPECT_EQ(burner->getFrags(), 1);
}

// Two units that hit each other hold each other as last attacker, a reference cycle that would
// keep both alive. The end of the death has to break it.
TEST_F(UnitTest, UnitsThatHitEachOtherLetGoOfEachOtherOnceTheirDeathsEnd)
{
    auto a = make("creep.xml"), b = make("creep.xml");
    for (const auto& unit : {a, b})
        board.addUnit(unit);
    a->applyDamage(b.get(), 1);
    b->applyDamage(a.get(), 1);
    for (const auto& unit : {a, b}) {
        unit->move();
        unit->capture_targets({});
        unit->stop();
        unit->die();
    }
    // Raw pointers are passed, so the call adds no references. Sixty frames let both deaths
    // finish, and only then are the reference counts meaningful.
    frames({a.get(), b.get()}, 60);
    ASSERT_EQ(board.deaths.size(), 2u);
    EXPECT_FALSE(a->getLastAttacker());
    // Only this test holds them now: nothing keeps them once it lets go.
    EXPECT_EQ(a->referenceCount(), 1u);
    EXPECT_EQ(b->referenceCount(), 1u);
}

TEST_F(UnitTest, RemovingATargetDropsEveryEntryAndKeepsTheOrder)
{
    auto tower = make("tower.xml");
    auto a = make("creep.xml"), b = make("creep.xml"), c = make("creep.xml");
    // The first entry is the current target. a stands in the list twice, so removing just its
    // first occurrence would leave b, a, c instead of b, c.
    tower->capture_targets({a, b, a, c});
    EXPECT_EQ(tower->get_target(), a.get());
    tower->remove_target(a.get());
    EXPECT_EQ(tower->getTargets(), (Unit::Targets{b, c}));
    EXPECT_EQ(tower->get_target(), b.get());
}

TEST_F(UnitTest, RadiusRateStartsAtOneAndAppliesOnce)
{
    auto tower = make("tower.xml");
    EXPECT_FLOAT_EQ(tower->getRadiusRate(), 1);
    // 300 is 200 times 1.5; a rate applied twice would give 450.
    tower->setRadiusRate(1.5f);
    EXPECT_FLOAT_EQ(tower->getRadius(), 300);
    EXPECT_FLOAT_EQ(tower->getRadiusRate(), 1.5f);
}

TEST_F(UnitTest, RotationEventsRunOncePerNewFacing)
{
    auto creep = make("creep.xml");
    takeEvents();
    Mover& mover = creep->getMover();
    mover.setLocation(Vec2(0, 0));
    // Moving right is facing 0. Three locations in a row give one event, since the facing is
    // compared with the last one seen.
    mover.setLocation(Vec2(10, 0));
    mover.setLocation(Vec2(20, 0));
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"on_rotate0"});
    // A smaller y is further down the screen and counts as 90 degrees, the opposite of the 270
    // used for up.
    mover.setLocation(Vec2(20, -10));
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"on_rotate90"});
    // Stopping makes the unit forget its last facing, so the next step in the same direction
    // reports on_rotate90 again.
    creep->on_stop();
    takeEvents();
    mover.setLocation(Vec2(20, -20));
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"on_rotate90"});
    // Lower units draw in front.
    EXPECT_EQ(creep->getLocalZOrder(), 20);
    // Far off the map, or nowhere, the order stays a defined number.
    mover.setLocation(Vec2(20, 1e30f));
    // The order is the negated y, so 1e30 has to be limited before it becomes an integer:
    // converting a float outside the integer's range is undefined in C++. The same holds for NaN
    // below, which is turned into 0.
    EXPECT_EQ(creep->getLocalZOrder(), -1000000000);
    mover.setLocation(Vec2(20, std::nanf("")));
    EXPECT_EQ(creep->getLocalZOrder(), 0);
}

TEST_F(UnitTest, MoveSoundLoopsOnceAndStopsOnEveryWayOut)
{
    const std::string sound = "audio/sound/arrow_shot.mp3";
    // Builds a new creep, starts its walking sound, leaves by the given way and expects both the
    // live loops and the sound's user count back at 0.
    auto check = [&](const char* how, auto leave) {
        SCOPED_TRACE(how);
        auto creep = make("creep.xml");
        creep->move();
        // Enters the move callback a second time on purpose; the count must stay at one loop, or a
        // single stop would leave the other playing.
        creep->on_move();
        EXPECT_EQ(liveLoops(), 1u);
        EXPECT_EQ(AudioEngine::shared().getLoopedUsers(sound), 1);
        leave(*creep);
        EXPECT_EQ(liveLoops(), 0u);
        EXPECT_EQ(AudioEngine::shared().getLoopedUsers(sound), 0);
        AudioEngine::shared().update(0);
    };
    check("stop", [](Unit& u) { u.stop(); });
    check("death", [](Unit& u) { u.die(); });
    check("clear", [](Unit& u) { u.clear(); });
    check("removal from the board", [](Unit& u) { u.stopLoopedSounds(); });
    check("stop, then moving again and stopping", [this](Unit& u) {
        u.stop();
        AudioEngine::shared().update(0);
        u.move();
        EXPECT_EQ(liveLoops(), 1u);
        u.stop();
    });

    // A unit dropped without the board's goodbye.
    auto dropped = make("creep.xml");
    dropped->move();
    EXPECT_EQ(liveLoops(), 1u);
    // This releases the last reference, so the loop has to end with the destruction of the unit.
    dropped = nullptr;
    EXPECT_EQ(liveLoops(), 0u);
}

TEST_F(UnitTest, ClearRunsNoDeathCallbacksAndStopsSkills)
{
    UnitSkill::book("testskill", [](const pugi::xml_node&, Unit*) { return engine::make_intrusive<CountingSkill>(); });
    auto unit = make("everything.xml");
    auto victim = make("creep.xml");
    unit->capture_targets({victim});
    // Reset after building, so that just the updates below are counted.
    CountingSkill::steps = CountingSkill::stops = 0;
    unit->update(kFrame);
    EXPECT_EQ(CountingSkill::steps, 1);

    // Dying stops the skills once, and the update that follows must not step them again.
    unit->die();
    EXPECT_EQ(stateOf(*unit), "death");
    EXPECT_EQ(CountingSkill::stops, 1);
    unit->update(kFrame);
    EXPECT_EQ(CountingSkill::steps, 1);

    takeEvents();
    // Clearing during a death goes straight to sleep without reporting that death to the board,
    // and also releases targets, skills and indicator.
    unit->clear();
    EXPECT_EQ(stateOf(*unit), "sleep");
    EXPECT_TRUE(board.deaths.empty());
    EXPECT_TRUE(unit->getTargets().empty());
    EXPECT_EQ(unit->get_target(), nullptr);
    EXPECT_EQ(unit->getLastAttacker(), nullptr);
    EXPECT_TRUE(unit->getSkills().empty());
    EXPECT_EQ(unit->getIndicator(), nullptr);
    // The cleared unit has no indicator and no skills left, and both calls have to cope with that.
    unit->update(kFrame);
    unit->setCurrentHealth(1);
    EXPECT_EQ(CountingSkill::steps, 1);
    UnitSkill::book("testskill", nullptr);
}

TEST_F(UnitTest, DeathRunsOnceAndTakesThePartnerAlong)
{
    auto unit = make("creep.xml");
    auto partner = make("creep.xml");
    partner->setName("partner");
    // The partner is found by name among the board's units, so it must be added before the death.
    board.addUnit(partner);
    unit->setPairUnitName("partner");
    takeEvents();
    unit->die();
    // Asks for the death state again while already in it; a single on_die proves that the entry
    // code does not run twice.
    unit->start(MachineUnit::state_death);
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"on_die"});
    EXPECT_FLOAT_EQ(unit->getCurrentHealth(), 0);
    EXPECT_FLOAT_EQ(partner->getCurrentHealth(), 0);
}

TEST_F(UnitTest, CallbackDescriptionPushesMachineEvents)
{
    auto creep = make("creep.xml");
    kxCallback push = creep->get_callback_by_description("push_event:move");
    ASSERT_TRUE(push);
    // Calling the callback just queues the event, and the machine takes it up in update(). That is
    // why the state is still sleep on the next line.
    push(nullptr);
    EXPECT_EQ(stateOf(*creep), "sleep");
    creep->update(kFrame);
    EXPECT_EQ(stateOf(*creep), "move");
    kxCallback unknown = creep->get_callback_by_description("push_event:nosuchevent");
    ASSERT_TRUE(unknown);
    // A description with an unknown event still yields a callable, and calling it must do no harm.
    unknown(nullptr);
    EXPECT_TRUE(creep->get_callback_by_description("runevent:on_move"));
}

TEST_F(UnitTest, InformationTableReadsFilesAndTheirTemplates)
{
    // The table is shared and keeps what it has read, so it is emptied to make the lookups below
    // start from the files.
    kxUnitInfo::shared().clear();
    struct Case {
        const char* name;
        UnitLayer layer;
        UnitType type;
        float radius;
    };
    // The template's values win over the file's own here.
    const Case cases[] = {
        {"info_child", UnitLayer::sky, UnitType::tower, 99},
        {"creep", UnitLayer::earth, UnitType::creep, 0},
        {"nosuchunit", UnitLayer::earth, UnitType::other, 0},
        {"info_loop", UnitLayer::sea, UnitType::other, 0},
    };
    // A name with no file gives the defaults earth, other and 0. In the looping case the lookup
    // has to end, keep the layer it found and log the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const kxUnitInfo::Info& info = kxUnitInfo::shared().info(c.name);
        EXPECT_EQ(info.layer, c.layer);
        EXPECT_EQ(info.type, c.type);
        EXPECT_FLOAT_EQ(info.radius, c.radius);
    }
    EXPECT_TRUE(logs.contains("kxUnitInfo: the templates of [ini/units/info_loop.xml]"));
}

TEST_F(UnitTest, UnitsLiveWithNoBoard)
{
    // Calls Unit::create() directly, not the fixture's make(), so the units have no board.
    // Shooting, looking for a partner and dying must all work without one.
    auto tower = Unit::create("ini/units", "tower_bullet.xml");
    auto creep = Unit::create("ini/units", "creep.xml");
    ASSERT_TRUE(tower && creep);
    tower->setDamageBySector(false);
    tower->capture_targets({creep});
    tower->on_shoot(0);
    creep->setPairUnitName("nobody");
    creep->move();
    creep->die();
    for (int i = 0; i < 60; ++i)
        creep->update(kFrame);
    // Sixty frames carry the creep past the end of its death, after which it rests in stop, not in
    // death.
    EXPECT_EQ(stateOf(*creep), "stop");
    EXPECT_TRUE(board.deaths.empty());
}

TEST_F(UnitTest, ComicBubblesRideWithTheUnitOrStayWhereTheHitWas)
{
    auto tower = make("tower.xml");
    auto victim = make("creep.xml");
    // Raises the health to 30 times 1000, so that sixty hits of 10, 600 in all, leave the victim
    // alive.
    victim->setRate(1000);
    victim->setPosition(300, 200);
    victim->setProperty("comic_boom", "40");
    ::srand48(7);
    for (int i = 0; i < 60; ++i)
        victim->applyDamage(tower.get(), 1);
    // A bubble is either a child of the victim, and moves with it, or an object on the board that
    // stays put. Both kinds have to turn up within the sixty hits.
    size_t riding = 0;
    for (const auto& child : victim->getChildren())
        riding += child->getName() == "bubble";
    EXPECT_GT(riding, 0u);
    ASSERT_GT(board.objects.size(), 0u);
    for (const auto& bubble : board.objects) {
        EXPECT_EQ(bubble->getPosition(), Vec2(300, 200));
        EXPECT_EQ(bubble->getLocalZOrder(), 9999);
    }
    // Two of the four bubble files are missing here: each is told once.
    for (const char* missing : {"comic_boom.xml", "comic_crunch.xml"}) {
        size_t told = 0;
        for (const std::string& line : logs.lines())
            told += line.find(missing) != std::string::npos;
        EXPECT_EQ(told, 1u) << missing;
    }
}

TEST_F(UnitTest, BuiltUnitIgnoresAMalformedMuzzleEntryLoadedLater)
{
    auto tower = make("tower_bullet.xml");
    ASSERT_TRUE(tower);
    pugi::xml_document doc;
    // The first entry is good, the second has no numbers, and 1e300 in the third exceeds what a
    // float can hold. On a built unit the bad ones are logged and skipped, whereas badparams.xml
    // makes a build fail.
    doc.load_string(R"(<unit bullet_params="45,10,1x2|oops|90,1e300,0x0"/>)");
    tower->load(doc.document_element());
    EXPECT_EQ(tower->getBulletParams().size(), 3u);
    EXPECT_EQ(tower->getBulletParams().at(45).offset, Vec2(1, 2));
    EXPECT_TRUE(logs.contains("[oops]"));
    EXPECT_TRUE(logs.contains("[90,1e300,0x0]"));
}

// Files rewritten in place, as fuzzing and tests do, with the same size and
// within one timestamp tick: every unit is built from the bytes on disk now.
TEST_F(UnitTest, AUnitFileRewrittenInPlaceBuildsFromItsNewBytes)
{
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const fs::path dir = fs::temp_directory_path() / ("sw_unitfiles_" + std::to_string(::getpid()));
    fs::create_directories(dir / "ini" / "units");
    // The temporary directory comes first, so rewritten.xml is found there, while creep.xml still
    // comes from the test data.
    engine::FileUtils::shared().setSearchPaths({dir.string() + "/", dataPath("units"), ""});
    const std::string body = engine::FileUtils::shared().getStringFromFile("ini/units/creep.xml");
    ASSERT_NE(body.find("<unit "), std::string::npos);
    const fs::path file = dir / "ini" / "units" / "rewritten.xml";
    // All values have two digits, which keeps the file size equal. The repeated 33 and the return
    // to 11 cover unchanged bytes and bytes seen before.
    for (const char* z : {"11", "22", "33", "33", "11"}) {
        std::string text = body;
        // Six is the length of "<unit ", so the attribute lands directly after the tag name.
        text.insert(text.find("<unit ") + 6, std::string("additionalZorder=\"") + z + "\" ");
        // The stream is a temporary and closes at the end of this statement, so the bytes are on
        // disk before make() reads them.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        auto unit = make("rewritten.xml");
        ASSERT_TRUE(unit);
        EXPECT_EQ(unit->getAdditionalZ(), std::stoi(z));
    }
    fs::remove(file);
    // Once the file is gone the build has to fail; a unit here would have come from remembered
    // contents.
    EXPECT_FALSE(make("rewritten.xml"));
    fs::remove_all(dir);
}
