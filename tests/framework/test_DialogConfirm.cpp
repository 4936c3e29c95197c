/*
 * Puts confirmation dialogs on a stage, presses their buttons and checks the code handed to
 * listeners, the remembered don't-ask choice and whether the dialog goes away. A press calls the
 * listeners at once; if there are none, or at least one returns true, the dialog starts closing
 * and leaves its parent at the next frame. While it closes, its menu is disabled and further
 * answers are ignored. The don't-ask choice is kept in user data under the dialog's name, which is
 * why the tests use different names.
 */
#include "framework/DialogConfirm.h"

#include "engine/input/EventDispatcher.h"
#include "engine/scene/Director.h"
#include "engine/nodes/Menu.h"
#include "framework/kxMenuItem.h"
#include "tests/framework/test_MenuItemFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::IntrusivePtr;
using engine::Node;

namespace {

constexpr const char* kDialog = "ini/dialog.xml";

class DialogConfirmTest : public sw_test::MenuItemsTest {
protected:
    // A dialog on the stage; each test names its own so the don't-ask entries do not meet.
    IntrusivePtr<DialogConfirm> show(const std::string& name, bool showDontAsk = true)
    {
        auto dialog = DialogConfirm::create(kDialog, name, showDontAsk);
        EXPECT_TRUE(dialog);
        // EXPECT_TRUE records a failure but carries on, so a null dialog still has to be kept away
        // from the scene.
        if (dialog)
            scene->addChild(dialog.get());
        return dialog;
    }
    // Gives null both when the path does not exist and when the node there is of another type.
    static kxMenuItem* button(DialogConfirm& dialog, const char* name)
    {
        return dynamic_cast<kxMenuItem*>(dialog.getChildByPath(std::string("menu/") + name));
    }
    // The assertion inside ends only this helper, not the calling test, so a missing button is
    // reported and the test goes on.
    static void press(DialogConfirm& dialog, const char* name)
    {
        kxMenuItem* item = button(dialog, name);
        ASSERT_TRUE(item) << name;
        item->activate();
    }
    // Closing takes effect at the next action step.
    bool isClosedAfterAFrame(DialogConfirm& dialog)
    {
        stepFrames(1);
        return dialog.getParent() == nullptr;
    }
};

TEST_F(DialogConfirmTest, ButtonsGiveTheirCodesAndTheSwitchIsRemembered)
{
    // Ok gives 1 and cancel gives 2; the don't-ask switch adds 4, so ok with the switch on is 1 +
    // 4 = 5 and cancel is 2 + 4 = 6.
    struct Case {
        const char* button;
        bool dontAsk;
        int code;
    };
    const Case cases[] = {
        {"ok", false, 1},
        {"cancel", false, 2},
        {"ok", true, 5},
        {"cancel", true, 6},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = "codes" + std::to_string(index++);
        auto dialog = show(name);
        ASSERT_TRUE(dialog);
        std::vector<int> codes;
        dialog->add(1, [&](int code) {
            codes.push_back(code);
            return true;
        });
        // The switch must be pressed before the answer, as its position is read when the button is
        // pressed.
        if (c.dontAsk)
            press(*dialog, "dontask");
        press(*dialog, c.button);

        EXPECT_EQ(codes, std::vector<int>{c.code}) << name;
        EXPECT_EQ(DialogConfirm::isDontAsk(name), c.dontAsk) << name;
        // The stored form is "yes" under a key made of a fixed prefix and the dialog's name;
        // without the switch nothing is stored.
        EXPECT_EQ(UserData::shared().get_str("dialog_dontask_" + name), c.dontAsk ? "yes" : "") << name;
        EXPECT_TRUE(isClosedAfterAFrame(*dialog)) << name;
    }
}

TEST_F(DialogConfirmTest, SwitchFlipsAndShowsItsPictures)
{
    auto dialog = show("flip");
    ASSERT_TRUE(dialog);
    kxMenuItem* toggle = button(*dialog, "dontask");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isVisible());
    toggle->activate();
    EXPECT_TRUE(dialog->isDontAskOn());
    EXPECT_EQ(toggle->getImageNormal(), "images/demo/ring.png");
    toggle->activate();
    EXPECT_FALSE(dialog->isDontAskOn());
    EXPECT_EQ(toggle->getImageNormal(), "images/demo/panel.png");

    // Switched off again before answering: nothing is remembered.
    press(*dialog, "ok");
    EXPECT_FALSE(DialogConfirm::isDontAsk("flip"));
}

TEST_F(DialogConfirmTest, SwitchIsHiddenWhenNotOfferedAndTheMacroIsGoneAfterLoading)
{
    auto dialog = show("hidden", false);
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(button(*dialog, "dontask")->isVisible());
    // The macro carries the switch's visibility into the XML while it loads. If it stayed set, it
    // would leak into whatever is loaded next.
    EXPECT_FALSE(xmlLoader::macros::has("dontask_visible"));
}

TEST_F(DialogConfirmTest, ListenersDecideWhetherItCloses)
{
    // Nobody listening: either button closes.
    for (const char* name : {"ok", "cancel"}) {
        auto dialog = show(std::string("alone_") + name);
        ASSERT_TRUE(dialog);
        press(*dialog, name);
        EXPECT_TRUE(isClosedAfterAFrame(*dialog)) << name;
    }

    // The only listener says no: it stays open and can be answered again.
    auto dialog = show("refused");
    ASSERT_TRUE(dialog);
    int asked = 0;
    // Captured by reference, so the same listener can refuse the first press and agree to the
    // second.
    bool answer = false;
    dialog->add(1, [&](int) {
        ++asked;
        return answer;
    });
    press(*dialog, "ok");
    EXPECT_FALSE(isClosedAfterAFrame(*dialog));

    // One yes among several answers is enough.
    dialog->add(2, [](int) { return false; });
    answer = true;
    press(*dialog, "ok");
    // One call for each of the two presses: a refused answer leaves both the listener and the
    // buttons working.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(isClosedAfterAFrame(*dialog));
}

TEST_F(DialogConfirmTest, SecondTapWhileClosingIsNotASecondAnswer)
{
    auto dialog = show("twice");
    ASSERT_TRUE(dialog);
    int answers = 0;
    dialog->add(1, [&](int) {
        ++answers;
        return true;
    });
    press(*dialog, "ok");
    press(*dialog, "ok");
    // Closing from outside normally reports a cancel, as the back key does; on a dialog that is
    // already closing it must report nothing, so the count stays at 1.
    dialog->disappearance(false);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(dynamic_cast<engine::Menu*>(dialog->getChildByName("menu"))->isEnabled());
    EXPECT_TRUE(isClosedAfterAFrame(*dialog));
}

TEST_F(DialogConfirmTest, ClosingAnotherWayCountsAsCancelled)
{
    auto dialog = show("back");
    ASSERT_TRUE(dialog);
    std::vector<int> codes;
    dialog->add(1, [&](int code) {
        codes.push_back(code);
        return false; // ignored: the dialog goes anyway
    });
    engine::Director::shared().getEventDispatcher().dispatchKeyboardEvent(engine::KeyCode::Back, false);
    // The back key reports the plain cancel code. The listener cannot keep the dialog open here,
    // unlike with a button press.
    EXPECT_EQ(codes, std::vector<int>{2});
    EXPECT_FALSE(dynamic_cast<engine::Menu*>(dialog->getChildByName("menu"))->isEnabled());
    EXPECT_TRUE(isClosedAfterAFrame(*dialog));
}

TEST_F(DialogConfirmTest, MissingFileGivesNoDialog)
{
    EXPECT_FALSE(DialogConfirm::create("ini/dialogs/none.xml", "none", false));
    EXPECT_TRUE(logs.contains("ini/dialogs/none.xml"));
    // The macro has to be removed on the failing path too, not just after a successful load.
    EXPECT_FALSE(xmlLoader::macros::has("dontask_visible"));
}

TEST_F(DialogConfirmTest, ShippedRestartDialogLoadsWithItsTextAndButtons)
{
    // Language and search paths are set before onCreate(), so that the texts are loaded from the
    // bundled files for "en".
    UserData::shared().lang_set("en");
    engine::FileUtils::shared().setSearchPaths({""}); // the bundled content alone
    Language::shared().onCreate();
    // The dialog's name doubles as the text key: the message shown is the language string
    // "use_fullscreen".
    auto dialog = DialogConfirm::create("ini/dialogs/restart_app.xml", "use_fullscreen", false);
    ASSERT_TRUE(dialog);
    scene->addChild(dialog.get());
    auto* message = dynamic_cast<Text*>(dialog->getChildByPath("message"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->getString(), Language::shared().string("use_fullscreen"));
    kxMenuItem* ok = button(*dialog, "ok");
    kxMenuItem* cancel = button(*dialog, "cancel");
    ASSERT_TRUE(ok && cancel);
    EXPECT_TRUE(ok->getNormalImage());
    EXPECT_EQ(ok->getText(), "Yes");
    EXPECT_EQ(cancel->getText(), "No");
    EXPECT_FALSE(button(*dialog, "dontask")->isVisible());

    // Everything sits inside the 1366 x 768 design area.
    for (Node* node : {static_cast<Node*>(message), static_cast<Node*>(ok), static_cast<Node*>(cancel)}) {
        // The bounding box is given in the parent's coordinates, so its two opposite corners are
        // converted through the parent, not through the node itself.
        engine::Rect box = node->getBoundingBox();
        engine::Vec2 low = node->getParent()->convertToWorldSpace(box.origin);
        engine::Vec2 high = node->getParent()->convertToWorldSpace(box.origin + engine::Vec2(box.size.width, box.size.height));
        EXPECT_GE(low.x, 0.f);
        EXPECT_GE(low.y, 0.f);
        EXPECT_LE(high.x, 1366.f);
        EXPECT_LE(high.y, 768.f);
    }

    // Starts at 0, which is no button's code, so an answer that never arrives makes the check
    // fail.
    int code = 0;
    dialog->add(1, [&](int answer) {
        code = answer;
        return true;
    });
    press(*dialog, "ok");
    EXPECT_EQ(code, 1);
}

} // namespace
