/*
 * Checks what a finished level pays, from the rewards file through onLevelFinished to the money
 * counters, items and stars in the user data. The tests share a file with rewards for two existing
 * levels and entries that must be skipped. Several of them finish the same level repeatedly,
 * because a payment covers only what earlier ones in that mode have not. One test replays a win
 * from each state of the save file, and the last covers the reward objects themselves and their
 * display.
 */
#include "tests/progress/model/LevelsFixture.h"

#include "engine/scene/Node.h"
#include "engine/nodes/Sprite.h"
#include "framework/Text.h"
#include "framework/xmlLoader.h"
#include "progress/store/AtomicFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// Only "reward", "award", "rewarditem" and "awarditem" are booked in the fixture's factory, so two
// of level 0's four entries cannot be made. Level 5 has no map here, and the "other" element must
// not add to level 1. The gems attribute fills the same amount as crystal.
constexpr std::string_view kRewards = R"(<levels>
  <level index="0">
    <rewards>
      <reward type="reward" crystal="100" gold="50"/>
      <reward type="awarditem" name="bomb" count="2"/>
      <reward type="rewardchest" count="1" rare="0"/>
      <reward type="menuitemcooldown"/>
    </rewards>
  </level>
  <level index="1"><rewards><reward type="award" gems="##level_gems##" silver="10"/></rewards></level>
  <level index="5"><rewards><reward type="reward" crystal="1"/></rewards></level>
  <other index="1"><rewards><reward type="reward" crystal="999"/></rewards></other>
</levels>)";

class LevelRewards : public LevelsTest {
protected:
    // The base class comes first, as it points the resource root at the writable directory. The
    // macro and the files must be in place before reload, which reads them: ##level_gems## then
    // turns into 30.
    void SetUp() override
    {
        LevelsTest::SetUp();
        xmlLoader::macros::set("level_gems", "30");
        writeMaps(2);
        write("ini/level_rewards.xml", kRewards);
        levels().reload();
    }
    void TearDown() override
    {
        // The macro table is static, so an entry left behind would reach later tests.
        xmlLoader::macros::erase("level_gems");
        LevelsTest::TearDown();
    }
};

TEST_F(LevelRewards, FileGivesEachLevelItsRewardsAndSkipsTheRestWithALogLine)
{
    ASSERT_EQ(levels().getLevelRewards(0).size(), 2u);
    ASSERT_EQ(levels().getLevelRewards(1).size(), 1u);
    EXPECT_EQ(levels().getLevelRewards(1)[0]->getCrystals(), 30u);
    EXPECT_EQ(levels().getLevelRewards(1)[0]->getSilver(), 10u);
    EXPECT_TRUE(levels().getLevelRewards(5).empty());
    EXPECT_TRUE(logs.contains("[ini/level_rewards.xml] gives rewards to level 5, which has no map"));
    EXPECT_TRUE(logs.contains("[ini/level_rewards.xml] level 0 has a reward of type [rewardchest]"));
    EXPECT_TRUE(logs.contains("[ini/level_rewards.xml] level 0 has a reward of type [menuitemcooldown]"));
}

// One, two and three stars pay 40, 60 and 100 percent of the amounts in the file, and a pending
// doubling is applied on top: 100 crystals x 0.6 x 2 = 120. The item count stays at 2 whatever the
// stars or the doubling.
TEST_F(LevelRewards, WinPaysByStarsAndTheDoublingOnce)
{
    struct Case {
        int stars;
        bool doubled;
        int crystals, gold;
    };
    const Case cases[] = {
        {1, false, 40, 20}, {2, false, 60, 30}, {3, false, 100, 50}, {2, true, 120, 60}, {3, true, 200, 100},
    };
    for (const Case& c : cases) {
        __userdata::reset();
        data().clear();
        data().write("double_level_reward", c.doubled);
        levels().onLevelFinished(0, c.stars);
        EXPECT_EQ(money(kScoreCrystals), c.crystals) << c.stars << " stars, doubled " << c.doubled;
        EXPECT_EQ(money(kScoreGold), c.gold) << c.stars << " stars, doubled " << c.doubled;
        EXPECT_EQ(data().bonusitem_count("bomb"), 2);
        // The default is true, so this passes only if the win has stored false.
        EXPECT_FALSE(data().get<bool>("double_level_reward", true));
        EXPECT_TRUE(levels().isLevelComplited(0));
        EXPECT_EQ(data().level_getScoresByIndex(0, 0), c.stars);
    }
}

TEST_F(LevelRewards, FinishedLevelIsCreditedOnce)
{
    levels().onLevelFinished(0, 1);
    ASSERT_EQ(money(kScoreCrystals), 40);
    // The same result reported again (a restart after the result window) and a poorer replay pay nothing.
    levels().onLevelFinished(0, 1);
    data().write("double_level_reward", true);
    levels().onLevelFinished(0, 1);
    EXPECT_EQ(money(kScoreCrystals), 40);
    // An unused doubling waits for a win that pays.
    EXPECT_TRUE(data().get<bool>("double_level_reward", false));
    data().write("double_level_reward", false);

    // Better stars pay the difference; the item came with the first win only.
    levels().onLevelFinished(0, 3);
    // One star had paid 40 crystals and 20 gold; three stars are worth 100 and 50, so this win
    // adds 60 and 30.
    EXPECT_EQ(money(kScoreCrystals), 100);
    EXPECT_EQ(money(kScoreGold), 50);
    EXPECT_EQ(data().bonusitem_count("bomb"), 2);
    EXPECT_EQ(data().level_getScoresByIndex(0, 0), 3);

    // Across a restart of the game too; stars keep the best.
    relaunch();
    levels().onLevelFinished(0, 3);
    levels().onLevelFinished(0, 2);
    EXPECT_EQ(money(kScoreCrystals), 100);
    EXPECT_EQ(data().level_getScoresByIndex(0, 0), 3);
    EXPECT_EQ(Collection::shared().stars(0), 3);
}

// The step hook is a lambda without captures and reaches the test's local vector through this
// pointer, which must be null again before that vector goes away.
std::vector<std::string>* g_savedFiles = nullptr;

TEST_F(LevelRewards, WinStoppedAfterAnySaveIsPaidOnceAfterTheRelaunch)
{
    // Every state of the save file a win writes, one per completed write.
    std::vector<std::string> saved;
    g_savedFiles = &saved;
    // At the Renamed step the new file is already in place, so reading the current path gives the
    // state a stopped game would find.
    atomic_file::setStepHook([](atomic_file::Step step) {
        if (step == atomic_file::Step::Renamed && g_savedFiles)
            g_savedFiles->push_back(atomic_file::read(__userdata::paths().current).bytes);
    });
    levels().onLevelFinished(0, 2);
    // Recording has to end before the loop below: it writes through atomic_file too, and each
    // write would lengthen the vector being walked.
    atomic_file::setStepHook(nullptr);
    g_savedFiles = nullptr;
    ASSERT_FALSE(saved.empty());

    for (size_t i = 0; i < saved.size(); ++i) {
        // The game stops right after write i; the player wins the level again.
        ASSERT_TRUE(atomic_file::write(__userdata::paths().current, saved[i], ""));
        // Memory still holds the finished win, so it must be dropped for the saved bytes to count.
        // Whatever share of the payment they contain, the second win may add only the rest, up to
        // 60 crystals and 30 gold.
        relaunch();
        levels().onLevelFinished(0, 2);
        EXPECT_EQ(money(kScoreCrystals), 60) << "stopped after write " << i;
        EXPECT_EQ(money(kScoreGold), 30) << "stopped after write " << i;
        EXPECT_EQ(data().bonusitem_count("bomb"), 2) << "stopped after write " << i;
    }
}

TEST_F(LevelRewards, LevelWonBeforeRewardsWereRecordedCountsAsPaidForItsStars)
{
    // The user data says the level was won with two stars, but holds no record of a payment. Those
    // stars count as paid, so two stars bring 0 and three bring 100 - 60 = 40. The item belongs to
    // a first win, which is already past.
    data().level_complite(0);
    data().level_setScoresByIndex(0, 0, 2);
    levels().onLevelFinished(0, 2);
    EXPECT_EQ(money(kScoreCrystals), 0);
    levels().onLevelFinished(0, 3);
    EXPECT_EQ(money(kScoreCrystals), 40);
    EXPECT_EQ(data().bonusitem_count("bomb"), 0);
}

TEST_F(LevelRewards, HardModePaysItsOwnStarsOnceAndTheLastPaymentSaysWhat)
{
    struct Step {
        int mode, stars;
        unsigned crystals; // what this finish pays
        int paidBefore;
        bool items;
    };
    const Step steps[] = {
        {0, 3, 100, 0, true}, // normal mode, all stars
        {0, 3, 0, 3, false},  // nothing more in normal mode
        {1, 2, 60, 0, true},  // hard mode pays for itself, items with its first win
        {1, 2, 0, 2, false},
        {1, 3, 40, 2, false}, // the difference
        {0, 3, 0, 3, false},  // the hard record leaves normal mode's alone
    };
    unsigned total = 0;
    for (const Step& s : steps) {
        // The factor must be asked for before the finish, while the stars are still unpaid:
        // raising hard mode from two stars to three gives 1.0 - 0.6 = 0.4, or 40 crystals.
        EXPECT_FLOAT_EQ(levels().payableFactor(0, s.mode, s.stars) * 100.f, static_cast<float>(s.crystals))
            << "mode " << s.mode << ", " << s.stars << " stars, told before";
        levels().onLevelFinished(0, s.stars, s.mode);
        const LevelsManager::Payment& paid = levels().getLastPayment();
        total += s.crystals;
        EXPECT_EQ(paid.index, 0);
        EXPECT_EQ(paid.crystals, s.crystals) << "mode " << s.mode << ", " << s.stars << " stars";
        EXPECT_EQ(paid.paidBefore, s.paidBefore) << "mode " << s.mode << ", " << s.stars << " stars";
        EXPECT_EQ(paid.items, s.items) << "mode " << s.mode << ", " << s.stars << " stars";
        EXPECT_EQ(money(kScoreCrystals), static_cast<int>(total)) << "mode " << s.mode << ", " << s.stars << " stars";
    }
    // Two bombs came with the first win in each of the two modes.
    EXPECT_EQ(data().bonusitem_count("bomb"), 4);
    EXPECT_EQ(data().level_getScoresByIndex(0, 0), 3);
    EXPECT_EQ(data().level_getScoresByIndex(0, 1), 3);
    // Zero stars in hard mode on another level: the last payment must now describe this finish and
    // not keep the earlier one.
    levels().onLevelFinished(1, 0, 1);
    EXPECT_FALSE(levels().getLastPayment().paid()) << "a loss pays nothing and says so";
}

TEST_F(LevelRewards, LossPaysNothingAndLeavesTheLevelOpen)
{
    levels().onLevelFinished(1, 0);
    EXPECT_EQ(money(kScoreCrystals), 0);
    EXPECT_EQ(money(kScoreSilver), 0);
    EXPECT_FALSE(levels().isLevelComplited(1));
    // Three stars would be a win, but only maps 0 and 1 exist, so the finish is logged and nothing
    // is marked complete.
    levels().onLevelFinished(7, 3);
    EXPECT_TRUE(logs.contains("level 7 finished, but there is no such level"));
    EXPECT_FALSE(data().level_isComplite(7));
}

TEST_F(LevelRewards, RewardsReportAndShowTheirFirstAmount)
{
    pugi::xml_document doc;
    doc.load_string(R"(<r a="x"><reward gems="0" gold="7" silver="3" type="reward"/><item name="a,b,c" count="4"/>
                      <neg crystal="-5" silver="12"/></r>)");
    auto reward = engine::make_intrusive<Reward>();
    reward->load(doc.child("r").child("reward"));
    // The zero gems are passed over, so gold, with 7, is the first amount and stands for the whole
    // reward; the 3 silver is not reported.
    EXPECT_EQ(reward->getValue(), 7u);
    EXPECT_EQ(reward->getAwardType(), kScoreGold);
    ParamCollection stat;
    reward->fetchStatistic(stat);
    EXPECT_EQ(stat.get("score_name"), "gold");
    EXPECT_EQ(stat.get("score_count"), "7");

    auto negative = engine::make_intrusive<Reward>();
    negative->load(doc.child("r").child("neg"));
    // The factor scales 12 silver to 24, while the negative crystals come out as 0 and do not wrap
    // round in the unsigned result.
    negative->generate(2.f);
    EXPECT_EQ(negative->getCrystals(), 0u);
    EXPECT_EQ(negative->getSilver(), 24u);
    // A product this large is held at INT_MAX, which still fits the int used for money.
    negative->generate(1e30f);
    EXPECT_EQ(negative->getSilver(), static_cast<unsigned>(INT_MAX));

    auto item = engine::make_intrusive<RewardItem>();
    item->load(doc.child("r").child("item"));
    // One name is taken from the list, and the test leaves open which.
    EXPECT_TRUE(item->getItemName() == "a" || item->getItemName() == "b" || item->getItemName() == "c");
    EXPECT_EQ(item->getValue(), 4u);

    // The display node: the gold icon and the amount, the others hidden.
    auto node = engine::Node::create();
    // fetch finds its targets by name, so the tree needs an "icon" node with one child per kind,
    // and a "text" node.
    auto icon = engine::Node::create();
    icon->setName("icon");
    node->addChild(icon.get());
    for (const char* name : {"score", "gems", "gold", "silver", "item"}) {
        auto child = engine::Node::create();
        child->setName(name);
        icon->addChild(child.get());
    }
    auto text = Text::create();
    text->setName("text");
    node->addChild(text.get());
    reward->fetch(node.get());
    EXPECT_TRUE(icon->getChildByName("gold")->isVisible());
    EXPECT_FALSE(icon->getChildByName("gems")->isVisible());
    EXPECT_FALSE(icon->getChildByName("item")->isVisible());
    EXPECT_EQ(text->getString(), "7");
    // The same node is filled a second time, so fetch must also hide the gold icon left visible by
    // the first reward. Items show their count with an x in front.
    item->fetch(node.get());
    EXPECT_TRUE(icon->getChildByName("item")->isVisible());
    EXPECT_FALSE(icon->getChildByName("gold")->isVisible());
    EXPECT_EQ(text->getString(), "x4");
}

} // namespace
