/*
 * Runs the host's node demo without a window and uses it as a player would. Both tests build the
 * scene, run it on the Director, step some frames and pick out a status label by its starting
 * text; a tap is then judged by the text that label takes. The second test also sends the back key
 * and expects the Director to be asked to end.
 */
#include "engine/input/Touch.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Menu.h"
#include "engine/scene/Director.h"
#include "host/demos/NodeDemo.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <gtest/gtest.h>

using namespace engine;

using NodeDemo = sw_test::HeadlessTest;

// The demo is what people look at to judge the renderer; it must find all its art.
TEST_F(NodeDemo, BuildsFromTheBundledArtAndAnswersTaps)
{
    auto scene = host::makeNodeDemoScene();
    ASSERT_TRUE(scene);
    // Read before the scene runs, so the lines are those logged up to the end of building. Each
    // becomes its own failure, which lists all of them at once.
    for (const std::string& line : logs.lines())
        ADD_FAILURE() << "unexpected log line: " << line;
    Director::shared().runWithScene(scene.get());
    stepFrames(30);

    // The "Play" button sits at (190, 400): the status label follows the tap.
    Menu* menu = nullptr;
    Label* status = nullptr;
    for (const auto& child : scene->getChildren()) {
        if (auto* m = dynamic_cast<Menu*>(child.get()))
            menu = m;
        // The text is compared too, because being a Label does not single out the status line.
        if (auto* l = dynamic_cast<Label*>(child.get()); l && l->getString() == "tap a button")
            status = l;
    }
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(status, nullptr);
    sw_test::tap(Vec2(190, 400));
    EXPECT_EQ(status->getString(), "pressed: Play");
}

TEST_F(NodeDemo, WidgetsAnswerAndBackLeavesTheApp)
{
    auto scene = host::makeNodeDemoScene();
    ASSERT_TRUE(scene);
    Director::shared().runWithScene(scene.get());
    stepFrames(2);
    Label* status = nullptr;
    for (const auto& child : scene->getChildren())
        if (auto* l = dynamic_cast<Label*>(child.get()); l && l->getString() == "widgets")
            status = l;
    ASSERT_NE(status, nullptr);

    sw_test::tap(Vec2(1070, 430), 2); // the "Press" button
    EXPECT_EQ(status->getString(), "button pressed");

    EXPECT_FALSE(Director::shared().isEndRequested());
    auto& events = Director::shared().getEventDispatcher();
    events.dispatchKeyboardEvent(KeyCode::Back, true);
    events.dispatchKeyboardEvent(KeyCode::Back, false);
    EXPECT_TRUE(Director::shared().isEndRequested());
}
