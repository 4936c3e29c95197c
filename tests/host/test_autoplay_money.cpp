// The bot's money figures against what the counters did: "earned" is every
// silver the battle paid (kill bounties and early wave calls), "spent" what
// the towers cost.
#include "battle/score/ScoreCounter.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "host/Autoplay.h"
#include "host/GameStart.h"
#include "progress/store/SaveWriter.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class AutoplayMoney : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
    }
    void TearDown() override
    {
        engine::Director::shared().reset();
        __userdata::reset();
        HeadlessTest::TearDown();
    }
};

TEST_F(AutoplayMoney, EarnedIsTheSilverTheBattlePaidBesidesTheStart)
{
    struct Case {
        GameMode mode;
        long seed;
    };
    for (const Case& c : {Case{GameMode::normal, 3}, Case{GameMode::hard, 5}}) {
        SCOPED_TRACE(gameModeToStr(c.mode));
        // A first launch each time: the battle before leaves the stage first (its
        // windows still pay and save), and the writer finishes what it was handed.
        engine::Director::shared().reset();
        atomic_file::finishWrites();
        std::filesystem::remove_all(writableDir());
        std::filesystem::create_directories(writableDir());
        __userdata::reset();
        const auto game = host::prepareGame();
        engine::setRandomSeed(c.seed);
        host::AutoplayOptions options;
        options.level = 1;
        options.mode = c.mode;
        options.seed = c.seed;
        host::Autoplay bot(options);
        ASSERT_TRUE(bot.start());
        ScoreCounter& counters = ScoreCounter::shared();
        // Without gold every tower is paid in silver, so the silver tells the whole story.
        ASSERT_EQ(counters.getMoney(kScoreGold), 0);
        const int start = counters.getMoney(kScoreSilver);
        while (!bot.finished()) {
            bot.beforeFrame();
            engine::Director::shared().step(sw_test::kFrame);
            bot.afterFrame();
        }
        const host::AutoplayResult& r = bot.result();
        ASSERT_NE(r.result, "unfinished");
        ASSERT_GT(r.creepsKilled, 0);
        ASSERT_GT(r.moneySpent, 0);
        EXPECT_EQ(r.moneyEarned, counters.getMoney(kScoreSilver) - start + r.moneySpent) << r.json();
    }
}

} // namespace
