/*
 * Drives the garage screen as a player would and reads the result back from its nodes by path. The
 * fixture loads the layer from its own file into a running scene with 10 crystals; the tests then
 * pick slots, press the learn button or change the crystals, and compare labels, icons and
 * visibility. Prices, effects and learned state come from shared storages, so a test can alter
 * them first and the next pick must show the change. The cases cover opening, selection, percent
 * text, buying, too few crystals and the marks on units.
 */
#include "tests/progress/screen/UpgradeFixture.h"

#include "battle/screen/ScoreLayer.h"
#include "engine/nodes/Label.h"
#include "framework/SmartScene.h"
#include "services/Analytics.h"

#include <gtest/gtest.h>

namespace {

// Holds the layer and its scene for one test. The crystals are set before the layer is loaded, so
// the screen opens with 10 to spend.
class GarageTest : public UpgradeTest {
protected:
    void SetUp() override
    {
        UpgradeTest::SetUp();
        setCrystals(10);
        layer = xmlLoader::load_node<UpgradeLayer>(UpgradeLayer::kFile);
        ASSERT_TRUE(layer);
        scene = SmartScene::create(layer.get());
        engine::Director::shared().runWithScene(scene.get());
        stepFrames(1);
    }
    void TearDown() override
    {
        // A test may leave a callback here that refers to its own locals, so it is cleared before
        // the next test can reach it.
        ScoreLayer::OpenBank = nullptr;
        scene = nullptr;
        layer = nullptr;
        UpgradeTest::TearDown();
    }

    // A missing label gives a text naming its path, so a failed comparison says which node was
    // absent instead of crashing.
    std::string text(const std::string& path)
    {
        auto* label = dynamic_cast<engine::Label*>(layer->getChildByPath(path));
        return label ? label->getString() : "<no label at " + path + ">";
    }
    // A missing node counts as not shown, the same as a hidden one.
    bool shown(const std::string& path)
    {
        engine::Node* node = layer->getChildByPath(path);
        return node && node->isVisible();
    }
    // Null when the path is missing or holds another type; the tests use the result directly, so
    // the path must exist.
    kxMenuItem* item(const std::string& path) { return dynamic_cast<kxMenuItem*>(layer->getChildByPath(path)); }
    // The layer takes the slot number and the slot's menu item separately; building the path from
    // the number keeps the two in step.
    void pick(int slot) { layer->selectUpgrade(slot, item("upgrades/" + std::to_string(slot))); }

    IntrusivePtr<UpgradeLayer> layer;
    IntrusivePtr<SmartScene> scene;
};

TEST_F(GarageTest, OpensOnTheFirstUnitWithItsSlotsAndLevelOneFigures)
{
    EXPECT_EQ(layer->selectedUnit(), "scorp");
    EXPECT_EQ(layer->selectedUpgrade(), -1);
    // The first unit has four upgrades, so slots 0 to 3 are shown and the remaining ones must be
    // hidden.
    for (int i = 0; i < UpgradeLayer::kSlots; ++i)
        EXPECT_EQ(shown("upgrades/" + std::to_string(i)), i < 4) << i;
    EXPECT_EQ(item("upgrades/0")->getImageNormal(), "images/upgrade/scorp_damage_off.png");

    EXPECT_FALSE(item("towers/scorp")->isEnabled());
    EXPECT_EQ(item("towers/scorp")->getImageNormal(), UpgradeLayer::kSelectedButton);
    EXPECT_TRUE(item("towers/mortar")->isEnabled());
    EXPECT_EQ(item("towers/mortar")->getImageNormal(), UpgradeLayer::kOtherButton);
    EXPECT_TRUE(shown("towers/cannon"));

    EXPECT_EQ(text("info/name"), "Scorpion");
    EXPECT_EQ(text("info/damage"), "10");
    EXPECT_EQ(text("info/rate"), "120/min") << "shots a minute, as the battle shows them";
    EXPECT_EQ(text("info/radius"), "170");
    EXPECT_EQ(text("info/cost"), "70");
    EXPECT_EQ(text("info/critvalue"), "5%");
    EXPECT_TRUE(shown("info/upgrade_not_selected"));
    EXPECT_FALSE(shown("info/upgrade_selected"));
    // Opening the screen must not log a line that mentions the layer.
    EXPECT_FALSE(logs.contains("UpgradeLayer"));
}

TEST_F(GarageTest, ASelectedUpgradeShowsWhatItAdds)
{
    // Learned directly, without paying, so the 10 crystals stay. The radius then reads 170 + 15 =
    // 185 in the second case.
    ModelStorage::shared().learn("scorp", "scorp_range");
    struct Case {
        int slot;
        std::string line, figure, value;
        bool buyable;
    };
    // Slots 2 and 3 are not buyable because their conditions are not learned, yet their effect is
    // still shown. An unlearned effect stands in brackets beside the current figure, as in 10(+4).
    const Case cases[] = {
        {0, "damage", "10(+4)", "+4", true},
        // Learned: its effect is in the figure already, no bracket and no price.
        {1, "radius", "185", "+15", false},
        {2, "rate", "120/min(+15%)", "+15%", false},
        // Fraction and percent brought together: one percentage.
        {3, "critvalue", "5(+5)%", "+5%", false},
    };
    // The order matters: the last pick is slot 3, and the checks after the loop start from that
    // selection.
    for (const Case& c : cases) {
        pick(c.slot);
        EXPECT_TRUE(shown("info/upgrade_selected")) << c.slot;
        EXPECT_FALSE(shown("info/upgrade_not_selected")) << c.slot;
        EXPECT_EQ(text("info/" + c.line), c.figure) << c.slot;
        EXPECT_EQ(text("info/upgrade_selected/value"), c.value) << c.slot;
        EXPECT_EQ(shown("info/upgrade_selected/cost"), c.buyable) << c.slot;
        EXPECT_EQ(shown("info/upgrade_selected/button_upgrade"), c.buyable) << c.slot;
    }
    EXPECT_EQ(text("info/upgrade_selected/name"), "Keen eye");
    // A locked upgrade keeps its grey icon; the one picked before gets its own back.
    EXPECT_EQ(item("upgrades/3")->getImageNormal(), "images/upgrade/scorp_crit_off.png");
    pick(0);
    EXPECT_EQ(item("upgrades/0")->getImageNormal(), "images/upgrade/scorp_damage.png");
    EXPECT_EQ(text("info/upgrade_selected/cost"), "3");
    pick(1);
    EXPECT_EQ(item("upgrades/0")->getImageNormal(), "images/upgrade/scorp_damage_off.png");
    // The learned slot picked stands out from its learned look; the one left goes back.
    EXPECT_FLOAT_EQ(item("upgrades/1")->getScaleX(), UpgradeLayer::kSelectedScale);
    EXPECT_FLOAT_EQ(item("upgrades/0")->getScaleX(), 1.f);
}

TEST_F(GarageTest, AShareReadsAsItsWholePercent)
{
    struct Case {
        float share;
        const char* value;
    };
    // Floats hold 0.53 and 0.59 a hair below the decimal.
    const Case cases[] = {{0.53f, "+53%"}, {0.59f, "+59%"}, {0.15f, "+15%"}, {0.005f, "+0%"}};
    // Cutting 0.53f * 100 to a whole number gives 52, not 53, while rounding to nearest in float
    // can turn 0.005f * 100 into 1. The expected texts rule out both.
    for (const Case& c : cases) {
        // This edits the shared unit data in place. Slot 2 is picked again each time, so selecting
        // the same slot must read the effect anew.
        DataStorage::shared().findUpgrade("scorp_rate")->fireDelay = c.share;
        pick(2);
        EXPECT_EQ(text("info/upgrade_selected/value"), c.value) << c.share;
    }
}

TEST_F(GarageTest, TheLearnButtonBuysAndShowsTheNewFigures)
{
    // Joins the reported unit, upgrade and price into one string, so a single comparison checks
    // all three.
    struct Recorder : Analytics {
        void upgrade(const std::string& unit, const std::string& upgrade, int cost) override
        {
            reported = unit + "/" + upgrade + "/" + std::to_string(cost);
        }
        std::string reported;
    } recorder;
    Analytics::install(&recorder);
    pick(0);
    item("info/upgrade_selected/button_upgrade")->activate();
    EXPECT_EQ(crystals(), 7);
    EXPECT_TRUE(learned("scorp", "scorp_damage"));
    // The recorder is a local, so it is uninstalled before it goes out of scope.
    Analytics::install(nullptr);
    EXPECT_EQ(recorder.reported, "scorp/scorp_damage/3");
    // A purchase clears the selection, and the slot then shows its learned icon without being
    // picked.
    EXPECT_EQ(layer->selectedUpgrade(), -1);
    EXPECT_EQ(text("info/damage"), "14");
    EXPECT_EQ(item("upgrades/0")->getImageNormal(), "images/upgrade/scorp_damage.png");
}

TEST_F(GarageTest, TooFewCrystalsSaysSoAndChangesNothing)
{
    setCrystals(2);
    pick(0);
    layer->upgrade();
    // The window is looked for after one more frame, and as a child of the scene rather than of
    // the garage layer.
    stepFrames(1);
    EXPECT_EQ(crystals(), 2);
    EXPECT_FALSE(learned("scorp", "scorp_damage"));
    engine::Node* window = scene->getChildByName("nocrystals");
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->getChildByName("message"), nullptr);

    // Once there is a bank, it opens instead.
    int banks = 0;
    ScoreLayer::OpenBank = [&] { ++banks; };
    layer->upgrade();
    EXPECT_EQ(banks, 1);
    EXPECT_EQ(crystals(), 2);
}

TEST_F(GarageTest, AUnitIsMarkedWhileSomethingOfItCanBeBought)
{
    EXPECT_TRUE(shown("towers/scorp/add"));
    EXPECT_TRUE(shown("towers/mortar/add"));
    // Nothing is selected or reloaded here: the marks have to follow the change of crystals by
    // themselves.
    setCrystals(0);
    EXPECT_FALSE(shown("towers/scorp/add"));
    EXPECT_FALSE(shown("towers/mortar/add"));

    // The last affordable upgrade of a unit takes its mark away.
    setCrystals(3);
    layer->select("mortar");
    pick(2);
    // Makes sure slot 2 really is the cheaper-building upgrade before crystals are spent. Its
    // effect is negative, so the cost goes from 100 to 85.
    ASSERT_EQ(text("info/upgrade_selected/value"), "-15");
    layer->upgrade();
    EXPECT_TRUE(learned("mortar", "mortar_cost"));
    EXPECT_FALSE(shown("towers/mortar/add"));
    EXPECT_EQ(text("info/cost"), "85");
}

} // namespace
