/*
 * Drives menus through a headless engine with simulated touches and mouse moves, and checks what
 * gets selected, hovered and activated. The fixture starts an empty scene for each test, and
 * helpers put menus and picture items into it at world points. Item callbacks append a name to one
 * shared list, so a test reads both which items fired and in what order. A press made through send
 * must start with Began, because the later phases act on the finger that Began created; tap runs a
 * whole touch by itself.
 */
#include "engine/input/Touch.h"
#include "engine/nodes/Menu.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <gtest/gtest.h>

#include <optional>

using namespace engine;

namespace {

// Each test gets a new fixture object, so the finger and the list of activations start out empty.
// The base SetUp has to run before the scene is started.
class MenuTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        scene = runEmptyScene();
    }

    // A 32x16 item centred on a world point, counting its activations.
    IntrusivePtr<MenuItemImage> addItem(Menu* menu, Vec2 world, const std::string& name, int z = 0)
    {
        // The callback captures the name by value because it runs long after this call has
        // returned. It also captures the fixture, whose list collects the names.
        auto item = MenuItemImage::create(dataPath("nodes/pic.png"), dataPath("nodes/nine.png"),
                                          dataPath("nodes/atlas.png"),
                                          [this, name](Ref*) { activated.push_back(name); });
        item->setName(name);
        // The world point is turned into the menu's own space, so the menu must already hang in
        // its final place in the scene. Moving the menu afterwards would move the item off the
        // given point.
        item->setPosition(menu->convertToNodeSpace(world));
        menu->addChild(item.get(), z);
        return item;
    }

    // The menu joins its parent at once, which lets addItem convert world points through the whole
    // chain of ancestors.
    IntrusivePtr<Menu> addMenu(Node* parent, int z = 0)
    {
        auto menu = Menu::create();
        parent->addChild(menu.get(), z);
        return menu;
    }

    // Every phase carries its point, so a test reads as the finger's path.
    void send(EventTouch::Code code, Vec2 at)
    {
        // Building the finger already delivers the Began phase, hence the return without a send. A
        // second Began replaces the finger of the touch before it.
        if (code == EventTouch::Code::Began) {
            finger.emplace(at);
            return;
        }
        // The touch is moved first so that the event carries the new point. This needs a finger
        // from an earlier Began; without one the optional is empty and must not be dereferenced.
        finger->touch()->moveTo(at);
        finger->send(code);
    }
    // The qualified name is needed, since a plain tap here would find this method itself. The
    // fixture's finger stays as it was.
    static void tap(Vec2 at) { sw_test::tap(at); }

    Scene* scene = nullptr;
    // Empty until the first Began, and still filled after Ended or Cancelled.
    std::optional<sw_test::Finger> finger;
    // Names in order of activation. Tests that tap several times clear it in between, or count on
    // the earlier entries still being there.
    std::vector<std::string> activated;
};

} // namespace

TEST_F(MenuTest, PressSelectsAndReleaseInsideActivates)
{
    auto menu = addMenu(scene);
    auto item = addItem(menu.get(), Vec2(200, 200), "play");
    EXPECT_EQ(item->getContentSize(), Size(32, 16));
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_FALSE(item->getSelectedImage()->isVisible());
    EXPECT_FALSE(item->getDisabledImage()->isVisible());

    // The point is 10 right of and 5 above the centre, inside the half extents of 16 and 8. The
    // press only selects; the callback waits for the release.
    send(EventTouch::Code::Began, Vec2(210, 205));
    EXPECT_TRUE(item->isSelected());
    EXPECT_EQ(menu->getSelectedItem(), item.get());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
    EXPECT_TRUE(item->getSelectedImage()->isVisible());
    EXPECT_TRUE(activated.empty());

    send(EventTouch::Code::Ended, Vec2(210, 205));
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(item->getNormalImage()->isVisible());
    EXPECT_EQ(activated, (std::vector<std::string>{"play"}));
    EXPECT_EQ(menu->getState(), Menu::State::Waiting);
}

TEST_F(MenuTest, MovingOffUnselectsAndReleaseOutsideDoesNothing)
{
    auto menu = addMenu(scene);
    auto item = addItem(menu.get(), Vec2(200, 200), "play");

    send(EventTouch::Code::Began, Vec2(200, 200));
    // 60 to the right is well past the half width of 16, so the selection goes while the finger is
    // still down.
    send(EventTouch::Code::Moved, Vec2(260, 200));
    EXPECT_FALSE(item->isSelected());
    send(EventTouch::Code::Ended, Vec2(260, 200));
    EXPECT_TRUE(activated.empty());

    // Off and back on again: selected again, and the release counts.
    send(EventTouch::Code::Began, Vec2(200, 200));
    send(EventTouch::Code::Moved, Vec2(260, 200));
    send(EventTouch::Code::Moved, Vec2(205, 195));
    EXPECT_TRUE(item->isSelected());
    send(EventTouch::Code::Ended, Vec2(205, 195));
    EXPECT_EQ(activated, (std::vector<std::string>{"play"}));

    // A cancelled touch unselects without activating.
    send(EventTouch::Code::Began, Vec2(200, 200));
    send(EventTouch::Code::Cancelled, Vec2(200, 200));
    EXPECT_FALSE(item->isSelected());
    // The single entry is the "play" of the second touch; the cancelled one added nothing.
    EXPECT_EQ(activated.size(), 1u);
}

TEST_F(MenuTest, SlidingOntoAnotherItemSwitchesTheSelection)
{
    auto menu = addMenu(scene);
    auto left = addItem(menu.get(), Vec2(200, 200), "left");
    // The items span 184 to 216 and 224 to 256 across, so they do not overlap and the end point
    // lies on the right one alone. The release fires the item under the finger, not the one first
    // pressed.
    auto right = addItem(menu.get(), Vec2(240, 200), "right");
    send(EventTouch::Code::Began, Vec2(200, 200));
    send(EventTouch::Code::Moved, Vec2(240, 200));
    EXPECT_FALSE(left->isSelected());
    EXPECT_TRUE(right->isSelected());
    send(EventTouch::Code::Ended, Vec2(240, 200));
    EXPECT_EQ(activated, (std::vector<std::string>{"right"}));
}

TEST_F(MenuTest, DisabledItemsIgnoreTouchesAndShowTheirPicture)
{
    auto menu = addMenu(scene);
    auto item = addItem(menu.get(), Vec2(200, 200), "shop");
    item->setEnabled(false);
    EXPECT_TRUE(item->getDisabledImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());

    tap(Vec2(200, 200));
    EXPECT_FALSE(item->isSelected());
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(menu->getState(), Menu::State::Waiting);

    // Disabled while pressed: the release does not fire it.
    item->setEnabled(true);
    send(EventTouch::Code::Began, Vec2(200, 200));
    // The item was enabled when the press selected it, so this checks that being enabled matters
    // at the release too.
    item->setEnabled(false);
    send(EventTouch::Code::Ended, Vec2(200, 200));
    EXPECT_TRUE(activated.empty());
}

TEST_F(MenuTest, FrontItemWinsWhereItemsOverlap)
{
    auto menu = addMenu(scene);
    addItem(menu.get(), Vec2(200, 200), "back", 0);
    addItem(menu.get(), Vec2(210, 200), "front", 1);
    // At x 205 the point is inside both items, which span 184 to 216 and 194 to 226. The higher z
    // decides.
    tap(Vec2(205, 200));
    EXPECT_EQ(activated, (std::vector<std::string>{"front"}));

    // Items are hit in their own space, so scaling and rotation count.
    activated.clear();
    auto wide = addItem(menu.get(), Vec2(600, 600), "wide", 2);
    // At scale 4 the item is 128x64, and a quarter turn makes it 64 wide and 128 tall. It then
    // reaches 64 up but only 32 sideways, so of two taps 60 away from the centre just the upper
    // one hits.
    wide->setScale(4);
    wide->setRotation(90);
    tap(Vec2(600, 660)); // 64 above the centre: inside once turned upright
    tap(Vec2(660, 600)); // 60 to the right: outside its 32 height once turned
    EXPECT_EQ(activated, (std::vector<std::string>{"wide"}));
}

TEST_F(MenuTest, FrontMenuSwallowsTheTouch)
{
    auto back = addMenu(scene, 0);
    auto front = addMenu(scene, 1);
    addItem(back.get(), Vec2(300, 300), "back");
    addItem(front.get(), Vec2(300, 300), "front");

    tap(Vec2(300, 300));
    EXPECT_EQ(activated, (std::vector<std::string>{"front"}));

    // A touch that misses the front menu's items passes on to the menu behind.
    activated.clear();
    // This item has no counterpart in the front menu, so nothing there claims the touch.
    addItem(back.get(), Vec2(500, 300), "back-only");
    tap(Vec2(500, 300));
    EXPECT_EQ(activated, (std::vector<std::string>{"back-only"}));
}

// A tap meant for a button that just went away, or that shows but does not
// work, must not land on what lies beneath it (a tower place, the map).
TEST_F(MenuTest, HiddenOrDisabledButtonsPassNoTapBeneath)
{
    auto back = addMenu(scene, 0);
    addItem(back.get(), Vec2(300, 300), "back");
    // The front menu sits under a plain node of its own, so that the last case can hide an
    // ancestor without calling the menu.
    auto holder = Node::create();
    scene->addChild(holder.get(), 1);
    auto front = addMenu(holder.get());
    // This reference keeps the item alive while one of the cases has it out of the menu, so the
    // same item can be put back.
    IntrusivePtr<MenuItemImage> item = addItem(front.get(), Vec2(300, 300), "front");

    struct Case {
        const char* what;
        // Called with true to take the button out of action and with false to undo it, so that
        // every case starts from a working button.
        std::function<void(bool)> hide;
        // What a tap at once reaches, and one after the moment has passed.
        std::vector<std::string> atOnce, later;
    };
    const std::vector<std::string> none, below{"back"};
    const Case cases[] = {
        {"menu hidden", [&](bool h) { front->setVisible(!h); }, none, below},
        {"item hidden", [&](bool h) { item->setVisible(!h); }, none, below},
        {"item taken out",
         [&](bool h) {
             if (h)
                 front->removeChild(item.get());
             else
                 front->addChild(item.get());
         },
         none, below},
        {"item disabled", [&](bool h) { item->setEnabled(!h); }, none, none},
        {"menu disabled", [&](bool h) { front->setEnabled(!h); }, none, none},
        // Nothing tells the menu of an ancestor hiding; once hidden it passes taps on.
        {"ancestor hidden", [&](bool h) { holder->setVisible(!h); }, below, below},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        activated.clear();
        c.hide(true);
        tap(Vec2(300, 300));
        EXPECT_EQ(activated, c.atOnce);
        // One frame more than the shield lasts, so the second tap comes after it has run out.
        // Disabled buttons and menus are still there and go on blocking.
        stepFrames(static_cast<int>(Menu::kShieldFrames) + 1);
        activated.clear();
        tap(Vec2(300, 300));
        EXPECT_EQ(activated, c.later);
        // After the undo the front button must take taps again at once, with no shield left over
        // from the hiding.
        c.hide(false);
        activated.clear();
        tap(Vec2(300, 300));
        EXPECT_EQ(activated, (std::vector<std::string>{"front"}));
    }
    // Beside the place a button left, taps go on at once.
    item->setVisible(false);
    activated.clear();
    addItem(back.get(), Vec2(400, 300), "beside");
    // 100 to the right of the hidden button, far outside its half width of 16: the shield covers
    // the button's place and not the whole menu.
    tap(Vec2(400, 300));
    EXPECT_EQ(activated, (std::vector<std::string>{"beside"}));
}

TEST_F(MenuTest, ItemRemovedWhilePressedOrInItsCallbackIsSafe)
{
    auto menu = addMenu(scene);
    auto item = addItem(menu.get(), Vec2(200, 200), "gone");
    send(EventTouch::Code::Began, Vec2(200, 200));
    // Removal has to clear the selection, or the release below would still find an item to fire.
    // The test's own reference keeps the item valid for the checks.
    menu->removeChild(item.get());
    EXPECT_FALSE(item->isSelected());
    send(EventTouch::Code::Ended, Vec2(200, 200));
    EXPECT_TRUE(activated.empty());

    // The callback takes its own item and menu off the stage.
    auto self = MenuItemImage::create(dataPath("nodes/pic.png"), "", "", [&](Ref* sender) {
        activated.push_back("self");
        static_cast<Node*>(sender)->removeFromParent();
        // The local pointer keeps the menu alive after it leaves the scene, so its children can
        // still be counted at the end.
        menu->removeFromParent();
    });
    self->setPosition(menu->convertToNodeSpace(Vec2(400, 400)));
    menu->addChild(self.get());
    // Drops the test's reference, so the item no longer has this pointer to keep it alive when its
    // callback removes it from the menu.
    self = nullptr;
    tap(Vec2(400, 400));
    EXPECT_EQ(activated, (std::vector<std::string>{"self"}));
    EXPECT_EQ(menu->getChildrenCount(), 0u);
}

TEST_F(MenuTest, LabelItemsZoomWhilePressed)
{
    auto menu = addMenu(scene);
    auto label = Label::createWithBMFont(dataPath("nodes/font.fnt"), "AB");
    auto item = MenuItemLabel::create(label.get(), [&](Ref*) { activated.push_back("label"); });
    menu->addChild(item.get());
    // The item takes its size from the label; no size is set on it here.
    EXPECT_EQ(item->getContentSize(), Size(18, 16));
    item->setPosition(menu->convertToNodeSpace(Vec2(100, 100)));
    send(EventTouch::Code::Began, Vec2(100, 100));
    EXPECT_FLOAT_EQ(item->getScale(), MenuItemLabel::kSelectedZoom);
    send(EventTouch::Code::Ended, Vec2(100, 100));
    EXPECT_FLOAT_EQ(item->getScale(), 1);
    EXPECT_EQ(activated, (std::vector<std::string>{"label"}));

    item->setEnabled(false);
    // A label item has no separate picture for the disabled state, so the label itself is tinted
    // and gets its white back when enabled.
    EXPECT_EQ(label->getColor(), item->getDisabledColor());
    item->setEnabled(true);
    EXPECT_EQ(label->getColor(), Color3B::white());
}

TEST_F(MenuTest, MissingPicturesLeaveAWorkingItem)
{
    auto menu = addMenu(scene);
    auto item = MenuItemImage::create("images/none.png", "", "", [&](Ref*) { activated.push_back("x"); });
    EXPECT_TRUE(logs.contains("images/none.png"));
    ASSERT_TRUE(item);
    menu->addChild(item.get());
    // With no picture to give a size, the item is given one by hand. It then covers 80 to 120 both
    // ways around its position, and the tap lands in the middle.
    item->setContentSize(Size(40, 40));
    item->setPosition(menu->convertToNodeSpace(Vec2(100, 100)));
    tap(Vec2(100, 100));
    EXPECT_EQ(activated, (std::vector<std::string>{"x"}));
}

TEST_F(MenuTest, AlignsItemsInAColumnAndARow)
{
    auto menu = addMenu(scene);
    auto a = addItem(menu.get(), Vec2(), "a");
    auto b = addItem(menu.get(), Vec2(), "b");
    // Two heights of 16 and a gap of 4 make 36, so the column starts at 18 and the first centre is
    // at 18 - 8 = 10. The row is 32 + 8 + 32 = 72 wide and starts at -36, which puts its first
    // centre at -20.
    menu->alignItemsVertically(4);
    EXPECT_EQ(a->getPosition(), Vec2(0, 10));
    EXPECT_EQ(b->getPosition(), Vec2(0, -10));
    menu->alignItemsHorizontally(8);
    EXPECT_EQ(a->getPosition(), Vec2(-20, 0));
    EXPECT_EQ(b->getPosition(), Vec2(20, 0));
}

// The pointer lifts the enabled item under it, and the item comes back to its
// own size when the pointer leaves, the item is disabled or the menu hides.
TEST_F(MenuTest, ThePointerHoversTheEnabledItemUnderIt)
{
    auto menu = addMenu(scene);
    auto play = addItem(menu.get(), Vec2(200, 200), "play");
    auto quit = addItem(menu.get(), Vec2(300, 200), "quit");
    // A scale other than 1 shows that hovering multiplies the item's own scale and that leaving
    // restores it, instead of setting fixed values.
    quit->setScale(0.5f);
    // Sends the mouse event straight to the dispatcher, so the menu has reacted by the time the
    // next check runs.
    auto move = [](Vec2 at) {
        engine::EventMouse event(engine::EventMouse::Code::Move, at);
        engine::Director::shared().getEventDispatcher().dispatchMouseEvent(event);
    };
    move(Vec2(200, 200));
    EXPECT_EQ(menu->getHoveredItem(), play.get());
    EXPECT_FLOAT_EQ(play->getScaleX(), MenuItem::kHoverScale);
    move(Vec2(300, 200));
    EXPECT_EQ(menu->getHoveredItem(), quit.get());
    EXPECT_FLOAT_EQ(play->getScaleX(), 1.f) << "left";
    EXPECT_FLOAT_EQ(quit->getScaleY(), 0.5f * MenuItem::kHoverScale) << "its own scale, lifted";
    move(Vec2(600, 600));
    EXPECT_EQ(menu->getHoveredItem(), nullptr);
    EXPECT_FLOAT_EQ(quit->getScaleX(), 0.5f);

    quit->setEnabled(false);
    move(Vec2(300, 200));
    EXPECT_EQ(menu->getHoveredItem(), nullptr) << "a disabled item is not hovered";
    move(Vec2(200, 200));
    // Hidden while "play" is hovered: the lift must be undone by the hiding itself, with no
    // further mouse move.
    menu->setVisible(false);
    EXPECT_FALSE(play->isHovered());
    EXPECT_FLOAT_EQ(play->getScaleX(), 1.f);
    move(Vec2(200, 200));
    EXPECT_EQ(menu->getHoveredItem(), nullptr) << "a hidden menu hovers nothing";
}
