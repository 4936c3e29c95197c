/*
 * Flies single bullets from a tower at a creep, on the recording board of the fixture, and checks
 * where flights end, who takes the damage and how a bullet leaves. SetUp() places both units,
 * fire() launches a bullet into the scene and onto the board, and flyOut() updates it until the
 * board no longer lists it. The tests then read the target's health and what the board has
 * recorded. They update bullets directly and step no engine frames, so time passes only for the
 * units a test updates.
 */
#include "tests/units/UnitFixture.h"

#include "engine/scene/Scene.h"
#include "units/Bullet.h"

using namespace units_test;
using engine::Vec2;
using sw_test::kFrame;

namespace {

class BulletTest : public UnitTest {
protected:
    void SetUp() override
    {
        UnitTest::SetUp();
        scene = runEmptyScene();
        shooter = make("tower_bullet.xml");
        target = make("creep.xml");
        ASSERT_TRUE(shooter && target);
        // The two stand 150 points apart on one level; the expected flight times, aim points and
        // heights below all follow from these places.
        shooter->setPosition(100, 100);
        target->setPosition(250, 100);
        // The board's list now holds the shooter at 0 and the target at 1, so the first bullet
        // fired gets index 2.
        for (const auto& unit : {shooter, target}) {
            scene->addChild(unit.get());
            board.addUnit(unit);
        }
    }

    // Both steps after create() matter: flyOut() ends at once for a bullet the board does not
    // list, and the scene gives it the parent it must later lose. Returns null, with nothing
    // added, when the bullet cannot be created.
    IntrusivePtr<Bullet> fire(const char* file, Vec2 start = Vec2(100, 100))
    {
        auto bullet = Bullet::create(file, shooter.get(), target, 0, start);
        if (bullet) {
            scene->addChild(bullet.get());
            board.addUnit(bullet);
        }
        return bullet;
    }

    // Flies until the bullet has left the field; the seconds that took.
    float flyOut(Bullet& bullet, float limit = 3)
    {
        float time = 0;
        // The limit ends the loop for a bullet that never leaves; the checks of board.deaths after
        // the call then fail instead of the test hanging.
        while (board.isOnBoard(&bullet) && time < limit) {
            bullet.update(kFrame);
            time += kFrame;
        }
        return time;
    }

    engine::Scene* scene = nullptr;
    IntrusivePtr<Unit> shooter;
    IntrusivePtr<Unit> target;
};

} // namespace

TEST_F(BulletTest, ShooterFiresOneBulletPerTargetFromItsMuzzle)
{
    // This creep is never added to the board, so the four units counted below are the shooter, the
    // target and two bullets.
    auto second = make("creep.xml");
    shooter->capture_targets({target, second});
    shooter->on_shoot(0);
    ASSERT_EQ(board.units.size(), 4u);
    for (size_t i = 2; i < 4; ++i) {
        auto* bullet = dynamic_cast<Bullet*>(board.units[i].get());
        ASSERT_TRUE(bullet);
        EXPECT_EQ(bullet->getShooter(), shooter.get());
        EXPECT_EQ(bullet->getType(), UnitType::tower);
        EXPECT_EQ(bullet->getLevel(), shooter->getLevel());
        // The muzzle point and rotation of facing 0.
        EXPECT_EQ(bullet->getPosition(), Vec2(110, 120));
        EXPECT_FLOAT_EQ(bullet->getRotation(), 15);
    }
    // Bullets come in the order of the captured targets, so the last one aims at the second creep.
    EXPECT_EQ(dynamic_cast<Bullet*>(board.units[3].get())->getTarget(), second.get());
}

TEST_F(BulletTest, LineBulletHitsWithTheShootersFiguresAtImpact)
{
    auto bullet = fire("ini/units/bullet_line.xml");
    ASSERT_TRUE(bullet);
    EXPECT_EQ(bullet->getTrajectory(), Bullet::line);
    // Changed after the launch on purpose: the creep must lose these 12, which shows that the
    // damage is read at impact and not stored when firing.
    shooter->getEffect().damage = 12;
    float flight = 0;
    while (bullet->currentStateId() == MachineUnit::state_readyfire && flight < 2) {
        bullet->update(kFrame);
        flight += kFrame;
    }
    // 140 points at 300 points a second.
    EXPECT_NEAR(flight, 140.f / 300.f, 2 * kFrame);
    EXPECT_FLOAT_EQ(target->getCurrentHealth(), 30 - 12);
    EXPECT_EQ(target->getLastAttacker(), bullet.get());
    EXPECT_EQ(bullet->getType(), shooter->getType());
    EXPECT_EQ(board.effects.size(), 1u);
    // After the hit the bullet gives no shooter any more, while its type, checked above, still
    // matches the tower's.
    EXPECT_FALSE(bullet->getShooter());
    flyOut(*bullet);
    EXPECT_EQ(board.deaths, std::vector<Unit*>{bullet.get()});
    EXPECT_FALSE(bullet->getParent());
}

TEST_F(BulletTest, FlightEndsAtTheAimPointAndTheTargetDecidesHitOrMiss)
{
    struct Case {
        const char* file;
        bool steering;
        // The target is moved along y once the bullet is under way, so without steering the bullet
        // still ends at the old aim point and misses.
        float moveTargetBy; // after launch
        bool hit;
    };
    const Case cases[] = {
        {"ini/units/bullet_line.xml", false, 0, true},
        {"ini/units/bullet_line.xml", false, 40, false},
        {"ini/units/bullet_line.xml", true, 40, true},
        {"ini/units/bullet_arc.xml", false, 0, true},
        {"ini/units/bullet_arc.xml", false, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.steering ? " steering" : "") + " moved " + std::to_string(c.moveTargetBy));
        target->setCurrentHealth(30);
        target->setPosition(250, 100);
        // The board keeps recording across cases; without this the list would still hold the
        // bullets of earlier ones.
        board.deaths.clear();
        auto bullet = fire(c.file);
        ASSERT_TRUE(bullet);
        if (c.steering)
            bullet->setProperty("steering", "yes");
        target->setPosition(250, 100 + c.moveTargetBy);
        flyOut(*bullet);
        EXPECT_EQ(target->getCurrentHealth() < 30, c.hit);
        EXPECT_EQ(board.deaths, std::vector<Unit*>{bullet.get()});
        EXPECT_TRUE(bullet->isFinished());
    }
}

TEST_F(BulletTest, ShellFliesAParabolaAndSticksInTheTarget)
{
    auto shell = fire("ini/units/bullet_arc.xml");
    ASSERT_TRUE(shell);
    EXPECT_FLOAT_EQ(shell->getParabolicHeight(), 200);
    // The numbers below follow from these two: after half of the 1 second x is 100 + 150 / 2 =
    // 175, and y is the level 100 plus the height of 200.
    EXPECT_FLOAT_EQ(shell->getParabolicDuration(), 1);
    for (int i = 0; i < 30; ++i)
        shell->update(kFrame);
    // Half way along, 200 points above the straight line.
    EXPECT_NEAR(shell->getPosition().x, 175, 0.5f);
    EXPECT_NEAR(shell->getPosition().y, 300, 0.5f);
    // With the 30 before, 61 frames: one more than the second of flight needs, so rounding in the
    // summed time cannot leave the shell just short of landing.
    for (int i = 0; i < 31; ++i)
        shell->update(kFrame);
    EXPECT_EQ(shell->currentStateId(), MachineUnit::state_death);
    EXPECT_LT(target->getCurrentHealth(), 30);
    // The shell has become a child of the target, so its position is now local and has to be
    // converted before it is compared with the field.
    EXPECT_EQ(shell->getParent(), target.get());
    EXPECT_EQ(shell->getLocalZOrder(), -10);
    // Where it landed on screen, now moving with the target.
    EXPECT_NEAR(shell->getParent()->convertToWorldSpace(shell->getPosition()).x, 250, 0.5f);
    target->setPosition(260, 100);
    EXPECT_NEAR(shell->getParent()->convertToWorldSpace(shell->getPosition()).x, 260, 0.5f);
    flyOut(*shell);
    EXPECT_FALSE(shell->getParent());
}

TEST_F(BulletTest, ShellWithoutAFixedDurationLandsWithinItsRandomSpan)
{
    for (int seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(seed);
        ::srand48(seed);
        auto shell = fire("ini/units/bullet_arc_free.xml");
        ASSERT_TRUE(shell);
        // The span is random but the height is not: whatever the flight time, the top must lie
        // near y 300.
        float flight = 0, apex = 0;
        while (shell->currentStateId() == MachineUnit::state_readyfire && flight < 3) {
            shell->update(kFrame);
            flight += kFrame;
            apex = std::max(apex, shell->getPosition().y);
        }
        EXPECT_GE(flight, 0.6f);
        // Time is counted in whole frames, so a flight of the longest span may show up to one
        // frame more.
        EXPECT_LE(flight, 1.4f + kFrame);
        EXPECT_NEAR(apex, 300, 1);
    }
}

TEST_F(BulletTest, BulletWhoseShooterOrTargetIsGoneDoesNothingAndLeaves)
{
    for (bool shooterGone : {true, false}) {
        SCOPED_TRACE(shooterGone ? "shooter gone" : "target gone");
        target->setCurrentHealth(30);
        board.deaths.clear();
        auto bullet = fire("ini/units/bullet_line.xml");
        ASSERT_TRUE(bullet);
        // Takes the unit off the board and out of the scene, but the fixture still holds a
        // reference, so its health and frags can be read afterwards.
        board.death(shooterGone ? shooter.get() : target.get());
        // Drops the record of the death just staged, leaving only the bullet's to be compared.
        board.deaths.clear();
        flyOut(*bullet);
        EXPECT_FLOAT_EQ(target->getCurrentHealth(), 30);
        EXPECT_EQ(shooter->getFrags(), 0);
        EXPECT_EQ(board.deaths, std::vector<Unit*>{bullet.get()});
        // The next round needs both units listed again.
        board.addUnit(shooterGone ? shooter : target);
    }
}

TEST_F(BulletTest, BulletWithNoWayIntoDeathStillHitsAndLeaves)
{
    auto bullet = fire("ini/units/bullet_nodeath.xml");
    ASSERT_TRUE(bullet);
    // A bullet stuck for want of a death state would use up the 3 seconds here and leave
    // board.deaths empty.
    flyOut(*bullet);
    EXPECT_LT(target->getCurrentHealth(), 30);
    EXPECT_EQ(board.deaths, std::vector<Unit*>{bullet.get()});
}

TEST_F(BulletTest, KillsByBulletsGoToTheShooter)
{
    // With 1 point of health left a single hit kills; the bullet's own tally must stay at 0.
    target->setCurrentHealth(1);
    auto bullet = fire("ini/units/bullet_line.xml");
    flyOut(*bullet);
    EXPECT_LE(target->getCurrentHealth(), 0);
    EXPECT_EQ(bullet->getFrags(), 0);
    EXPECT_EQ(shooter->getFrags(), 2);
}

TEST_F(BulletTest, SectorShooterHandsTheHitToTheBoard)
{
    shooter->setDamageBySector(true);
    auto bullet = fire("ini/units/bullet_line.xml");
    EXPECT_TRUE(bullet->getDamageBySector());
    target->setPosition(400, 400);
    flyOut(*bullet);
    EXPECT_EQ(board.sectorAttackers, std::vector<Unit*>{bullet.get()});
    EXPECT_FLOAT_EQ(target->getCurrentHealth(), 30);
}

TEST_F(BulletTest, AimPointFollowsTheBodyPartAndSpreadsByRandomBullet)
{
    // The body part names the parameter that holds the offset: "0x30" is read as (0, 30). The
    // "40x40" spreads the point over a box of that size around it, hence at most 20 either way on
    // each axis.
    target->getParamCollection().set("head", "0x30");
    target->getParamCollection().set("random_bullet", "40x40");
    for (int seed = 1; seed <= 10; ++seed) {
        ::srand48(seed);
        // Made by hand and not by fire(), because the body part has to be set before init()
        // chooses the aim point.
        auto bullet = engine::make_intrusive<Bullet>();
        bullet->setProperty("bodypart", "head");
        ASSERT_TRUE(bullet->init("ini/units/bullet_line.xml", shooter.get(), target, 0, Vec2(100, 100)));
        const Vec2 offset = bullet->getAimOffset();
        EXPECT_LE(std::abs(offset.x), 20);
        EXPECT_LE(std::abs(offset.y - 30), 20);
        EXPECT_EQ(bullet->getTargetPoint(), target->getPosition() + offset);
    }
}

TEST_F(BulletTest, LineBulletWithNoSpeedEndsAtOnce)
{
    // Two shots from the same file, yet one line in the log: the message is given once per file,
    // not per bullet.
    for (int shot = 0; shot < 2; ++shot) {
        auto bullet = fire("ini/units/bullet_line.xml");
        ASSERT_TRUE(bullet);
        bullet->getMover().setDefaultVelocity(0);
        flyOut(*bullet);
        EXPECT_TRUE(bullet->isFinished());
        EXPECT_FALSE(board.isOnBoard(bullet.get()));
    }
    EXPECT_FLOAT_EQ(target->getCurrentHealth(), 30);
    size_t told = 0;
    for (const std::string& line : logs.lines())
        told += line.find("Bullet: [ini/units/bullet_line.xml] has no speed") != std::string::npos;
    EXPECT_EQ(told, 1u);
}

TEST_F(BulletTest, SkyBulletsDrawAboveTheSkyWhateverTheirHeight)
{
    struct Case {
        const char* layer;
        int expected; // at launch from y 100 and in flight along y 100
    };
    // On the ground layer the order is minus y plus the additional order, -100 + 7 = -93; in the
    // sky 9000 takes the place of minus y.
    const Case cases[] = {{"earth", -100 + 7}, {"sky", 9000 + 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        auto bullet = engine::make_intrusive<Bullet>();
        bullet->setProperty("unitlayer", c.layer);
        bullet->setProperty("additionalZorder", "7");
        ASSERT_TRUE(bullet->init("ini/units/bullet_line.xml", shooter.get(), target, 0, Vec2(100, 100)));
        EXPECT_EQ(bullet->getLocalZOrder(), c.expected);
        bullet->update(kFrame);
        // Makes sure the bullet is still flying, so that the next check is about the order in
        // flight.
        ASSERT_EQ(bullet->currentStateId(), MachineUnit::state_readyfire);
        EXPECT_EQ(bullet->getLocalZOrder(), c.expected);
    }
}

// What leaves the board while its own code runs lives on to the frame's end, then goes: a bullet
// held only by the field and the board, a creep held only by the board's list.
TEST_F(BulletTest, WhatTheBoardLetsGoInItsOwnUpdateLivesToTheFramesEnd)
{
    auto bullet = fire("ini/units/bullet_line.xml");
    ASSERT_TRUE(bullet);
    auto creep = make("creep.xml");
    ASSERT_TRUE(creep);
    board.addUnit(creep);
    creep->move();
    creep->die();
    Bullet* flying = bullet.get();
    Unit* dying = creep.get();
    // From here on only the scene and the board own the bullet, and only the board's list the
    // creep; the raw pointers keep nothing alive.
    bullet.reset();
    creep.reset();

    // No engine frame is stepped in this loop, as that would end the frame and free the units.
    // isOnBoard() only compares addresses, so asking about a unit that has left is fine.
    for (int frame = 0; frame < 180 && (board.isOnBoard(flying) || board.isOnBoard(dying)); ++frame) {
        if (board.isOnBoard(flying))
            flying->update(kFrame);
        if (board.isOnBoard(dying))
            dying->update(kFrame);
    }
    ASSERT_FALSE(board.isOnBoard(flying));
    ASSERT_FALSE(board.isOnBoard(dying));
    EXPECT_EQ(std::count(board.deaths.begin(), board.deaths.end(), flying), 1);
    EXPECT_EQ(std::count(board.deaths.begin(), board.deaths.end(), dying), 1);
    // Still whole until the frame ends.
    EXPECT_FALSE(flying->getParent());
    EXPECT_LE(dying->getCurrentHealth(), 0);
    // The pool holds the last references to both units; draining it ends their lives, and neither
    // pointer may be used after that.
    EXPECT_GE(engine::AutoreleasePool::shared().size(), 2u);
    engine::AutoreleasePool::shared().drain();
}
