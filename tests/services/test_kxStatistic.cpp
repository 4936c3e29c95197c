// Pending events and their flushes, the events of the statistic functions and
// the once-only markers.
#include "battle/score/ScoreCounter.h"
#include "tests/services/ServicesFixture.h"

// Checks which statistic events reach the network and with which parameters, using the recorder
// that the set-up routes. Some tests collect parts of an event in kxStatistic and then flush them,
// others call the statistic functions that send at once. Events meant to go out once leave a
// marker in the user data, so the order of calls within a test decides what is sent.
class StatisticTest : public ServicesTest {
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        recordStatistics();
    }
};

TEST_F(StatisticTest, AccumulatedPartsGoOutTogetherAndTheSendDropsEveryOtherPendingEvent)
{
    kxStatistic& stats = kxStatistic::shared();
    stats.accumulate("shop", ParamCollection("item:sword,price:10"), false);
    stats.accumulate("chest", ParamCollection("slot:1"), false);
    stats.accumulate("shop", ParamCollection("price:12,paid:yes"), true);
    ASSERT_EQ(sent.size(), 1u);
    // The later part wins where both name a key, so price goes from 10 to 12, while item stays and
    // paid is added. The chest event is dropped and not sent.
    EXPECT_EQ(sent[0], ParamCollection("event:shop,item:sword,price:12,paid:yes"));
    EXPECT_TRUE(stats.pending().empty());
}

TEST_F(StatisticTest, GoingToTheBackgroundSendsWhatIsPendingAndComingBackSendsNothing)
{
    kxStatistic& stats = kxStatistic::shared();
    stats.accumulate("ad_rewardervideo", ParamCollection("started:yes"), false);
    stats.accumulate("window", ParamCollection("opened:bank"), false);
    stats.onApplicationClosed();
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"ad_rewardervideo", "window"}));
    stats.onApplicationOpened();
    // The first closing emptied the pending list, so closing again has nothing to send and the
    // count stays at 2.
    stats.onApplicationClosed();
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(StatisticTest, ALevelsFinishIsNamedByItsStarsAndItsOnceEventsGoOutOnce)
{
    struct Case {
        int stars;
        bool firstRun;
        std::vector<std::string> events;
    };
    // In order, on one save: each once-only event appears the first time only.
    const Case cases[] = {
        {0, false, {"level_finished_once_for_level", "level_failed"}},
        {0, true, {"level_firstrun_failed"}},
        {2, false, {"level_finished"}},
        {2, true, {}},
    };
    for (const Case& c : cases) {
        sent.clear();
        statistic::level_finished(c.stars, 3, 0, c.firstRun);
        EXPECT_EQ(sentNames(), c.events) << c.stars << (c.firstRun ? " first run" : "");
    }
    // Markers are booleans, so they keep their meaning when read back.
    UserData& data = UserData::shared();
    EXPECT_EQ(data.get_str(statistic::onceKey("level_finished_once_for_level3")), "yes");
    EXPECT_TRUE(data.get<bool>(statistic::onceKey("level_finished_first"), false));
    sent.clear();
    statistic::level_finished(1, 4, 0, false);
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"level_finished_once_for_level", "level_finished"}))
        << "another level has its own marker";
}

TEST_F(StatisticTest, AMarkerLeftAsTheDigitOneCountsAsUnsentUntilWrittenProperly)
{
    // The digit does not read back as a true boolean. The first call therefore sends the event and
    // writes a proper marker, and the second call finds that marker and sends nothing.
    UserData::shared().write(statistic::onceKey("quest_complitefirst"), "1");
    statistic::quest_complite("first");
    statistic::quest_complite("first");
    EXPECT_EQ(sentNames(), (std::vector<std::string>{"quest_complite"}));
}

TEST_F(StatisticTest, StandardParametersSumStarsAndReplaysUpToTheLevelsPassed)
{
    UserData& data = UserData::shared();
    // With 2 levels passed, indexes 0 to 2 count: 3 and 1 stars at index 0 and 2 at index 2 make
    // 6. The 3 stars at index 3 are left out. The two replays of level 1, one in each mode, make
    // 2.
    data.level_setCountPassed(2);
    data.level_setScoresByIndex(0, 0, 3);
    data.level_setScoresByIndex(0, 1, 1);
    data.level_setScoresByIndex(2, 0, 2);
    data.level_setScoresByIndex(3, 0, 3); // beyond the levels passed
    data.level_incReplayCount(1, 0);
    data.level_incReplayCount(1, 1);
    ScoreCounter::shared().setMoney(kScoreGold, 40, false);
    statistic::level_started(2, 1);
    ASSERT_EQ(sentNames(), (std::vector<std::string>{"level_started_once_for_level", "level_started"}));
    // The once-only event comes first, so the regular one is at position 1.
    const ParamCollection& started = sent[1];
    EXPECT_EQ(started.get("player_level"), "2");
    EXPECT_EQ(started.get("total_stars"), "6");
    EXPECT_EQ(started.get("total_level_replays"), "2");
    EXPECT_EQ(started.get("level_gamemode"), "hard");
    EXPECT_EQ(started.get("scores_levelpremium"), "40");

    sent.clear();
    statistic::level_tower_upgrade("arrow", 2, 2, 0);
    statistic::store_purchase("org.stonewatch.app.gold1");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].get("unit_name"), "arrow");
    EXPECT_EQ(sent[0].get("unit_level"), "2");
    EXPECT_EQ(sent[0].get("level_gamemode"), "normal");
    // The stored 2 is the number of levels passed that was set at the start of the test.
    EXPECT_EQ(data.get_str("first_inapp"), "2") << "a purchase remembers when it happened";
}
