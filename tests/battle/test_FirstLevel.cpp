#include "tests/battle/BoardFixture.h"

#include "progress/model/ModelStorage.h"

#include <gtest/gtest.h>

using namespace board_test;

namespace {

// The shipped first level with the shipped units and upgrade data.
class FirstLevelTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        engine::FileUtils::shared().setSearchPaths({""});
        DataStorage::shared().load("ini/data.xml");
        kxUnitInfo::shared().clear();
    }
};

TEST_F(FirstLevelTest, PlaysInBothModes)
{
    for (GameMode mode : {GameMode::normal, GameMode::hard}) {
        IntrusivePtr<RecordingLayer> fresh = engine::make_intrusive<RecordingLayer>();
        scene->addChild(fresh.get());
        GameBoard& b = fresh->getGameBoard();
        b.loadLevel(0, mode);
        ASSERT_EQ(b.getCreepsRoutes().size(), 2u);
        EXPECT_EQ(fresh->getTowerPlaces().size(), 11u);
        EXPECT_EQ(WaveGenerator::shared().getWavesCount(), 5);
        const int startSilver = money(kScoreSilver);
        for (const char* tower : {"scorp1.xml", "mortar1.xml"}) {
            auto unit = Unit::create("ini/units/towers", tower);
            ASSERT_TRUE(unit) << tower;
            unit->setPosition(fresh->getTowerPlaces()[tower[0] == 's' ? 1 : 2].position);
            b.addUnit(unit);
        }
        std::set<std::string> seen;
        for (int frame = 0; frame < 60 * 60 && !fresh->getFinishParams(); ++frame) {
            if (!fresh->getWaveCalls().empty())
                fresh->startWave(0);
            stepFrames(1);
            for (const auto& unit : b.getUnits())
                seen.insert(unit->getName());
        }
        EXPECT_TRUE(seen.count("ghoul")) << gameModeToStr(mode);
        EXPECT_TRUE(seen.count("wisp")) << gameModeToStr(mode);
        EXPECT_GT(money(kScoreSilver), startSilver) << gameModeToStr(mode);
        // As a restart does: the old board gives the waves back before the next level loads.
        fresh->getGameBoard().clear();
        fresh->removeFromParent();
    }
    EXPECT_FALSE(logs.contains("not created"));
    EXPECT_FALSE(logs.contains("cannot parce"));
    EXPECT_FALSE(logs.contains("cannot be built"));
}

// Each bonus item dropped on a ghoul's road goes off there, as many times as the upgrade data
// says: the keg hurts at once, the flask nearly stops it, the pot burns it down over time.
TEST_F(FirstLevelTest, BonusItemsGoOffOnTheRoadWhereTheyAreDropped)
{
    struct Case {
        const char* item;
        bool hurtsAtOnce, slows, burns;
    };
    const Case cases[] = {
        {"bomb", true, false, false},
        {"icebomb", false, true, true},
        {"firebomb", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        IntrusivePtr<RecordingLayer> fresh = engine::make_intrusive<RecordingLayer>();
        scene->addChild(fresh.get());
        GameBoard& b = fresh->getGameBoard();
        b.loadLevel(0, GameMode::normal);
        stepFrames(2);
        ASSERT_FALSE(fresh->getWaveCalls().empty());
        fresh->startWave(0);
        IntrusivePtr<Unit> ghoul = b.createCreep("ghoul", RouteSubType::main, 0, 10, 1.f);
        ASSERT_TRUE(ghoul);
        stepSeconds(2);
        const float full = ghoul->getCurrentHealth();
        const IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(c.item);
        ASSERT_TRUE(data);
        const int count = data->get_count(ModelStorage::shared(), 1);
        ASSERT_GE(count, 1);

        const int killsBefore = progress("kills");
        ASSERT_TRUE(b.createBonusItem(ghoul->getPosition(), c.item));
        std::set<IntrusivePtr<Unit>> dropped, killed;
        const auto collect = [&] {
            for (const auto& unit : b.getUnits())
                if (unit->getName() == c.item)
                    dropped.insert(unit);
            for (const auto& unit : b.getDyingUnits())
                if (unit->getType() == UnitType::creep)
                    killed.insert(unit);
        };
        collect();
        stepFrames(2);
        collect();
        const auto burning = [&] {
            int n = 0;
            for (const auto& unit : b.getDyingUnits())
                n += unit->getName() == c.item;
            return n;
        };
        EXPECT_EQ(burning(), 1) << "the item's burst plays out on the field";
        const float afterDrop = ghoul->getCurrentHealth();
        EXPECT_EQ(afterDrop < full - 50, c.hurtsAtOnce) << afterDrop;
        EXPECT_EQ(ghoul->getMover().getVelocity() < ghoul->getMover().getDefaultVelocity() * 0.5f, c.slows);
        for (int frame = 0; frame < 120; ++frame) {
            stepFrames(1);
            collect();
        }
        EXPECT_EQ(static_cast<int>(dropped.size()), count);
        EXPECT_EQ(ghoul->getCurrentHealth() < afterDrop - 5, c.burns) << ghoul->getCurrentHealth();
        // The item ending its own life as it goes off is no enemy killed.
        EXPECT_EQ(progress("kills") - killsBefore, static_cast<int>(killed.size()));
        // The item itself leaves the field once it has gone off.
        for (const auto& unit : b.getUnits())
            EXPECT_NE(unit->getName(), c.item);
        EXPECT_EQ(burning(), 0);
        // As a restart does: the old board gives the waves back before the next level loads.
        fresh->getGameBoard().clear();
        fresh->removeFromParent();
    }
    EXPECT_FALSE(logs.contains("cannot be built"));
}

// A drop the board refuses puts nothing on the field and leaves the walkers alone; a name no
// data knows is also said in the log.
TEST_F(FirstLevelTest, BonusItemsAreRefusedOffTheRoadsOrWhenUnknown)
{
    // Both far from the road winding from the west to the east (and from the sky route over it).
    const Vec2 kFar[] = {{200, 150}, {900, 600}};
    struct Case {
        const char* item;
        const Vec2* at; // on the ghoul when null
        const char* logged;
    };
    const char* const kUnknown = "bonus item [tar_barrel] is not in the upgrade data";
    const Case cases[] = {
        {"bomb", &kFar[0], nullptr},
        {"icebomb", &kFar[1], nullptr},
        {"firebomb", &kFar[0], nullptr},
        {"tar_barrel", nullptr, kUnknown},
        {"tar_barrel", &kFar[1], kUnknown},
    };
    layer->getGameBoard().loadLevel(0, GameMode::normal);
    stepFrames(2);
    callWave();
    GameBoard& b = board();
    IntrusivePtr<Unit> ghoul = b.createCreep("ghoul", RouteSubType::main, 0, 10, 1.f);
    ASSERT_TRUE(ghoul);
    stepSeconds(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.at ? " far off" : " on the ghoul"));
        logs.clear();
        const float health = ghoul->getCurrentHealth();
        EXPECT_FALSE(b.createBonusItem(c.at ? *c.at : ghoul->getPosition(), c.item));
        stepFrames(2);
        EXPECT_EQ(countOnField(c.item), 0);
        EXPECT_EQ(ghoul->getCurrentHealth(), health);
        EXPECT_EQ(ghoul->getMover().getVelocity(), ghoul->getMover().getDefaultVelocity());
        if (c.logged)
            EXPECT_TRUE(logs.contains(c.logged));
        else
            EXPECT_TRUE(logs.lines().empty()) << logs.lines().front();
    }
}

} // namespace
