/*
 * Checks how the levels manager builds its level list from map files and decides which levels are
 * open. A dependency file names the levels that must be won first; onLevelFinished, refreshStates
 * and the editor's toggle then change the states read back through getLevelState. In these tests a
 * won level is free, an open one captured and a locked one unavailable. The files are written
 * before reload, since that is when the manager reads them.
 */
#include "tests/progress/model/LevelsFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using S = LevelLocationState;

// 0 <- 1 <- 3, and 2 needs both 0 and 1.
constexpr std::string_view kGraph = R"(<levels>
  <level index="0"/>
  <level index="1" dependencies="0"/>
  <level index="2" dependencies="0,1"/>
  <level index="3" dependencies="1"/>
</levels>)";

std::vector<S> statesOf(unsigned count)
{
    std::vector<S> states;
    for (unsigned i = 0; i < count; ++i)
        states.push_back(LevelsManager::shared().getLevelState(i));
    return states;
}

TEST_F(LevelsTest, MapFilesMakeTheLevelListUpToTheFirstMissingOne)
{
    writeMaps(3);
    // With map3 missing the list ends at level 2, so this file is not reached.
    write("ini/maps/map4.xml", "<map/>");
    write("ini/maps/map1.xml", "<map startscore=\"70\" healths=\"9\"><waves><wave/><!-- x --><wave/></waves></map>");
    levels().reload();
    EXPECT_EQ(levels().getLevelsCount(), 3u);
    EXPECT_TRUE(levels().isLevelExist(2));
    EXPECT_FALSE(levels().isLevelExist(4));
    // Level 2 has index + 1 = 3 waves and 100 x 3 = 300 points; the figures of "normal" win over
    // the 1 on the document element.
    EXPECT_EQ(levels().getLevelInfo(2).waves, 3);
    EXPECT_EQ(levels().getLevelInfo(2).startscore, 300);
    EXPECT_EQ(levels().getLevelInfo(2).healths, 20);
    // Without "normal" the document element holds the figures.
    EXPECT_EQ(levels().getLevelInfo(1).startscore, 70);
    // The XML comment between the two waves is not counted.
    EXPECT_EQ(levels().getLevelInfo(1).waves, 2);
    // An index outside the list gives an empty record, not a failure.
    EXPECT_EQ(levels().getLevelInfo(9).waves, 0);
    // Without the level lists every level is open and none pays: worth a word, as a lost file looks the same.
    EXPECT_TRUE(logs.contains("[ini/level_dependencies.xml] is missing; every level is open from the start"));
    EXPECT_TRUE(logs.contains("[ini/level_rewards.xml] is missing; no level pays a reward"));
    EXPECT_EQ(levels().getLevelState(2), LevelLocationState::captured);
}

TEST_F(LevelsTest, LocationsOpenAsLevelsAreWonWithOneTwoAndThreeStars)
{
    writeMaps(4);
    write("ini/level_dependencies.xml", kGraph);
    levels().reload();
    int notified = 0;
    // The callback refers to a local counter, so it must not outlive the test; the fixture's
    // TearDown removes key 1.
    levels().add(1, [&] { ++notified; });

    struct Step {
        unsigned level;
        int stars;
        std::vector<S> expected;
    };
    // Winning 0 opens 1 but not 2, which also waits for 1. Winning 1 then opens 2 and 3 together.
    // The loss on 3 changes nothing.
    const Step steps[] = {
        {0, 1, {S::free, S::captured, S::unavailable, S::unavailable}},
        {1, 2, {S::free, S::free, S::captured, S::captured}},
        {2, 3, {S::free, S::free, S::free, S::captured}},
        {3, 0, {S::free, S::free, S::free, S::captured}},
    };
    EXPECT_EQ(statesOf(4), (std::vector<S>{S::captured, S::unavailable, S::unavailable, S::unavailable}));
    for (const Step& step : steps) {
        notified = 0;
        levels().onLevelFinished(step.level, step.stars);
        EXPECT_EQ(statesOf(4), step.expected) << "level " << step.level << " with " << step.stars;
        // Observers are told once per win, not once per changed state: the win on level 1 changes
        // three states and still counts as one.
        EXPECT_EQ(notified, step.stars > 0 ? 1 : 0) << "level " << step.level;
    }
    EXPECT_EQ(levels().getPassedLevels(), 3u);
    EXPECT_FALSE(levels().isLevelComplited(3));

    // The states come back from the save file alone.
    relaunch();
    EXPECT_EQ(statesOf(4), (std::vector<S>{S::free, S::free, S::free, S::captured}));
}

TEST_F(LevelsTest, LocationsCapturedAgainAndOpenDependencies)
{
    writeMaps(4);
    write("ini/level_dependencies.xml", kGraph);
    levels().reload();
    levels().onLevelFinished(0, 3);
    data().write("levellocation_state_captured_again0", true);
    // The flag was written straight to the user data, past the manager, so the states have to be
    // worked out again.
    levels().refreshStates();
    // A recaptured level keeps the next one open, not the one behind an open level.
    EXPECT_EQ(statesOf(4), (std::vector<S>{S::capturedAgain, S::captured, S::unavailable, S::unavailable}));
    // Winning it again frees it.
    levels().onLevelFinished(0, 1);
    // One star is enough to free it, although three are already on record.
    EXPECT_EQ(levels().getLevelState(0), S::free);
    EXPECT_FALSE(levels().isLevelCapturedAgain(0));

    // A won level behind an open one shows locked.
    levels().onLevelFinished(3, 2);
    EXPECT_EQ(levels().getLevelState(3), S::unavailable);
}

// A bad entry costs only itself: the valid indices beside it in the same list are kept, and the
// levels after it are still read.
TEST_F(LevelsTest, BadDependenciesAreLoggedWithTheFileAndSkipped)
{
    writeMaps(4);
    write("ini/level_dependencies.xml", R"(<levels>
  <level index="0" dependencies="2"/>
  <level index="1" dependencies="1, 0, 3"/>
  <level index="2" dependencies="0,x,7"/>
  <level index="3" dependencies="2"/>
  <level index="9" dependencies="0"/>
  <level index="0" dependencies="3"/>
</levels>)");
    levels().reload();
    for (const char* fault : {"level 1 depending on level 1 closes a cycle", "[x], which is not a level index",
                              "depends on level 7, which has no map", "lists level 9, which has no map",
                              "level 0 depending on level 3 closes a cycle", "lists level 0 twice"})
        EXPECT_TRUE(logs.contains(fault)) << fault;
    EXPECT_TRUE(logs.contains("[ini/level_dependencies.xml]"));
    // Level 3 needs 2 and level 2 needs 0, so neither 2 nor 3 can be a dependency of level 0, and
    // it ends with none.
    EXPECT_TRUE(levels().getLevelDependencies(0).empty());
    // A later level that closes no cycle stays listed, and locks nothing.
    EXPECT_EQ(levels().getLevelDependencies(1), (std::vector<unsigned>{0, 3}));
    EXPECT_EQ(levels().getLevelDependencies(2), std::vector<unsigned>{0});
    EXPECT_EQ(levels().getLevelDependencies(3), std::vector<unsigned>{2});
    EXPECT_EQ(statesOf(4), (std::vector<S>{S::captured, S::unavailable, S::unavailable, S::unavailable}));
}

TEST_F(LevelsTest, EditorTogglesDependenciesWithoutCyclesAndWritesThemBack)
{
    writeMaps(3);
    write("ini/level_dependencies.xml", "<levels><level index=\"1\" dependencies=\"0\"/><level index=\"2\"/></levels>");
    levels().reload();
    // The first argument is the level that waits, the second the one it waits for. The call is a
    // toggle: it adds a missing dependency and removes an existing one.
    levels().addDependency(2, 1);
    levels().addDependency(0, 2); // 0 <- 1 <- 2 <- 0
    EXPECT_TRUE(logs.contains("would close a cycle"));
    levels().addDependency(1, 0); // off again
    levels().addDependency(2, 5);
    EXPECT_TRUE(logs.contains("no such level"));
    EXPECT_TRUE(levels().getLevelDependencies(0).empty());
    EXPECT_TRUE(levels().getLevelDependencies(1).empty());
    EXPECT_EQ(levels().getLevelDependencies(2), std::vector<unsigned>{1});
    // Level 1 has lost its only dependency and opens without any win, while level 2 now waits for
    // it.
    EXPECT_EQ(levels().getLevelState(1), S::captured);
    EXPECT_EQ(levels().getLevelState(2), S::unavailable);

    const std::string path = writableDir() + "ini/level_dependencies.xml";
    // The path lies in the resource root, so the reload below reads this very file. Had the save
    // failed to replace it, level 1 would depend on 0 again.
    ASSERT_TRUE(levels().saveDependencies(path));
    levels().reload();
    EXPECT_EQ(levels().getLevelDependencies(2), std::vector<unsigned>{1});
    EXPECT_TRUE(levels().getLevelDependencies(1).empty());
}

} // namespace
