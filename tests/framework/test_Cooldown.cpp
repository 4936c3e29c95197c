/*
 * Steps a cooldown menu item through simulated frames of 1/60 s and reads back its state, enabled
 * flag, fill percentage and current picture. The item starts filling and disabled, turns idle when
 * its duration has run out, and then switches between idle and selected on clicks. Calls such as
 * run(), select() and setEnabled() do not change the state at once: a frame has to pass first, so
 * the tests step before they check the new state. The click callback fires directly, and the
 * fixture counts it.
 */
#include "framework/MenuItemCooldown.h"

#include "tests/framework/test_MenuItemFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::IntrusivePtr;

namespace {

constexpr const char* kFill = "images/demo/bar.png";
constexpr const char* kFilled = "images/demo/button_selected.png";
constexpr const char* kNormal = "images/demo/button.png";
constexpr const char* kSelected = "images/demo/ring.png";
constexpr const char* kDisabled = "images/demo/panel.png";

class CooldownTest : public sw_test::MenuItemsTest {
protected:
    // The click callback captures the fixture, so the item must not be clicked after the test
    // object is gone. Adding the item to the scene is what lets the stepped frames reach it.
    IntrusivePtr<MenuItemCooldown> make(float duration)
    {
        auto item = MenuItemCooldown::create(kFill, kFilled, kNormal, kSelected, kDisabled, duration,
                                             [this](engine::Ref*) { ++clicks; });
        item->setSound("");
        scene->addChild(item.get());
        return item;
    }
    static float percent(const MenuItemCooldown& item) { return item.getFillIndicator()->getPercentage(); }

    int clicks = 0;
};

TEST_F(CooldownTest, FillsOverItsDurationThenSelectsAndUnselects)
{
    auto item = make(5);
    ASSERT_TRUE(item->getFillIndicator());
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_filling);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(item->getFillIndicator()->isVisible());
    EXPECT_EQ(item->getImageNormal(), kNormal);

    // One second out of five gives 20 percent; the tolerance of 0.5 is a little more than one
    // frame, which adds about 0.33.
    stepSeconds(1.f);
    EXPECT_NEAR(percent(*item), 20.f, 0.5f);
    // The item is disabled here, so activate() alone would not show that the filling state itself
    // refuses clicks.
    item->activate();
    item->on_click(item.get()); // straight in: filling ignores it as well
    stepFrames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_filling);

    // The first second, the single frame after the clicks and this step add up to a nominal 5 s,
    // so the item stands at the edge of being full but has not left the filling state.
    stepSeconds(4.f - 1.f / 60);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_filling);
    stepFrames(2); // the frame that empties the time, then the one that takes "filled"
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_idle);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_FALSE(item->getFillIndicator()->isVisible());
    EXPECT_FLOAT_EQ(percent(*item), 100.f);
    EXPECT_EQ(item->getImageNormal(), kFilled);

    item->activate();
    EXPECT_EQ(clicks, 1);
    // The callback has already run by now, but the picture and state follow only with this frame.
    stepFrames(1);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_selected);
    EXPECT_EQ(item->getImageNormal(), kSelected);

    // A click on a selected item also reaches the callback, then takes the item back to idle with
    // the filled picture.
    item->activate();
    EXPECT_EQ(clicks, 2);
    stepFrames(1);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_idle);
    EXPECT_EQ(item->getImageNormal(), kFilled);
}

TEST_F(CooldownTest, RunRestartsAFullRefillFromAnyState)
{
    auto item = make(2);
    // The extra 0.1 s leaves room for the frame that takes the item from full to idle.
    stepSeconds(2.1f);
    ASSERT_EQ(item->getStateId(), MenuItemCooldown::state_idle);
    item->select();
    stepFrames(1);
    ASSERT_EQ(item->getStateId(), MenuItemCooldown::state_selected);

    item->run();
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_selected); // queued until the next update
    stepFrames(1);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_filling);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_TRUE(item->getFillIndicator()->isVisible());
    EXPECT_EQ(item->getImageNormal(), kNormal);
    // The frame that takes up the queued run() also spends its own 1/60 s of the new fill time.
    EXPECT_NEAR(item->getRemaining(), 2.f - 1.f / 60, 1e-4f);

    // Half way through, run() starts again from empty.
    stepSeconds(1.f);
    item->run();
    stepFrames(1);
    // One frame of the 120 in two seconds is about 0.83 percent. Had the earlier fill carried on,
    // this would read about 50.
    EXPECT_NEAR(percent(*item), 100.f / 120, 0.1f);
}

TEST_F(CooldownTest, EnableOnAReadyItemChangesNothingDisableThenEnableRefills)
{
    auto item = make(1);
    stepSeconds(1.1f);
    ASSERT_EQ(item->getStateId(), MenuItemCooldown::state_idle);

    // Enabling matters only to a disabled item; an idle one must not lose its charge through it.
    item->setEnabled(true);
    stepFrames(1);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_idle);

    item->setEnabled(false);
    stepFrames(1);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_disabled);
    EXPECT_FALSE(item->isEnabled());
    item->setEnabled(true);
    stepFrames(1);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_filling);
    EXPECT_FALSE(item->isEnabled()); // enabled only when full again
    stepSeconds(1.1f);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_idle);
    EXPECT_TRUE(item->isEnabled());
}

TEST_F(CooldownTest, ZeroOrBrokenDurationIsFullAtOnce)
{
    // None of these can serve as a divisor for a percentage: zero and NaN could yield a non-finite
    // value, and a negative duration a negative share.
    for (float duration : {0.f, -1.f, NAN}) {
        auto item = make(duration);
        stepFrames(1);
        const float shown = percent(*item);
        EXPECT_TRUE(std::isfinite(shown)) << duration;
        EXPECT_FLOAT_EQ(shown, 100.f) << duration;
        stepFrames(1);
        EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_idle) << duration;
        // The scene would otherwise keep this item alive and updating during the next round.
        item->removeFromParent();
    }
}

TEST_F(CooldownTest, FillIndicatorGrowsFromTheBottomOverTheNormalPicture)
{
    auto item = make(3);
    engine::ProgressTimer* indicator = item->getFillIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->getParent(), item.get());
    EXPECT_EQ(indicator->getLocalZOrder(), 1);
    EXPECT_EQ(indicator->getType(), engine::ProgressTimer::Type::Bar);
    // A change rate of (0, 1) lets only the height vary, and the midpoint at y = 0 pins the bottom
    // edge, so the bar grows upwards.
    EXPECT_EQ(indicator->getBarChangeRate(), engine::Vec2(0, 1));
    EXPECT_EQ(indicator->getMidpoint(), engine::Vec2(0.5f, 0));
    EXPECT_EQ(indicator->getSprite()->getOpacity(), 100);
    EXPECT_EQ(indicator->getPosition(), item->getNormalImage()->getPosition());

    EXPECT_EQ(indicator->getContentSize(), engine::Size(300, 32));
    item->setImageNormalOnFill(kDisabled);
    // Fetched again, since changing the picture may put a new indicator in place of the old one.
    indicator = item->getFillIndicator();
    ASSERT_TRUE(indicator);
    EXPECT_EQ(indicator->getContentSize(), engine::Size(48, 48));
    // A leftover indicator from before the change would make this 4.
    EXPECT_EQ(item->getChildrenCount(), 3u); // the normal and disabled pictures and one indicator
}

TEST_F(CooldownTest, NodeFileGivesPicturesAsWrittenAndExpandsTheFillNames)
{
    // Has to be set before the load, because macros are expanded while the file is being read.
    xmlLoader::macros::set("fill_picture", kFill);
    auto item = xmlLoader::load_node<MenuItemCooldown>("ini/cooldown.xml");
    ASSERT_TRUE(item);
    scene->addChild(item.get());
    ASSERT_TRUE(item->getFillIndicator());
    EXPECT_FLOAT_EQ(item->getDuration(), 2.f);
    EXPECT_EQ(item->getImageNormal(), kNormal);
    EXPECT_EQ(item->getImageDisabled(), kDisabled);
    stepSeconds(2.1f);
    EXPECT_EQ(item->getStateId(), MenuItemCooldown::state_idle);
    EXPECT_EQ(item->getImageNormal(), kFilled);
}

} // namespace
