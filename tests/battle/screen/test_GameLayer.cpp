// The game layer's touch handling, its map camera, pop-ups and the hand-over
// between two layers on a restart.
#include "tests/battle/screen/ScreenFixture.h"

#include "engine/input/Event.h"
#include "engine/input/EventDispatcher.h"
#include "battle/screen/Scroller.h"
#include "engine/nodes/Label.h"

#include <functional>

namespace screen_test {
namespace {

// Each gesture runs in a fresh battle and must leave four things as they were: no tower on the
// open place, 100 silver, the selection, and the build menu open or hidden.
TEST_F(ScreenTest, GesturesThatAreNoTapNeverActOnTheMap)
{
    struct Case {
        const char* name;
        // Also the expected end state: the menu must be hidden afterwards exactly when it was not
        // opened beforehand.
        bool menuOpenBefore;
        std::function<void(ScreenTest&)> gesture;
    };
    const Case cases[] = {
        {"a drag that starts on a place", false,
         [](ScreenTest& t) {
             sw_test::Finger finger(t.screenOf(kOpenPlace));
             finger.moveBy({0, 40});
             finger.moveBy({0, 40});
             finger.up();
         }},
        {"a second finger on the place", false,
         [](ScreenTest& t) {
             sw_test::Finger first(t.screenOf(kOpenPlace), 1);
             sw_test::Finger second(t.screenOf(kOpenPlace) + Vec2(10, 0), 2);
             first.up();
             second.up();
         }},
        {"from the chosen tower's confirm onto the map", true,
         [](ScreenTest& t) {
             // Choosing the tower first brings the confirm button into play. The finger then goes
             // down on it but comes up over the map, so neither a purchase nor a map tap may
             // follow.
             t.tapItem(t.layer->getMenuCreateTower()->getTowerItem("s_arrow"));
             sw_test::Finger finger(centreOf(t.layer->getMenuCreateTower()->getConfirm()));
             finger.moveTo(t.screenOf(kLockedPlace));
             finger.up();
         }},
        {"from the build menu onto another place, with the menu closing meanwhile", true,
         [](ScreenTest& t) {
             sw_test::Finger finger(centreOf(t.layer->getMenuCreateTower()->getTowerItem("s_arrow")));
             // Disabling the menu under a held finger leaves the release with no button to go to;
             // it must not fall through to the place below it.
             t.layer->getMenuCreateTower()->getMenu()->setEnabled(false);
             finger.moveTo(t.screenOf(kLockedPlace));
             finger.up();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.menuOpenBefore) {
            tapMap(kOpenPlace);
            settle();
        }
        // Read after the menu has opened, so the cases with a menu compare against whatever the
        // opening tap selected.
        TowerPlace* selectedBefore = layer->getSelectedTowerPlaces();
        c.gesture(*this);
        stepFrames(1);
        EXPECT_EQ(towerAt(kOpenPlace), nullptr);
        EXPECT_EQ(money(kScoreSilver), 100);
        EXPECT_EQ(layer->getSelectedTowerPlaces(), selectedBefore) << "the selection did not change";
        EXPECT_EQ(layer->getMenuCreateTower()->isHidden(), !c.menuOpenBefore);
        TearDown();
    }
    // The last round ended in TearDown, and gtest runs TearDown once more after the body, so the
    // fixture has to stand again here.
    SetUp();
}

// The first taps of a battle are not lost to the camera flight: the map and
// the wave icon take them from the frame the first wave is announced.
TEST_F(ScreenTest, TheFirstFrameThatTakesInputTakesTheBuildTapAndTheWaveCall)
{
    for (const bool callWave : {false, true}) {
        SCOPED_TRACE(callWave ? "wave call" : "build tap");
        // Both rounds need a layer whose first wave is not yet announced, so each replaces the
        // fixture's layer and loads the level anew.
        layer->removeFromParent();
        layer = GameLayer::create();
        scene->addChild(layer.get());
        layer->getGameBoard().loadLevel(100, GameMode::normal);
        int frames = 0;
        // An enabled interface menu marks the moment input opens. The cap of 120 ends the wait for
        // a layer that never opens, which the assertion after the loop then reports.
        while (!layer->getInterfaceMenu()->isEnabled() && frames < 120) {
            tapMap(kOpenPlace); // nothing to take a tap yet: the map is not up
            ++frames;
        }
        ASSERT_TRUE(layer->getInterfaceMenu()->isEnabled());
        ASSERT_FALSE(layer->getWaveIcons().empty());
        EXPECT_LE(frames, 2) << "input waits for nothing but the first wave's announcement";
        EXPECT_TRUE(layer->getMenuCreateTower()->isHidden());
        if (!callWave) {
            tapMap(kOpenPlace);
            EXPECT_FALSE(layer->getMenuCreateTower()->isHidden());
            const Vec2 camera = layer->getMapLayer()->getScrollPosition();
            stepSeconds(1.5f);
            EXPECT_EQ(layer->getMapLayer()->getScrollPosition(), camera) << "the touch stopped the camera flight";
            continue;
        }
        engine::Node* icon = layer->getWaveIcons().icons().front().node.get();
        stepFrames(1); // the icon shows on the next update
        tapItem(icon);
        EXPECT_TRUE(layer->getWaveIcons().empty()) << "the first wave was called";
    }
}

// A zoomed map carries the wave icon with it instead of leaving it over a tower.
TEST_F(ScreenTest, TheWaveIconMovesWithTheMapItPointsAt)
{
    ASSERT_FALSE(layer->getWaveIcons().empty());
    engine::Node* icon = layer->getWaveIcons().icons().front().node.get();
    Scroller* map = layer->getMapLayer();
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    // Zooming in gives the map room to travel, so the scroll limits do not swallow the shifts of
    // 40 below.
    map->zoom(2.f, {visible.width / 2, visible.height / 2});
    map->apply();
    stepFrames(1);
    const Vec2 before = centreOf(icon);
    // One axis at a time, each measured from where the icon stood just before. A shift of (-40, 0)
    // must move the icon by -40 across and 0 up, within 1.
    for (const Vec2 by : {Vec2{-40, 0}, Vec2{0, -40}}) {
        const Vec2 from = centreOf(icon);
        map->setScrollPosition(map->getScrollPosition() + by);
        map->apply();
        stepFrames(1);
        EXPECT_NEAR((centreOf(icon) - from).x, by.x, 1.f) << "started at " << before.x << "x" << before.y;
        EXPECT_NEAR((centreOf(icon) - from).y, by.y, 1.f) << "started at " << before.x << "x" << before.y;
    }
}

// A restart clears the old layer, then builds the next while the old one may still be held.
TEST_F(ScreenTest, AClearedLayerTornDownAfterTheNextLoadsLeavesTheNextAlone)
{
    layer->clear();
    IntrusivePtr<GameLayer> next = GameLayer::create();
    scene->addChild(next.get());
    next->getGameBoard().loadLevel(100, GameMode::normal);
    ASSERT_EQ(GameLayer::getInstance(), next.get());

    // These two lines drop the scene's and the test's hold on the old layer only after the next
    // has become the instance and the wave handler. The old one's end may clear neither.
    layer->removeFromParent();
    layer.reset();
    EXPECT_EQ(GameLayer::getInstance(), next.get());
    EXPECT_EQ(WaveGenerator::shared().getHandler(), &next->getGameBoard());

    // The survivor still plays.
    layer = next;
    stepSeconds(1.2f);
    EXPECT_TRUE(layer->getInterfaceMenu()->isEnabled());
    EXPECT_EQ(layer->getWaveIcons().icons().size(), 1u);
    EXPECT_NE(layer->getTowerPlaceInLocation(kOpenPlace), nullptr);
    tapMap(kOpenPlace);
    EXPECT_FALSE(layer->getMenuCreateTower()->isHidden());
}

TEST_F(ScreenTest, MoneyPopUpsShowEachNonZeroAmountWhereTheMoneyWent)
{
    // Searches afresh on each call, because pop-ups remove themselves; the raw pointers it returns
    // are good only until frames are stepped again.
    auto gears = [this] {
        std::vector<engine::Node*> found;
        for (const auto& child : layer->getMapLayer()->getChildren())
            if (child->getName() == "gear")
                found.push_back(child.get());
        return found;
    };
    ASSERT_NE(buildArrow(), nullptr);
    std::vector<engine::Node*> shown = gears();
    ASSERT_EQ(shown.size(), 1u) << "silver only: no gold was spent";
    auto* value = dynamic_cast<engine::Label*>(shown[0]->getChildByName("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getString(), "-50");
    EXPECT_NEAR(shown[0]->getPosition().x, kOpenPlace.x, 1.f);
    EXPECT_GE(shown[0]->getPosition().y, kOpenPlace.y - 1.f) << "it starts at the place and rises";
    stepSeconds(2);
    EXPECT_TRUE(gears().empty()) << "a pop-up goes by itself";

    layer->createAddMoneyNode(-10, -40, kOpenPlace, true);
    EXPECT_EQ(gears().size(), 2u);
}

TEST_F(ScreenTest, TheFastModeRunsTheBattleFasterWithoutLongerSteps)
{
    ASSERT_EQ(layer->getWaveIcons().icons().size(), 1u);
    // The wave icon's elapsed time serves as the battle's clock: the difference across one stepped
    // frame is the battle time that frame was worth.
    auto battleTimeOfOneFrame = [this](float frame) {
        const float before = layer->getWaveIcons().icons()[0].elapsed;
        stepFrames(1, frame);
        return layer->getWaveIcons().icons()[0].elapsed - before;
    };
    layer->menuFastModeEnabled(true);
    EXPECT_FLOAT_EQ(engine::Director::shared().getTimeScale(), 2.5f);
    EXPECT_NEAR(battleTimeOfOneFrame(1.f / 60), 2.5f / 60, 1e-4f) << "a quick frame runs 2.5 times its length";
    // The cut comes before the scaling: 0.1 becomes 1/30, then 2.5/30, about 0.083. Cutting after
    // scaling would leave 1/30, about 0.033.
    EXPECT_NEAR(battleTimeOfOneFrame(0.1f), 2.5f / 30, 1e-4f) << "a slow frame is cut to a thirtieth, scaled";
    layer->menuFastModeEnabled(false);
    EXPECT_FLOAT_EQ(engine::Director::shared().getTimeScale(), 1.f);
    EXPECT_NEAR(battleTimeOfOneFrame(0.1f), 1.f / 30, 1e-4f);
}

TEST(Scroller, KeepsTheMapOverTheWholeScreen)
{
    auto scroller = Scroller::create();
    scroller->setVisibleSize({1366, 768});
    scroller->setMapSize({1024, 768});
    scroller->setMaxScale(1.5f);
    scroller->setBorderBottom(-72);
    struct Case {
        float requested;
        float scale;
    };
    // The lower limit comes from the width, 1366 / 1024 or about 1.33, as the height already fits
    // at 1. So 0.1 is raised to that, 1.4 passes and 3 is cut to the maximum of 1.5.
    for (const Case& c : {Case{0.1f, 1366.f / 1024}, Case{1.4f, 1.4f}, Case{3.f, 1.5f}})
        EXPECT_FLOAT_EQ(scroller->allowedScale(c.requested), c.scale) << c.requested;

    scroller->zoom(1.5f, {0, 0});
    scroller->setScrollPosition({100, 100});
    EXPECT_EQ(scroller->getScrollPosition(), Vec2(0, 0)) << "no gap at the left or bottom";
    scroller->setScrollPosition({-5000, -5000});
    // At 1.5 the map is 1536 by 1152, so the far corner is 1366 - 1536 = -170 across and 768 -
    // 1152 = -384 up, which the border of -72 carries on to -456.
    EXPECT_EQ(scroller->getScrollPosition(), Vec2(1366 - 1.5f * 1024, 768 - 1.5f * 768 - 72));

    // Zooming keeps the point under the fingers still.
    scroller->setScrollPosition({-100, -100});
    // From (-100, -100) at 1.5 the focus lies over map point (333.3, 266.7). At 1.4 that asks for
    // a position near (-66.7, -73.3), just inside the limit of -67.6 across, so clamping does not
    // disturb the check.
    const Vec2 focus(400, 300);
    const Vec2 mapPoint = (focus - scroller->getScrollPosition()) / scroller->getZoom();
    scroller->zoom(1.4f, focus);
    EXPECT_LT((scroller->getScrollPosition() + mapPoint * scroller->getZoom()).distance(focus), 0.01f);
}

} // namespace
} // namespace screen_test

namespace screen_test {
namespace {

// The stump takes two taps: the first changes nothing visible, the second pays 15 silver, removes
// it and adds one to the stored counter. A third tap on the bare spot pays nothing.
TEST_F(ScreenTest, AnInteractiveDecorationPaysOnceTappedEnoughAndGoes)
{
    ASSERT_EQ(layer->getDecorations("stump").size(), 1u);
    EXPECT_TRUE(layer->getDecorations("nowhere").empty()) << "a decoration without a file is left out";
    tapMap({600, 200});
    EXPECT_EQ(money(kScoreSilver), 100);
    EXPECT_EQ(layer->getDecorations("stump").size(), 1u);
    tapMap({600, 200});
    EXPECT_EQ(money(kScoreSilver), 115);
    EXPECT_TRUE(layer->getDecorations("stump").empty());
    EXPECT_EQ(UserData::shared().get<int>("questlumberjackcounter", 0), 1);
    tapMap({600, 200});
    EXPECT_EQ(money(kScoreSilver), 115);
}

} // namespace
} // namespace screen_test

namespace screen_test {
namespace {

TEST_F(ScreenTest, TheWheelZoomsTheMapAroundThePointer)
{
    Scroller* map = layer->getMapLayer();
    const float before = map->getZoom();
    const Vec2 pointer = screenOf(kOpenPlace);
    auto wheel = [&](float y) {
        engine::EventMouse event(engine::EventMouse::Code::Scroll, pointer);
        event.setScroll(0, y);
        engine::Director::shared().getEventDispatcher().dispatchMouseEvent(event);
        stepFrames(1);
    };
    wheel(1);
    EXPECT_GT(map->getZoom(), before);
    EXPECT_LT(screenOf(kOpenPlace).distance(pointer), 1.f) << "the place under the pointer stays there";
    // Twenty turns in and forty out are meant to overshoot both limits, so the zoom must stop
    // exactly on them. The lower one equals the opening scale.
    for (int i = 0; i < 20; ++i)
        wheel(1);
    EXPECT_FLOAT_EQ(map->getZoom(), 1.5f) << "no closer than the most the map allows";
    for (int i = 0; i < 40; ++i)
        wheel(-1);
    EXPECT_FLOAT_EQ(map->getZoom(), before) << "never so far that the screen shows past the map";
}

} // namespace
} // namespace screen_test
