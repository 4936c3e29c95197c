/*
 * Tests the purchase rules and how a purchase survives a stop of the game. A purchase touches two
 * files: the user data takes the reduced crystals together with a record of the pending unit and
 * upgrade, then the model file takes the learned upgrade, and the record is cleared. The tests
 * stop this sequence at different points, by writing the record by hand or by making a file
 * unwritable, and use a relaunch to see what the next start makes of the files. The rest cover
 * verdicts, conditions, changed figures and the button's badge.
 */
#include "tests/progress/screen/UpgradeFixture.h"

#include "units/Unit.h"

#include <gtest/gtest.h>

namespace {

using Verdict = UpgradePurchase::Verdict;

TEST_F(UpgradeTest, BuyingTakesThePriceAndTheNextBattleReadsTheNewFigures)
{
    setCrystals(10);
    ASSERT_EQ(damage("scorp"), 10);
    EXPECT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::Bought);
    EXPECT_EQ(crystals(), 7);
    EXPECT_EQ(damage("scorp"), 14);

    // From here the values must come from the files, not from what the purchase left in memory.
    relaunch();
    EXPECT_EQ(crystals(), 7);
    EXPECT_TRUE(learned("scorp", "scorp_damage"));
    EXPECT_EQ(damage("scorp"), 14);
    EXPECT_EQ(UserData::shared().get_str(UpgradePurchase::kPendingUnit), "");
}

TEST_F(UpgradeTest, ATowerBuiltAfterThePurchaseHasTheNewFigures)
{
    setCrystals(10);
    auto before = Unit::create("ini/units/towers", "scorp1.xml");
    ASSERT_TRUE(before);
    // Both figures are copied before buying, so the later comparison is with the tower as it was
    // without upgrades.
    const float radius = before->getRadius();
    const float hit = before->getEffect().damage;
    ASSERT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::Bought);
    ASSERT_EQ(UpgradePurchase::buy("scorp", "scorp_range"), Verdict::Bought);

    relaunch();
    auto after = Unit::create("ini/units/towers", "scorp1.xml");
    ASSERT_TRUE(after);
    EXPECT_FLOAT_EQ(after->getRadius(), radius + 15);
    EXPECT_FLOAT_EQ(after->getEffect().damage, hit + 4);
}

// The boundary of the price check: 3 crystals against a price of 3 must pass and leave 0.
TEST_F(UpgradeTest, CrystalsExactlyThePriceBuyAndLeaveNone)
{
    setCrystals(3);
    EXPECT_EQ(UpgradePurchase::buy("scorp", "scorp_range"), Verdict::Bought);
    EXPECT_EQ(crystals(), 0);
}

TEST_F(UpgradeTest, APurchaseThatCannotGoAheadChangesNothing)
{
    struct Case {
        const char* what;
        std::string unit, upgrade;
        int crystals;
        Verdict verdict;
    };
    // Apart from the first row, each has 50 crystals, so the refusal comes from the rule named in
    // the row and not from the price.
    const Case cases[] = {
        {"too few crystals", "scorp", "scorp_damage", 2, Verdict::TooFewCrystals},
        {"condition not learned", "scorp", "scorp_rate", 50, Verdict::Locked},
        {"learned already", "mortar", "mortar_cost", 50, Verdict::Learned},
        {"unknown unit", "dragon", "scorp_damage", 50, Verdict::UnknownUnit},
        {"upgrade of another unit", "scorp", "mortar_damage", 50, Verdict::UnknownUpgrade},
        {"negative price", "scorp", "scorp_range", 50, Verdict::BadPrice},
    };
    ModelStorage::shared().learn("mortar", "mortar_cost");
    // Saved before the loop, so the learned row already matches the model file and the snapshots
    // below compare like with like.
    ASSERT_TRUE(ModelStorage::shared().save());
    // Taking away a negative price would add crystals: 50 - (-5) = 55. The purchase has to refuse
    // it instead.
    DataStorage::shared().findUpgrade("scorp_range")->gems = -5;
    for (const Case& c : cases) {
        setCrystals(c.crystals);
        // The snapshots follow setCrystals, so only what check and buy do can make the files
        // differ.
        const std::string model = fileBytes("model.xml");
        const std::string store = fileBytes("sd.dat");
        // The mortar row is learned from the start, so the state is compared with what it was
        // rather than with false.
        const bool before = learned(c.unit, c.upgrade);
        // The question and the purchase must agree: check gives the same verdict as buy for the
        // same state.
        EXPECT_EQ(UpgradePurchase::check(c.unit, c.upgrade), c.verdict) << c.what;
        EXPECT_EQ(UpgradePurchase::buy(c.unit, c.upgrade), c.verdict) << c.what;
        EXPECT_EQ(crystals(), c.crystals) << c.what;
        EXPECT_EQ(learned(c.unit, c.upgrade), before) << c.what;
        EXPECT_EQ(fileBytes("model.xml"), model) << c.what;
        EXPECT_EQ(fileBytes("sd.dat"), store) << c.what;
    }
}

TEST_F(UpgradeTest, AConditionalUpgradeBecomesAvailableOnceItsConditionIsLearned)
{
    setCrystals(20);
    auto scorp = DataStorage::shared().findUnit("scorp");
    auto rate = scorp->upgrade("scorp_rate");
    // The crystals are ample, so only the unlearned condition can hold this upgrade back.
    EXPECT_FALSE(UpgradePurchase::isBuyable(*scorp, *rate));
    EXPECT_EQ(UpgradePurchase::check("scorp", "scorp_rate"), Verdict::Locked);

    ASSERT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::Bought);
    EXPECT_TRUE(UpgradePurchase::isBuyable(*scorp, *rate));
    EXPECT_EQ(UpgradePurchase::buy("scorp", "scorp_rate"), Verdict::Bought);
    // The next in the chain opens in turn.
    EXPECT_EQ(UpgradePurchase::check("scorp", "scorp_crit"), Verdict::Bought);
}

// What is on disk when the game stops between the two files: the crystals
// and the record were saved together, the model file was not written yet.
TEST_F(UpgradeTest, AStopBetweenTheTwoFilesIsFinishedAtTheNextStart)
{
    setCrystals(10);
    UserData& data = UserData::shared();
    data.write(UpgradePurchase::kPendingUnit, "scorp");
    data.write(UpgradePurchase::kPendingUpgrade, "scorp_damage");
    // The record goes in before the crystals are taken, because this call saves the user data and
    // both must be in that one save.
    ScoreCounter::shared().subMoney(kScoreCrystals, 3, true);
    // Confirms the setup: the model file holds no learned upgrade, so only the record can bring it
    // back.
    ASSERT_EQ(fileBytes("model.xml").find("is_learn"), std::string::npos);

    relaunch();
    EXPECT_EQ(crystals(), 7);
    EXPECT_TRUE(learned("scorp", "scorp_damage"));
    EXPECT_NE(fileBytes("model.xml").find("is_learn"), std::string::npos);
    EXPECT_EQ(data.get_str(UpgradePurchase::kPendingUnit), "");
    EXPECT_TRUE(logs.contains("it is learned now"));

    // Once finished, a further start changes nothing.
    const std::string model = fileBytes("model.xml");
    relaunch();
    // Still 7: with the record cleared, a second start finds nothing to finish or charge for.
    EXPECT_EQ(crystals(), 7);
    EXPECT_EQ(fileBytes("model.xml"), model);
}

TEST_F(UpgradeTest, ARecordLeftAfterTheModelWasWrittenIsOnlyCleared)
{
    setCrystals(10);
    ASSERT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::Bought);
    // The stop came after the model was written but before the record was cleared.
    UserData& data = UserData::shared();
    // The purchase has cleared its record, so it is put back by hand, which gives a learned
    // upgrade and a pending record side by side.
    data.write(UpgradePurchase::kPendingUnit, "scorp");
    data.write(UpgradePurchase::kPendingUpgrade, "scorp_damage");
    ASSERT_TRUE(data.save());
    const std::string model = fileBytes("model.xml");

    relaunch();
    // 10 - 3 = 7 from the one real purchase. The model file stays the same byte for byte, because
    // the upgrade is in it already.
    EXPECT_EQ(crystals(), 7);
    EXPECT_TRUE(learned("scorp", "scorp_damage"));
    EXPECT_EQ(fileBytes("model.xml"), model);
    EXPECT_EQ(data.get_str(UpgradePurchase::kPendingUpgrade), "");
}

// A directory where the writer puts its temporary file makes that file unwritable.
TEST_F(UpgradeTest, UserDataThatCannotBeWrittenTakesNothing)
{
    setCrystals(10);
    const std::string model = fileBytes("model.xml");
    std::filesystem::create_directory(writableDir() + "sd.dat.tmp");
    EXPECT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::NotStored);
    // The crystals in memory have to be back at 10 as well, not just those in the file.
    EXPECT_EQ(crystals(), 10);
    EXPECT_FALSE(learned("scorp", "scorp_damage"));
    EXPECT_EQ(fileBytes("model.xml"), model);

    std::filesystem::remove(writableDir() + "sd.dat.tmp");
    // With the file writable again, a new start shows that nothing of the refused purchase was
    // left behind.
    relaunch();
    EXPECT_EQ(crystals(), 10);
    EXPECT_FALSE(learned("scorp", "scorp_damage"));
}

TEST_F(UpgradeTest, AModelThatCannotBeWrittenIsWrittenAtTheNextStart)
{
    setCrystals(10);
    std::filesystem::create_directory(writableDir() + "model.xml.tmp");
    // The verdict is Bought although the model file failed: the crystals and the record are
    // stored, so the next start can complete it.
    EXPECT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::Bought);
    EXPECT_EQ(crystals(), 7);
    EXPECT_TRUE(learned("scorp", "scorp_damage"));
    EXPECT_EQ(fileBytes("model.xml").find("is_learn"), std::string::npos);

    std::filesystem::remove(writableDir() + "model.xml.tmp");
    relaunch();
    EXPECT_EQ(crystals(), 7);
    EXPECT_TRUE(learned("scorp", "scorp_damage"));
    EXPECT_NE(fileBytes("model.xml").find("is_learn"), std::string::npos);
}

// The record of a purchase the model file has not taken is the only proof of
// it: a second purchase must not write its own record over it.
TEST_F(UpgradeTest, APurchaseTheModelFileDidNotTakeIsNotOverwrittenByTheNext)
{
    setCrystals(10);
    std::filesystem::create_directory(writableDir() + "model.xml.tmp");
    ASSERT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::Bought);
    // Taking this purchase would lose the first one at a stop, so it is refused and the crystals
    // stay at 7.
    EXPECT_EQ(UpgradePurchase::buy("scorp", "scorp_range"), Verdict::NotStored);
    EXPECT_EQ(crystals(), 7);
    EXPECT_FALSE(learned("scorp", "scorp_range"));

    // Once the file can be written, the next purchase writes both.
    std::filesystem::remove(writableDir() + "model.xml.tmp");
    // The model file takes the first upgrade as well as the second, so both prices are gone after
    // the relaunch: 10 - 3 - 3 = 4.
    EXPECT_EQ(UpgradePurchase::buy("scorp", "scorp_range"), Verdict::Bought);
    relaunch();
    EXPECT_EQ(crystals(), 4);
    EXPECT_TRUE(learned("scorp", "scorp_damage"));
    EXPECT_TRUE(learned("scorp", "scorp_range"));
}

TEST_F(UpgradeTest, TheBadgeCountsWhatCanBeBoughtNow)
{
    auto button = xmlLoader::load_node<GarageButton>("ini/upgrade/garage_button.xml");
    ASSERT_TRUE(button);
    runEmptyScene()->addChild(button.get());
    engine::Node* badge = button->getChildByPath("badge");
    auto* count = dynamic_cast<engine::Label*>(button->getChildByPath("badge/count"));
    ASSERT_TRUE(badge && count);
    EXPECT_FALSE(badge->isVisible());

    // 3 crystals: scorp damage and range and the four cheaper-building upgrades; the rest cost
    // more or wait for a condition.
    setCrystals(3);
    // The badge reacts to the change of crystals without a call to the button.
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(count->getString(), "6");
    setCrystals(4);
    EXPECT_EQ(count->getString(), "13");
    EXPECT_EQ(UpgradePurchase::countBuyable(), 13);

    // With 1 crystal left nothing is affordable.
    ASSERT_EQ(UpgradePurchase::buy("scorp", "scorp_damage"), Verdict::Bought);
    EXPECT_EQ(count->getString(), "0");
    EXPECT_FALSE(badge->isVisible());

    // A free upgrade changes no crystals; the badge follows the purchase itself.
    DataStorage::shared().findUpgrade("scorp_rate")->gems = 0;
    DataStorage::shared().findUpgrade("scorp_crit")->gems = 0;
    // Both are free now, but scorp_crit still waits for scorp_rate, so just one counts.
    EXPECT_EQ(UpgradePurchase::countBuyable(), 1);
    // Editing a price in the data is neither a purchase nor a change of crystals, so the button is
    // told by hand.
    button->onChanges();
    ASSERT_EQ(UpgradePurchase::buy("scorp", "scorp_rate"), Verdict::Bought);
    // The count stays at 1 because scorp_rate leaves it as scorp_crit opens.
    EXPECT_EQ(count->getString(), "1");
    EXPECT_TRUE(badge->isVisible());
}

} // namespace
