/*
 * Drives kxMenuItem by calling selected, unselected and activate directly, and checks the
 * pictures, labels, listeners, callbacks and sounds that follow. Items are made from picture paths
 * or loaded from node files, and most are added to the fixture's scene so that their animations
 * and delays advance when a test steps the clock. The layout tests calculate with the real picture
 * sizes, so replacing a demo picture changes the numbers they expect. The loader tests set the
 * same properties by name, through xmlLoader.
 */
#include "framework/kxMenuItem.h"

#include "engine/nodes/Sprite.h"
#include "framework/kxObjectFactory.h"
#include "tests/framework/test_MenuItemFixture.h"

#include <gtest/gtest.h>

#include <vector>

using engine::IntrusivePtr;
using engine::Node;

namespace {

constexpr const char* kButton = "images/demo/button.png";          // 200 x 64
constexpr const char* kButtonSelected = "images/demo/button_selected.png";
constexpr const char* kPanel = "images/demo/panel.png";            // 48 x 48

class MenuItemTest : public sw_test::MenuItemsTest {
protected:
    // Takes the item by value and hands it back, so a create call can be wrapped in place. The
    // test then holds a reference besides the scene's.
    IntrusivePtr<kxMenuItem> onStage(IntrusivePtr<kxMenuItem> item)
    {
        scene->addChild(item.get());
        return item;
    }
    IntrusivePtr<kxMenuItem> loadItem(const char* file)
    {
        auto item = xmlLoader::load_node<kxMenuItem>(file);
        // A fatal assertion cannot be used in a function that returns a value. A failed load is
        // recorded here and comes back empty, so callers check the result before they use it.
        EXPECT_TRUE(item) << file;
        if (item)
            scene->addChild(item.get());
        return item;
    }
};

TEST_F(MenuItemTest, FactoryBuildsTheTypesByTheirNames)
{
    // Several names may lead to one C++ type: text and bmlabel both build a Text, and the cooldown
    // item can be used as a kxMenuItem.
    EXPECT_TRUE(kxObjectFactory::shared().build<kxMenuItem>("menuitem"));
    EXPECT_TRUE(kxObjectFactory::shared().build<Text>("text"));
    EXPECT_TRUE(kxObjectFactory::shared().build<Text>("bmlabel"));
    EXPECT_TRUE(kxObjectFactory::shared().build<kxMenuItem>("menuitemcooldown"));
}

TEST_F(MenuItemTest, PressScalesThePicturesDownAndReleaseBack)
{
    auto item = onStage(kxMenuItem::create(kButton, kButtonSelected, {}));
    Node* normal = item->getNormalImage();
    Node* selected = item->getSelectedImage();
    ASSERT_TRUE(normal && selected);

    item->selected();
    // The press scales both pictures, not just the one on show, and marks the action with a tag by
    // which it can be found again.
    EXPECT_TRUE(normal->getActionByTag(kxMenuItem::kScaleActionTag));
    EXPECT_TRUE(selected->getActionByTag(kxMenuItem::kScaleActionTag));
    // At 0.15 s the scale must lie strictly between 1 and 0.8, which shows a gradual change and
    // not a jump. After 0.35 s in total it has arrived.
    stepSeconds(0.15f);
    EXPECT_GT(normal->getScaleX(), 0.8f);
    EXPECT_LT(normal->getScaleX(), 1.0f);
    stepSeconds(0.2f);
    EXPECT_FLOAT_EQ(normal->getScaleX(), 0.8f);
    EXPECT_FLOAT_EQ(selected->getScaleY(), 0.8f);

    // Released half way down: the press stops and the way back starts from there.
    item->selected();
    item->unselected();
    // One action, not two. If the press were still running, both would write the scale in every
    // frame and the result would depend on their order.
    EXPECT_EQ(normal->getNumberOfRunningActions(), 1u);
    stepSeconds(0.25f);
    EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(selected->getScaleX(), 1.0f);
}

TEST_F(MenuItemTest, WithoutScaleEffectPressOnlyTellsTheListeners)
{
    auto item = onStage(kxMenuItem::create(kButton, kButtonSelected, {}));
    item->setScaleEffect(false);
    std::vector<std::string> told;
    item->listenersSelected.add(1, [&] { told.push_back("selected"); });
    item->listenersUnselected.add(1, [&] { told.push_back("unselected"); });
    int onSelected = 0;
    item->setCallbackOnSelected([&](engine::Ref* sender) {
        EXPECT_EQ(sender, item.get());
        ++onSelected;
    });

    item->selected();
    item->unselected();
    // Waits longer than the scaling takes in the test above, so an animation started by mistake
    // would be seen here.
    stepSeconds(0.4f);
    EXPECT_EQ(item->getNormalImage()->getNumberOfRunningActions(), 0u);
    EXPECT_FLOAT_EQ(item->getNormalImage()->getScaleX(), 1.0f);
    EXPECT_EQ(onSelected, 1); // on press only
    EXPECT_EQ(told, (std::vector<std::string>{"selected", "unselected"}));
}

// An event in the node file takes the place of the built-in scaling, but listeners and the item's
// own callbacks still run. One press therefore sets the tag to 1 and the rotation to 5 while the
// pictures stay at full size.
TEST_F(MenuItemTest, NodeFileEventsReplaceTheAnimationButNotTheCallbacks)
{
    auto item = loadItem("ini/item_events.xml");
    ASSERT_TRUE(item);
    int pressListeners = 0;
    item->listenersSelected.add(1, [&] { ++pressListeners; });

    item->selected();
    stepSeconds(0.4f);
    EXPECT_EQ(item->getTag(), 1);                      // the file's "selected"
    EXPECT_FLOAT_EQ(item->getRotation(), 5.f);         // "onselected" ran
    EXPECT_EQ(pressListeners, 1);
    EXPECT_FLOAT_EQ(item->getNormalImage()->getScaleX(), 1.0f);

    item->unselected();
    EXPECT_EQ(item->getTag(), 2);
    EXPECT_FLOAT_EQ(item->getNormalImage()->getScaleX(), 1.0f);
}

TEST_F(MenuItemTest, ActivationRunsSoundCallbackAndActivatedEvent)
{
    // The loader's "callback" row and the item's activation meet in on_click.
    auto item = loadItem("ini/item_events.xml");
    ASSERT_TRUE(item);
    int activatedListeners = 0;
    item->listenersActivated.add(1, [&] { ++activatedListeners; });

    // One activation has four effects, each visible in a different place: the callback sets the
    // opacity, the activated event hides the item, the listener counts, and the sound is started.
    item->activate();
    EXPECT_EQ(item->getOpacity(), 100);   // the callback "runevent:clicked"
    EXPECT_FALSE(item->isVisible());      // "activated"
    EXPECT_EQ(activatedListeners, 1);
    EXPECT_EQ(effectsStarted("audio/sound/button.mp3"), 1u); // the default "##sound_button##"
}

TEST_F(MenuItemTest, SoundIsPlayedOnlyWhenNamed)
{
    auto item = onStage(kxMenuItem::create(kButton, {}));
    // The getter returns the macro reference as it stands. It is resolved when the sound is
    // played, as the expected file name in the activation test shows.
    EXPECT_EQ(item->getSound(), "##sound_button##");
    item->setSound("");
    item->activate();
    EXPECT_EQ(effectsStarted(), 0u);
}

// The delay applies to the callback alone. With 0.5 set, nothing has been called after 0.4 s and
// one call has come after 0.6 s; another full second proves that the delay does not repeat.
TEST_F(MenuItemTest, DelayedCallbackRunsOnceAfterTheDelay)
{
    std::vector<engine::Ref*> senders;
    auto item = onStage(kxMenuItem::create(kButton, [&](engine::Ref* sender) { senders.push_back(sender); }));
    item->setSound("");
    int activated = 0;
    item->listenersActivated.add(1, [&] { ++activated; });
    item->setDelayOnActivate(0.5f);

    item->activate();
    EXPECT_TRUE(senders.empty());
    EXPECT_EQ(activated, 1); // told at the click, not at the callback
    stepSeconds(0.4f);
    EXPECT_TRUE(senders.empty());
    stepSeconds(0.2f);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], item.get());
    stepSeconds(1.f);
    EXPECT_EQ(senders.size(), 1u);

    // Without a delay the callback runs at once.
    item->setDelayOnActivate(0);
    item->activate();
    // The second call is there without any step of the clock, so a delay of 0 does not even wait
    // for the next frame.
    EXPECT_EQ(senders.size(), 2u);
}

TEST_F(MenuItemTest, DelayedCallbackDiesWithTheItem)
{
    int calls = 0;
    auto item = onStage(kxMenuItem::create(kButton, [&](engine::Ref*) { ++calls; }));
    item->setDelayOnActivate(0.5f);
    item->activate();
    item->removeFromParent();
    // Drops the test's own reference after the scene has let go of the item. The pending delay
    // must not keep the item alive or fire later; the second stepped below is twice the delay.
    item = nullptr;
    stepSeconds(1.f);
    EXPECT_EQ(calls, 0);
}

TEST_F(MenuItemTest, DisabledItemIgnoresActivation)
{
    int calls = 0;
    // The third path is the picture for the disabled state. Disabling swaps the visible picture,
    // and activation then does nothing at all, not even the sound.
    auto item = onStage(kxMenuItem::create(kButton, {}, kPanel, [&](engine::Ref*) { ++calls; }));
    item->setEnabled(false);
    item->activate();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(effectsStarted(), 0u);
    EXPECT_TRUE(item->getDisabledImage()->isVisible());
    EXPECT_FALSE(item->getNormalImage()->isVisible());
}

TEST_F(MenuItemTest, PicturesAreCentredNamedAndReusedWithTheirLabels)
{
    auto item = onStage(kxMenuItem::create(kButton, kButtonSelected, kPanel, {}, "Play", {}));
    item->setPosition(engine::Vec2(400, 300));
    Node* normal = item->getNormalImage();
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->getName(), "normal");
    EXPECT_EQ(item->getSelectedImage()->getName(), "selected");
    EXPECT_EQ(item->getDisabledImage()->getName(), "disabled");
    for (Node* picture : {normal, item->getSelectedImage(), item->getDisabledImage()}) {
        // The centre of the 200 x 64 button. The smaller disabled picture is placed there too, so
        // the picture does not move when the state changes.
        EXPECT_EQ(picture->getPosition(), engine::Vec2(100, 32));
        EXPECT_EQ(picture->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    }
    // The rectangle is in the parent's coordinates and centred on the position: 400 - 100 = 300
    // and 300 - 32 = 268.
    EXPECT_EQ(item->rect(), engine::Rect(300, 268, 200, 64));

    Text* label = item->getLabelNormal();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getParent(), normal);
    EXPECT_EQ(label->getName(), "text");
    EXPECT_EQ(label->getString(), "Play");
    EXPECT_EQ(label->getPosition(), engine::Vec2(100, 32));

    // A new picture goes into the same sprite, which keeps its label.
    item->setImageNormal(kPanel);
    // Pointers are compared, not contents: code that kept the picture or label from before the
    // change may go on using it.
    EXPECT_EQ(item->getNormalImage(), normal);
    EXPECT_EQ(item->getLabelNormal(), label);
    EXPECT_EQ(label->getParent(), normal);
    // The label is centred again for the new 48 x 48 picture, at 48 / 2 = 24. The item takes the
    // new size as well, so its rectangle now starts at 400 - 24 = 376 and 300 - 24 = 276.
    EXPECT_EQ(label->getPosition(), engine::Vec2(24, 24));
    EXPECT_EQ(item->getContentSize(), engine::Size(48, 48));
    EXPECT_EQ(item->rect(), engine::Rect(376, 276, 48, 48));
}

TEST_F(MenuItemTest, LabelsFitThePictureAndHideWithoutText)
{
    auto item = onStage(kxMenuItem::create(kButton, kButtonSelected, {}));
    EXPECT_FALSE(item->getLabelNormal());

    item->setText("A much longer caption than fits");
    Text* label = item->getLabelNormal();
    ASSERT_TRUE(label);
    ASSERT_TRUE(item->getLabelSelected());
    // The content size leaves out the label's own scale, so the size on screen has to be
    // multiplied out.
    engine::Size shown(label->getContentSize().width * label->getScaleX(),
                       label->getContentSize().height * label->getScaleY());
    EXPECT_LE(shown.width, 140.f + 0.01f);
    EXPECT_LE(shown.height, 51.2f + 0.01f);
    // The limits are 0.7 of the button's width (140 of 200) and 0.8 of its height (51.2 of 64).
    // One side must touch its limit, or the caption was made smaller than it had to be.
    EXPECT_TRUE(std::abs(shown.width - 140.f) < 0.01f || std::abs(shown.height - 51.2f) < 0.01f);
    EXPECT_TRUE(label->isVisible());

    // An empty text hides the labels but does not remove them, so the pointer taken above is still
    // valid.
    item->setText("");
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(item->getLabelSelected()->isVisible());
}

TEST_F(MenuItemTest, LoaderRowsReachTheItemWhateverTheirOrder)
{
    auto item = loadItem("ini/item_text_first.xml");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->getText(), "Play"); // the key "play", localised
    // A label needs a picture to sit in. A text that is read before the pictures must therefore be
    // remembered and applied once they arrive.
    ASSERT_TRUE(item->getLabelNormal());
    ASSERT_TRUE(item->getLabelDisabled());
    EXPECT_EQ(item->getLabelNormal()->getString(), "Play");
    EXPECT_EQ(item->getSound(), "");
    EXPECT_FALSE(item->isScaleEffect());
    EXPECT_FALSE(item->isEnabled());
}

TEST_F(MenuItemTest, EnabledIsHandledForMenuItemsOnly)
{
    auto sprite = engine::Sprite::create();
    auto item = kxMenuItem::create();
    // setProperty takes the id, not the name. Its result tells whether the row was handled, which
    // is not the same as having an effect: enabled is refused for a sprite, while sound and
    // fontttf are accepted for it and change nothing.
    const int enabled = xmlLoader::strToPropertyType("enabled");
    EXPECT_FALSE(xmlLoader::setProperty(sprite.get(), enabled, "no"));
    EXPECT_TRUE(xmlLoader::setProperty(item.get(), enabled, "no"));
    EXPECT_FALSE(item->isEnabled());
    // Rows of menu items and text labels on another kind: handled, no effect.
    EXPECT_TRUE(xmlLoader::setProperty(sprite.get(), xmlLoader::strToPropertyType("sound"), "x"));
    EXPECT_TRUE(xmlLoader::setProperty(sprite.get(), xmlLoader::strToPropertyType("fontttf"), "x"));
}

TEST_F(MenuItemTest, MissingPictureIsLoggedAndLeftEmpty)
{
    // A missing picture does not make create fail. The item exists without it, and later calls
    // such as setText have to cope with the empty place.
    auto item = onStage(kxMenuItem::create("images/none.png", {}));
    EXPECT_FALSE(item->getNormalImage());
    EXPECT_TRUE(logs.contains("Sprite with resource [images/none.png] not created."));
    item->setText("Play"); // no picture, no label, no crash
    EXPECT_FALSE(item->getLabelNormal());
}

} // namespace
