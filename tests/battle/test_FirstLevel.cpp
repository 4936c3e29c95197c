#include "BoardFixture.h"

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
        fresh->removeFromParent();
    }
    EXPECT_FALSE(logs.contains("not created"));
    EXPECT_FALSE(logs.contains("cannot parce"));
    EXPECT_FALSE(logs.contains("cannot be built"));
}

// Each bonus item dropped on a ghoul's road goes off there: the keg hurts at once, the flask
// nearly stops it, the pot burns it down over time.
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
        ASSERT_TRUE(b.createBonusItem(ghoul->getPosition(), c.item));
        stepFrames(2);
        const float afterDrop = ghoul->getCurrentHealth();
        EXPECT_EQ(afterDrop < full - 50, c.hurtsAtOnce) << afterDrop;
        EXPECT_EQ(ghoul->getMover().getVelocity() < ghoul->getMover().getDefaultVelocity() * 0.5f, c.slows);
        stepSeconds(2);
        EXPECT_EQ(ghoul->getCurrentHealth() < afterDrop - 5, c.burns) << ghoul->getCurrentHealth();
        // The item itself leaves the field once it has gone off.
        for (const auto& unit : b.getUnits())
            EXPECT_NE(unit->getName(), c.item);
        fresh->removeFromParent();
    }
    EXPECT_FALSE(logs.contains("cannot be built"));
}

} // namespace
