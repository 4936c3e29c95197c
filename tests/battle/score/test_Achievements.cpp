/*
 * Checks how achievements are read from XML, advanced by named events and kept in the user data.
 * The fixture writes a small file, loads it into the shared Achievements and records its
 * onObtained calls. The tests then send events through process() and compare progress, the
 * recorded calls and the stored values.
 */
#include "tests/battle/score/ScoreFixture.h"

#include "battle/score/Achievements.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Two entries share kill_enemies with different values, 3 and 5, so one event advances both but
// they are reached at different times. The last has no name and must be skipped.
constexpr std::string_view kFile = R"(<achievements>
  <a name="hunter" event="kill_enemies" value="3" award="50" icon="hunter.png" pos="10x20" desc="ach_hunter"/>
  <a name="builder" event="build_tower" value="2"/>
  <a name="butcher" event="kill_enemies" value="5"/>
  <a event="kill_enemies" value="1"/>
</achievements>)";

class AchievementsTest : public ScoreTest {
protected:
    void SetUp() override
    {
        ScoreTest::SetUp();
        // Has to come before load(), as it also points the resource root at the directory holding
        // the file.
        writeContent(writableDir(), "ini/achievements.xml", kFile);
        Achievements::shared().load();
        Achievements::shared().onObtained = [this](const std::string& name, int progress) {
            obtained.emplace_back(name, progress);
        };
    }
    void TearDown() override
    {
        // The callback captures the fixture, while the Achievements object is shared and outlives
        // it.
        Achievements::shared().onObtained = nullptr;
        ScoreTest::TearDown();
    }

    std::vector<std::pair<std::string, int>> obtained;
};

TEST_F(AchievementsTest, FileGivesOneEntryPerNamedAchievement)
{
    auto& all = Achievements::shared().all();
    ASSERT_EQ(all.size(), 3u);
    const auto* hunter = Achievements::shared().find("hunter");
    ASSERT_NE(hunter, nullptr);
    EXPECT_EQ(hunter->icon, "images/achievements/hunter.png");
    EXPECT_EQ(hunter->award, 50);
    EXPECT_EQ(hunter->desc, "ach_hunter");
    EXPECT_FLOAT_EQ(hunter->pos.x, 10);
    EXPECT_FLOAT_EQ(hunter->pos.y, 20);
    EXPECT_TRUE(logs.contains("without a name"));
}

TEST_F(AchievementsTest, EventsAdvanceTheirAchievementsUntilTheValueIsReached)
{
    auto& achievements = Achievements::shared();
    achievements.process("kill_enemies", 1);
    achievements.process("build_tower", 1);
    achievements.process("kill_enemies", 2);
    // 1 + 2 reaches hunter's 3. Butcher also stands at 3, short of its 5, so it is not reported.
    EXPECT_EQ(obtained, (std::vector<std::pair<std::string, int>>{{"hunter", 3}}));
    achievements.process("kill_enemies", 4);
    // The reached one stops; the other reaches its own value.
    EXPECT_EQ(achievements.find("hunter")->progress, 3);
    // 3 + 4 = 7: the step that reaches the value is added whole, not cut to 5.
    EXPECT_EQ(achievements.find("butcher")->progress, 7);
    EXPECT_EQ(obtained.size(), 2u);
    achievements.process("kill_enemies", 1);
    EXPECT_EQ(obtained.size(), 2u);
    achievements.process("unknown_event", 1);

    EXPECT_EQ(UserData::shared().get<int>("hunter", 0), 3);
    EXPECT_EQ(UserData::shared().get<int>("builder", 0), 1);
    // Saved first, because the reset drops the data in memory and load() then takes progress from
    // what the files hold.
    UserData::shared().save();
    __userdata::reset();
    achievements.load();
    EXPECT_EQ(achievements.find("builder")->progress, 1);
    EXPECT_EQ(achievements.find("hunter")->progress, 3);
}

TEST_F(AchievementsTest, ClearingTheUserDataStartsProgressAgain)
{
    Achievements::shared().process("build_tower", 1);
    UserData::shared().clear();
    // No load() in between: clearing must also reset the progress held in memory.
    EXPECT_EQ(Achievements::shared().find("builder")->progress, 0);
}

} // namespace
