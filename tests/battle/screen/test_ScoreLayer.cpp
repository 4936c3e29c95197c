/*
 * Checks that the battle panel's labels follow the shared score counters and the wave number.
 * Changes go into the ScoreCounter and WaveGenerator singletons and are read back as label text:
 * at once while the panel is off the scene, counted up over time once it is in a running one. The
 * panel registers with both singletons under its observerTag, and those entries must be gone when
 * it is destroyed. OpenBank is shared by all panels, so a test that sets a callback puts null
 * back.
 */
#include "tests/battle/score/ScoreFixture.h"

#include "battle/WaveGenerator.h"
#include "battle/screen/ScoreLayer.h"
#include "battle/screen/ScreenFit.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

int shownNumber(engine::Label* label) { return std::atoi(label->getString().c_str()); }

// No frame is stepped here: with the panel outside a scene, a label must have its text as soon as
// the call that changed the counter returns.
TEST_F(ScoreTest, BattlePanelShowsEveryCounterOfItsFileAtOnceOffScreen)
{
    ScoreCounter::shared().setMoney(kScoreSilver, 250, false);
    ScoreCounter::shared().setMoney(kScoreHealth, 20, false);
    auto panel = ScoresNode::create();
    ASSERT_TRUE(panel);
    for (int id : {kScoreSilver, kScoreCrystals, kScoreHealth, kScoreGold, kScoreWaves})
        ASSERT_NE(panel->labelOf(id), nullptr) << id;
    EXPECT_EQ(panel->labelOf(kScoreSilver)->getString(), "250");
    EXPECT_EQ(panel->labelOf(kScoreHealth)->getString(), "20");
    EXPECT_EQ(panel->labelOf(kScoreGold)->getString(), "0");
    // Taking 25 from 20 must show 0, not -5.
    ScoreCounter::shared().subMoney(kScoreHealth, 25, false);
    EXPECT_EQ(panel->labelOf(kScoreHealth)->getString(), "0");

    // The generator tells its listeners when a wave starts.
    WaveGenerator::shared().pushevent(3, 12);
    EXPECT_EQ(panel->labelOf(kScoreWaves)->getString(), "3/12");
    EXPECT_FALSE(logs.contains("ScoreLayer"));
}

TEST_F(ScoreTest, PanelOnScreenCountsToTheNewValueInHalfASecond)
{
    ScoreCounter::shared().setMoney(kScoreSilver, 100, false);
    auto panel = ScoresNode::create();
    runEmptyScene()->addChild(panel.get());
    stepFrames(1);
    engine::Label* silver = panel->labelOf(kScoreSilver);
    EXPECT_EQ(silver->getString(), "100");

    ScoreCounter::shared().addMoney(kScoreSilver, 50, false);
    // Halfway through the count the label must show a number between the two values, neither the
    // old nor the new.
    stepSeconds(0.25f);
    EXPECT_GT(shownNumber(silver), 100);
    EXPECT_LT(shownNumber(silver), 150);
    // A second change takes over from the number shown last.
    ScoreCounter::shared().addMoney(kScoreSilver, 50, false);
    stepSeconds(0.6f);
    EXPECT_EQ(silver->getString(), "200");
}

TEST_F(ScoreTest, PanelLeavesTheCountersWhenItGoes)
{
    auto& counters = ScoreCounter::shared();
    {
        auto panel = ScoresNode::create();
        ASSERT_TRUE(counters.observer(kScoreSilver).contains(observerTag(panel.get())));
        ASSERT_TRUE(WaveGenerator::shared().contains(observerTag(panel.get())));
    }
    EXPECT_TRUE(WaveGenerator::shared().empty());
    for (int id : {kScoreSilver, kScoreCrystals, kScoreHealth, kScoreGold, kScoreWaves})
        EXPECT_TRUE(counters.observer(id).empty()) << id;
    // A registration left behind would make this call reach the destroyed panel.
    counters.addMoney(kScoreSilver, 5, false);
}

TEST_F(ScoreTest, PanelParameterNamingNoLabelLeavesThatCounterUnshown)
{
    // Three cases in one panel: a path to a text label, a path to nothing, and a path to a sprite.
    // The last two leave the counter without a label and log the parameter with its path.
    pugi::xml_document doc;
    doc.load_string(R"(<panel>
  <paramcollection>
    <path_to_gems value="gems"/>
    <path_to_gold value="nothing/here"/>
    <path_to_silver value="plate"/>
  </paramcollection>
  <children>
    <node type="text" name="gems" text="x"/>
    <node type="sprite" name="plate"/>
  </children>
</panel>)");
    ScoreCounter::shared().setMoney(kScoreCrystals, 42, false);
    auto panel = ScoreLayer::create();
    panel->load(doc.document_element());
    EXPECT_EQ(panel->labelOf(kScoreCrystals)->getString(), "42");
    EXPECT_EQ(panel->labelOf(kScoreGold), nullptr);
    EXPECT_EQ(panel->labelOf(kScoreSilver), nullptr);
    EXPECT_TRUE(logs.contains("[path_to_gold] names no text label at [nothing/here]"));
    EXPECT_TRUE(logs.contains("[path_to_silver] names no text label at [plate]"));
}

TEST_F(ScoreTest, BattlePanelKeepsItsCountersApartOnEveryScreenAndOffersNoBankThatIsNotThere)
{
    ScoreLayer::OpenBank = nullptr;
    for (const float width : {1366.f, 1024.f, 576.f}) {
        SCOPED_TRACE(width);
        engine::Director::shared().getView()->setDesignResolutionSize(width, 768);
        auto panel = ScoresNode::create();
        ASSERT_TRUE(panel);
        std::vector<engine::Rect> boxes;
        // Children with nothing to show have a box of no width and are skipped; the count below
        // keeps the test from passing on too few.
        for (const auto& child : panel->getChildren())
            if (const engine::Rect box = screenfit::shownBox(child.get(), nullptr); box.size.width > 0)
                boxes.push_back(box);
        ASSERT_GE(boxes.size(), 5u);
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(screenfit::inside(boxes[i], engine::Rect(0, 0, width, 768))) << "counter " << i;
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(screenfit::overlaps(boxes[i], boxes[j])) << "counters " << i << " and " << j;
        }
        engine::Node* plus = panel->getChildByPath("gems/menu/shop");
        ASSERT_TRUE(plus);
        EXPECT_FALSE(plus->isVisible());
    }
    // The director is shared, so the usual size goes back for the tests that follow.
    engine::Director::shared().getView()->setDesignResolutionSize(1366, 768);
}

TEST_F(ScoreTest, PanelShopCallbacksOpenTheBank)
{
    int opened = 0;
    ScoreLayer::OpenBank = [&] { ++opened; };
    auto panel = ScoreLayer::create();
    for (const char* name : {"shop", "shop_gold"}) {
        kxCallback callback = panel->get_callback_by_description(name);
        ASSERT_TRUE(callback) << name;
        callback(nullptr);
    }
    ScoreLayer::OpenBank = nullptr;
    EXPECT_EQ(opened, 2);
    // Without a bank the callback is still there and can be called; it logs instead of opening.
    panel->get_callback_by_description("shop")(nullptr);
    EXPECT_TRUE(logs.contains("the bank is not available"));
}

} // namespace
