// The scroll menu: grid layout, taps versus drags, dragging within limits and
// snapping back onto the grid, stepping, locking, and loading from a node file.
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/ScrollMenu.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {
using namespace engine;

// Away from the origin, so that mixing up world and menu coordinates makes a test fail.
constexpr Vec2 kMenuPos(100, 100);
constexpr float kView = 400; // the clipping area is 400 x 400 at the menu's origin

// Puts a menu with a clipped view into a running scene and drives it with one simulated finger.
// Tests read the outcome from the menu's state and from the activation counts.
class ScrollMenuTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        scene = runEmptyScene();
        menu = ScrollMenu::create();
        ASSERT_TRUE(menu);
        menu->setPosition(kMenuPos);
        menu->setScissorRect(Rect(0, 0, kView, kView));
        menu->getScissorContainer()->setContentSize(Size(kView, kView));
        menu->setScissorEnabled(true);
        // The menu has to be on the stage for the items to glide; off it they are placed at once.
        scene->addChild(menu.get());
    }
    void TearDown() override
    {
        // A failed fatal assertion can leave a test with the finger still down. The touch is
        // cancelled while the scene and the menu still exist.
        if (finger)
            finger->cancel();
        HeadlessTest::TearDown();
    }

    // One column going down from the top of the view, cells 100 x 100.
    void addColumn(int count, Size itemSize = Size(100, 100))
    {
        // The negative height makes rows grow downward from the start position at the top of the
        // view. Item i is centred at y = 400 - 50 - 100 * i, which is what cell() computes in
        // world space.
        menu->setGrisSize(Size(100, -100));
        menu->setAlignedStartPosition(Vec2(0, kView));
        menu->setAllowScrollByX(false);
        for (int i = 0; i < count; ++i)
            addItem("item" + std::to_string(i), itemSize);
        // Comes last, because it lays out the items present at that moment with the grid and start
        // position set above.
        menu->align(1);
    }
    // Returns a plain pointer: the menu holds the item once the local reference is gone, so the
    // pointer is good only while the item stays in the menu.
    kxMenuItem* addItem(const std::string& name, Size size)
    {
        auto item = kxMenuItem::create();
        // The name is captured by value, since the callback outlives this call.
        item->setCallback([this, name](Ref*) { ++activated[name]; });
        item->setName(name);
        item->setContentSize(size);
        menu->addItem(item.get());
        return item.get();
    }
    // The centre of item i of the column, in world space.
    static Vec2 cell(int i) { return kMenuPos + Vec2(50, kView - 50 - 100.f * static_cast<float>(i)); }

    void press(Vec2 world) { finger.emplace(world); }
    // Moves in steps of at most 10 points.
    void moveBy(Vec2 delta)
    {
        // A move of 30 points takes three steps of 10, and one of zero length still sends a single
        // step. Every target is computed from the start point, so rounding errors do not add up.
        float length = delta.length();
        int steps = std::max(1, static_cast<int>(std::ceil(length / 10)));
        Vec2 start = finger->touch()->getLocation();
        for (int i = 1; i <= steps; ++i)
            finger->moveTo(start + delta * (static_cast<float>(i) / static_cast<float>(steps)));
    }
    void moveTo(Vec2 world) { finger->moveTo(world); }
    void release()
    {
        finger->up();
        // Drops the finished touch, so that TearDown() does not cancel it a second time.
        finger.reset();
    }

    Scene* scene = nullptr;
    // Keeps the menu alive even after a test removes it from the scene.
    IntrusivePtr<ScrollMenu> menu;
    // Holds a value only between press() and release().
    std::optional<sw_test::Finger> finger;
    // Activations by item name. Reading a name that never fired through operator[] gives 0.
    std::map<std::string, int> activated;
};

TEST_F(ScrollMenuTest, InitFillsTheDesignSizeWithTouchOnAndScrollingOff)
{
    // A new menu is needed, because the one from the fixture has been configured already.
    auto fresh = ScrollMenu::create();
    Size design = Director::shared().getWinSize();
    EXPECT_EQ(fresh->getContentSize(), design);
    EXPECT_EQ(fresh->getScissorContainer()->getContentSize(), design);
    EXPECT_EQ(fresh->getScissorRect(), Rect(Vec2(), design));
    EXPECT_FALSE(fresh->isScissorEnabled());
    EXPECT_TRUE(fresh->isTouchEnabled());
    EXPECT_FALSE(fresh->isScrollEnabled());
    EXPECT_EQ(fresh->getAlignedColums(), ScrollMenu::kDefaultColumns);
}

TEST_F(ScrollMenuTest, AlignPlacesItemsOnTheGridAndSizesTheContent)
{
    // align(3) with 7 items and grid (100, -100): rows of three going downward.
    menu->setGrisSize(Size(100, -100));
    std::vector<kxMenuItem*> items;
    for (int i = 0; i < 7; ++i)
        items.push_back(addItem("i" + std::to_string(i), Size(80, 80)));
    menu->align(3);
    EXPECT_EQ(menu->getAlignedColums(), 3);
    // Centres of the cells, filled row by row: item 4 is in column 1 and row 1, hence (150, -150).
    // The last column is centred at 250 and an item is 80 wide, so the content reaches 250 + 40 =
    // 290.
    const Vec2 expected[] = {Vec2(50, -50),  Vec2(150, -50),  Vec2(250, -50), Vec2(50, -150),
                             Vec2(150, -150), Vec2(250, -150), Vec2(50, -250)};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]->getPosition(), expected[i]) << "item " << i;
    // From the origin to the far edges of the last column and row.
    EXPECT_EQ(menu->getContentSize(), Size(290, 290));

    // The start position shifts the whole grid.
    menu->setAlignedStartPosition(Vec2(10, 20));
    menu->align(3);
    // Item 6 moves from (50, -250) by (10, 20).
    EXPECT_EQ(items[6]->getPosition(), Vec2(60, -230));
}

TEST_F(ScrollMenuTest, AlignWithoutAGridOrColumnsDoesNoHarm)
{
    kxMenuItem* item = addItem("a", Size(80, 80));
    item->setPosition(Vec2(7, 7));
    menu->align(2); // grid (0, 0): nothing
    EXPECT_EQ(item->getPosition(), Vec2(7, 7));
    // A call without a grid must not store the 2 columns either.
    EXPECT_EQ(menu->getAlignedColums(), ScrollMenu::kDefaultColumns);

    menu->setGrisSize(Size(100, 100));
    addItem("b", Size(80, 80));
    // Zero columns are logged and treated as one, so the second item lands in the second row, at y
    // = 100 + 50.
    menu->align(0);
    EXPECT_TRUE(logs.contains("0 columns cannot be laid out"));
    EXPECT_EQ(menu->getItem(1)->getPosition(), Vec2(50, 150)) << "laid out in one column";
}

TEST_F(ScrollMenuTest, ATapActivatesAndADragPastTwentyFivePointsScrolls)
{
    // The sideways case starts a scroll although addColumn() forbids moving along x: the threshold
    // looks at the distance, not at the allowed direction. With scrolling off, 30 points from the
    // centre is still within the item, which reaches 50 points each way, so it activates.
    struct Case {
        const char* what;
        Vec2 drag;
        bool scrollEnabled;
        bool activates;
        bool scrolls;
    } cases[] = {
        {"tap", Vec2(0, 0), true, true, false},
        {"20 points", Vec2(0, 20), true, true, false},
        {"30 points", Vec2(0, 30), true, false, true},
        {"30 points sideways", Vec2(30, 0), true, false, true},
        {"30 points, scrolling off", Vec2(0, 30), false, true, false},
    };
    addColumn(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts add up over the cases otherwise.
        activated.clear();
        menu->setScrollEnabled(c.scrollEnabled);
        press(cell(1));
        EXPECT_TRUE(menu->getItem(1)->isSelected());
        if (c.drag.length() > 0)
            moveBy(c.drag);
        // Has to be read before the release, which ends the scroll.
        EXPECT_EQ(menu->isScrolling(), c.scrolls);
        // Starting a scroll lets go of the pressed item, and that is why the release no longer
        // activates it.
        EXPECT_EQ(menu->getItem(1)->isSelected(), !c.scrolls);
        release();
        EXPECT_EQ(activated["item1"], c.activates ? 1 : 0);
        EXPECT_FALSE(menu->isScrolling());
        EXPECT_FALSE(menu->getItem(1)->isSelected());
        EXPECT_EQ(menu->getPressedItem(), nullptr);
    }
}

TEST_F(ScrollMenuTest, LeavingThePressedItemReleasesItAndComingBackPressesItAgain)
{
    addColumn(3);
    MenuItem* item = menu->getItem(0);
    press(cell(0));
    ASSERT_TRUE(item->isSelected());
    moveTo(cell(0) + Vec2(200, 0)); // beside the column, still inside the view
    EXPECT_FALSE(item->isSelected());
    moveTo(cell(1)); // another item: not pressed, it is not where the touch began
    EXPECT_FALSE(menu->getItem(1)->isSelected());
    moveTo(cell(0));
    EXPECT_TRUE(item->isSelected());
    release();
    // Leaving and coming back within one touch counts as a single press.
    EXPECT_EQ(activated["item0"], 1);
    EXPECT_EQ(activated["item1"], 0);

    // Lifted elsewhere: nothing fires.
    press(cell(0));
    moveTo(cell(1));
    release();
    EXPECT_EQ(activated["item0"], 1);
    EXPECT_EQ(activated["item1"], 0);
    EXPECT_FALSE(menu->getItem(1)->isSelected());
}

TEST_F(ScrollMenuTest, TouchesAreClaimedOnlyWhereTheMenuCanUseThem)
{
    addColumn(6); // items 4 and 5 lie below the view
    MenuItem* disabled = menu->getItem(1);
    disabled->setEnabled(false);
    menu->getItem(2)->setVisible(false);
    // With scrolling off, a touch is claimed only if it presses a usable item. With scrolling on,
    // any point inside the view will do. Item 4 is centred at world y = 50, below the lower edge
    // of the view at y = 100, so clipping rules it out.
    struct Case {
        const char* what;
        Vec2 world;
        bool scrollEnabled;
        bool claimed;
        const char* pressed; // null: none
    } cases[] = {
        {"an item", cell(0), false, true, "item0"},
        {"beside the items", cell(0) + Vec2(200, 0), false, false, nullptr},
        {"a disabled item", cell(1), false, false, nullptr},
        {"an invisible item", cell(2), false, false, nullptr},
        {"an item clipped away", cell(4), false, false, nullptr},
        {"beside the items, scrolling", cell(0) + Vec2(200, 0), true, true, nullptr},
        {"outside the view, scrolling", kMenuPos + Vec2(-10, 10), true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        menu->setScrollEnabled(c.scrollEnabled);
        Touch t(7, c.world);
        // Called directly rather than through a finger, because the returned claim is what is
        // being tested.
        EXPECT_EQ(menu->onTouchBegan(&t), c.claimed);
        MenuItem* pressed = menu->getPressedItem();
        EXPECT_EQ(pressed ? pressed->getName() : std::string("none"), c.pressed ? c.pressed : "none");
        // Clears the pressed item, so that the next case starts from a clean state.
        menu->onTouchCancelled(&t);
    }

    // Off: nothing is claimed, and a hidden menu claims nothing either.
    Touch t(7, cell(0));
    menu->setTouchEnabled(false);
    EXPECT_FALSE(menu->onTouchBegan(&t));
    // Turns touch back on, so the refusal below can only come from the hidden scene.
    menu->setEnabled(true);
    EXPECT_TRUE(menu->isEnabled());
    scene->setVisible(false);
    EXPECT_FALSE(menu->onTouchBegan(&t));
}

TEST_F(ScrollMenuTest, OffsetLimitsAndGridSnapping)
{
    // Grid height -100, vertical only, content 10 rows in a view of 4: [0, 600].
    addColumn(10);
    ASSERT_EQ(menu->getContentSize().height, 1000);
    // The fitted value is the offset clamped to the range, the snapped one the nearest multiple of
    // 100 within it. The range ends at 1000 - 400 = 600, so 640 becomes 600, while 149 snaps to
    // 100 and 150 to 200.
    struct Case {
        float y, fitted, snapped;
    } down[] = {
        {-50, 0, 0}, {0, 0, 0}, {149, 149, 100}, {150, 150, 200}, {230, 230, 200},
        {260, 260, 300}, {600, 600, 600}, {640, 600, 600}, {5000, 600, 600},
    };
    for (const Case& c : down) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(menu->fitPosition(Vec2(0, c.y)), Vec2(0, c.fitted));
        EXPECT_EQ(menu->fitPositionByGrid(Vec2(0, c.y)), Vec2(0, c.snapped));
    }

    // Grid height +100 runs the other way: [-600, 0].
    menu->setGrisSize(Size(100, 100));
    // There was no new align(), so the content is still 1000 high and only the sign of the range
    // has changed.
    Case up[] = {{50, 0, 0}, {-230, -230, -200}, {-260, -260, -300}, {-700, -600, -600}};
    for (const Case& c : up) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(menu->fitPosition(Vec2(0, c.y)), Vec2(0, c.fitted));
        EXPECT_EQ(menu->fitPositionByGrid(Vec2(0, c.y)), Vec2(0, c.snapped));
    }

    // Horizontal only, grid width 100, content 1000 wide: [-600, 0].
    menu->setAllowScrollByX(true);
    menu->setAllowScrollByY(false);
    // Set by hand instead of by a layout; the limit is again 1000 - 400 = 600.
    menu->setContentSize(Size(1000, 100));
    EXPECT_EQ(menu->fitPositionByGrid(Vec2(-349, 0)), Vec2(-300, 0));
    EXPECT_EQ(menu->fitPositionByGrid(Vec2(-351, 0)), Vec2(-400, 0));
    EXPECT_EQ(menu->fitPosition(Vec2(-900, 0)), Vec2(-600, 0));
}

TEST_F(ScrollMenuTest, DraggingMovesTheItemsWithinLimitsAndReleaseSnapsThem)
{
    addColumn(10);
    menu->setScrollEnabled(true);
    // Positions are compared with this one, since the offset is added to where the layout put the
    // items.
    const float startY = menu->getItem(0)->getPositionY();

    press(cell(1));
    moveBy(Vec2(0, 30)); // starts the scroll; this part does not move the items
    EXPECT_EQ(menu->getScrollOffset(), Vec2());
    moveBy(Vec2(5, 340)); // sideways movement is not allowed
    // Follows the finger freely during the drag; snapping waits for the release.
    EXPECT_FLOAT_EQ(menu->getScrollOffset().y, 340);
    EXPECT_EQ(menu->getScrollOffset().x, 0);
    EXPECT_FLOAT_EQ(menu->getItem(0)->getPositionY(), startY + 340);
    EXPECT_FLOAT_EQ(menu->getItem(0)->getPositionX(), 50);
    release();
    // The offset takes its snapped value at once, 340 becoming 300, while the items still have to
    // glide there.
    EXPECT_FLOAT_EQ(menu->getScrollOffset().y, 300);
    stepSeconds(0.5f); // the items glide onto the grid
    EXPECT_NEAR(menu->getItem(0)->getPositionY(), startY + 300, 0.01);
    // Item 9 lies nine rows of 100 below item 0, so this shows that the whole column moved
    // together.
    EXPECT_NEAR(menu->getItem(9)->getPositionY(), startY + 300 - 900, 0.01);
    EXPECT_EQ(activated["item1"], 0);

    // Far past the end stops at the last row.
    press(cell(1));
    // Every new touch has to pass the threshold again before it moves anything.
    moveBy(Vec2(0, 30));
    moveBy(Vec2(0, 2000));
    // 300 from the first drag plus 2000 is cut to the limit of 600.
    EXPECT_FLOAT_EQ(menu->getScrollOffset().y, 600);
    release();
    stepSeconds(0.5f);
    EXPECT_NEAR(menu->getItem(0)->getPositionY(), startY + 600, 0.01);
}

TEST_F(ScrollMenuTest, ScrollStepsByWholeCells)
{
    addColumn(10);
    const float startY = menu->getItem(0)->getPositionY();
    menu->scroll(0, -3); // grid height -100: a step of -1 moves the offset by +100
    EXPECT_FLOAT_EQ(menu->getScrollOffset().y, 300);
    // From 300, one step of +1 times the grid height of -100 leads back to 200.
    menu->scroll(0, 1);
    EXPECT_FLOAT_EQ(menu->getScrollOffset().y, 200);
    menu->scroll(0, 5); // -300 is out of range
    EXPECT_FLOAT_EQ(menu->getScrollOffset().y, 0);
    menu->scroll(4, 0); // horizontal scrolling is not allowed
    EXPECT_FLOAT_EQ(menu->getScrollOffset().x, 0);
    stepSeconds(0.5f);
    // The steps ended at offset 0, so after the glide the items are back where they began.
    EXPECT_NEAR(menu->getItem(0)->getPositionY(), startY, 0.01);

    // Items off the stage are placed at once.
    menu->removeFromParent();
    // No time is stepped afterwards, so the new position must be in place when the call returns.
    menu->scroll(0, -2);
    EXPECT_FLOAT_EQ(menu->getItem(0)->getPositionY(), startY + 200);
}

TEST_F(ScrollMenuTest, ALockedScrollMovesNothing)
{
    addColumn(10);
    menu->setScrollEnabled(true);
    // The lock still lets a drag be recognised as a scroll, which keeps the item from firing, but
    // the offset and the items stay put.
    menu->scrollLock();
    const Vec2 start = menu->getItem(0)->getPosition();
    press(cell(1));
    moveBy(Vec2(0, 30));
    moveBy(Vec2(0, 250));
    EXPECT_TRUE(menu->isScrolling());
    EXPECT_EQ(menu->getScrollOffset(), Vec2());
    release();
    stepSeconds(0.5f);
    EXPECT_EQ(menu->getItem(0)->getPosition(), start);
    EXPECT_EQ(activated["item1"], 0);

    menu->scrollUnLock();
    press(cell(1));
    moveBy(Vec2(0, 30));
    moveBy(Vec2(0, 100));
    EXPECT_FLOAT_EQ(menu->getScrollOffset().y, 100);
    release();
}

TEST_F(ScrollMenuTest, ItemsAndChildrenByNameAndRemovingAllItems)
{
    addColumn(3);
    auto frame = Node::create();
    frame->setName("frame");
    menu->addChildNotScissor(frame.get());
    auto inner = Node::create();
    inner->setName("item1"); // shadowed by the item of that name, which came first
    menu->addChild(inner.get());

    // A node added with addChild() shares the container with the items but is not counted as one.
    EXPECT_EQ(menu->getItemsCount(), 3u);
    EXPECT_EQ(menu->getItemByName("item2"), menu->getItem(2));
    EXPECT_EQ(menu->getItemByName("nope"), nullptr);
    EXPECT_EQ(menu->getItem(3), nullptr);
    // Items are looked up first, then other children, including those outside the clipping.
    EXPECT_EQ(menu->getChildByName("item1"), menu->getItem(1));
    EXPECT_EQ(menu->getChildByName("frame"), frame.get());

    // This reference keeps the item alive after its removal, so that its state can still be
    // checked.
    IntrusivePtr<kxMenuItem> pressed = menu->getItem(0);
    press(cell(0));
    menu->removeAllItems();
    EXPECT_EQ(menu->getItemsCount(), 0u);
    EXPECT_EQ(pressed->getParent(), nullptr);
    EXPECT_FALSE(pressed->isSelected());
    EXPECT_EQ(menu->getContentSize(), Size());
    // The touch is still going on, so the menu has to cope with a release whose pressed item is
    // gone.
    release();
    EXPECT_EQ(activated["item0"], 0) << "an item taken out while pressed does not fire";
    EXPECT_EQ(inner->getParent(), menu->getScissorContainer()) << "other children stay";
}

class ScrollMenuLoading : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Lets relative names such as "ini/menu.xml" resolve to the test data. It comes after the
        // base SetUp(), which prepares the environment first.
        FileUtils::shared().addSearchPath(dataPath("scrollmenu/"), true);
            }
};

TEST_F(ScrollMenuLoading, NodeFileSetsTheMenuUpAndAddsItemsAndOutsideChildren)
{
    auto menu = kxObjectFactory::shared().build<ScrollMenu>("scrollmenu");
    ASSERT_TRUE(menu);
    xmlLoader::load(menu.get(), "ini/menu.xml");

    EXPECT_EQ(menu->getAlignedColums(), 2);
    EXPECT_EQ(menu->getGrisSize(), Size(100, -100));
    EXPECT_EQ(menu->getAlignedStartPosition(), Vec2(0, 300));
    EXPECT_EQ(menu->getScissorRect(), Rect(10, 20, 200, 300));
    EXPECT_EQ(menu->getScissorContainer()->getContentSize(), Size(200, 300));
    EXPECT_TRUE(menu->isScissorEnabled());
    EXPECT_TRUE(menu->isScrollEnabled());
    EXPECT_FALSE(menu->getAllowScrollByX());
    EXPECT_TRUE(menu->getAllowScrollByY());

    ASSERT_EQ(menu->getItemsCount(), 3u);
    EXPECT_EQ(menu->getItem(0)->getName(), "first");
    EXPECT_EQ(menu->getItem(2)->getName(), "third");
    // Aligned in two columns after loading.
    EXPECT_EQ(menu->getItem(1)->getPosition(), Vec2(150, 250));
    // Two columns starting at (0, 300): item 2 opens the second row, so it is centred at y = 300 -
    // 150.
    EXPECT_EQ(menu->getItem(2)->getPosition(), Vec2(50, 150));

    Node* frame = menu->getChildByName("frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getParent(), menu.get()) << "outside the clipping";
    Node* inner = menu->getChildByName("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getParent(), menu->getScissorContainer());

    // Loading again keeps the items it already has.
    xmlLoader::load(menu.get(), "ini/menu.xml");
    // A second load must not append the same three items again.
    EXPECT_EQ(menu->getItemsCount(), 3u);
}

TEST_F(ScrollMenuLoading, ScrollMenuRowsOnOtherNodesHaveNoEffect)
{
    auto node = Node::create();
    // The rows are accepted, so each call reports success, even though a plain node has nothing to
    // apply them to.
    for (const char* name : {"cols", "gridsize", "scissorrect", "scrollenabled", "useblur"})
        EXPECT_TRUE(xmlLoader::setProperty(node.get(), xmlLoader::strToPropertyType(name), "1")) << name;
}

} // namespace
