/*
 * Tests how touches, keys and custom events reach their listeners through the director's shared
 * dispatcher. The fixture places nodes with a touch box in an empty scene; a listener adds its
 * node's name to began when it is asked about a touch, and to ended when a touch it claimed is
 * released. A listener that declines is still in began, so began can be longer than ended. The
 * touch tests compare these lists with the expected order, which covers both who is asked and who
 * claims.
 */
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
class TouchInput : public sw_test::HeadlessTest {
protected:
    // A node with a one-by-one listener that claims touches inside its box.
    IntrusivePtr<Node> addTarget(Node* parent, const std::string& name, int z, bool swallow, Rect box)
    {
        auto node = Node::create();
        node->setName(name);
        node->setContentSize(box.size);
        node->setPosition(box.origin);
        auto listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // The name goes in before the hit test, so declining is recorded too. The box is tested
        // from a zero origin because the touch is converted to node space first: a tap at (75, 75)
        // on a node at (50, 50) becomes (25, 25).
        listener->onTouchBegan = [this, n = node.get()](Touch* t, Event*) {
            began.push_back(n->getName());
            return Rect(Vec2(), n->getContentSize()).containsPoint(n->convertTouchToNodeSpace(t));
        };
        listener->onTouchEnded = [this, n = node.get()](Touch*, Event*) { ended.push_back(n->getName()); };
        Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener.get(), node.get());
        // The listener is registered while the node is still outside the tree, so it starts to
        // hear touches only through this addChild.
        parent->addChild(node.get(), z);
        return node;
    }
    static void tap(Vec2 at) { sw_test::tap(at, 0); }
    // Names in call order. A test with a second gesture clears both lists in between.
    std::vector<std::string> began, ended;
};
} // namespace

TEST_F(TouchInput, FrontmostClaimsFirstAndSwallows)
{
    Scene* scene = runEmptyScene();
    addTarget(scene, "back", 0, true, Rect(0, 0, 100, 100));
    addTarget(scene, "front", 1, true, Rect(50, 50, 100, 100));
    // The point is in both boxes: back covers 0 to 100 and front 50 to 150. Front has the higher
    // z, so it is asked first, and its swallowing claim keeps back from being asked.
    tap(Vec2(75, 75));
    EXPECT_EQ(began, (std::vector<std::string>{"front"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"front"}));

    began.clear();
    ended.clear();
    tap(Vec2(25, 25)); // outside front: it declines, back claims
    EXPECT_EQ(began, (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"back"}));
}

TEST_F(TouchInput, NonSwallowingListenerPassesTheTouchOn)
{
    Scene* scene = runEmptyScene();
    addTarget(scene, "back", 0, true, Rect(0, 0, 100, 100));
    addTarget(scene, "front", 1, false, Rect(0, 0, 100, 100));
    // Front claims here as well, but without swallowing, so back is asked too and both hear the
    // end.
    tap(Vec2(10, 10));
    EXPECT_EQ(began, (std::vector<std::string>{"front", "back"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"front", "back"}));
}

TEST_F(TouchInput, ChildrenAreInFrontOfParentsAndOffStageNodesHearNothing)
{
    Scene* scene = runEmptyScene();
    auto parent = addTarget(scene, "parent", 5, true, Rect(0, 0, 100, 100));
    addTarget(parent.get(), "child", -1, true, Rect(0, 0, 100, 100)); // drawn before its parent
    auto other = addTarget(scene, "removed", 9, true, Rect(0, 0, 100, 100));
    // No clean-up, so the listener stays with the node. With z 9 it would be asked first if being
    // off stage did not silence it.
    other->removeFromParentAndCleanup(false);
    tap(Vec2(10, 10));
    EXPECT_EQ(began, (std::vector<std::string>{"parent"}));
}

TEST_F(TouchInput, FixedPriorityListenersAroundTheSceneGraph)
{
    Scene* scene = runEmptyScene();
    // It must not swallow, or the listener with priority 1 would not be asked after it.
    addTarget(scene, "node", 0, false, Rect(0, 0, 100, 100));
    auto& d = Director::shared().getEventDispatcher();
    auto early = EventListenerTouchOneByOne::create();
    early->onTouchBegan = [&](Touch*, Event*) {
        began.push_back("fixed-1");
        return false;
    };
    auto late = EventListenerTouchOneByOne::create();
    late->onTouchBegan = [&](Touch*, Event*) {
        began.push_back("fixed+1");
        return false;
    };
    // Added in reverse, so the expected order can come only from the numbers: negative before the
    // scene graph, positive after it.
    d.addEventListenerWithFixedPriority(late.get(), 1);
    d.addEventListenerWithFixedPriority(early.get(), -1);
    tap(Vec2(10, 10));
    EXPECT_EQ(began, (std::vector<std::string>{"fixed-1", "node", "fixed+1"}));
}

TEST_F(TouchInput, KeyboardAndCustomEvents)
{
    Scene* scene = runEmptyScene();
    auto node = Node::create();
    scene->addChild(node.get());
    std::vector<std::string> heard;
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](KeyCode k, Event*) { heard.push_back(k == KeyCode::Back ? "back" : "other"); };
    auto& d = Director::shared().getEventDispatcher();
    d.addEventListenerWithSceneGraphPriority(keys.get(), node.get());
    d.addCustomEventListener("ping", [&](EventCustom* e) { heard.push_back(e->getEventName()); });
    d.dispatchKeyboardEvent(KeyCode::Back, false);
    d.dispatchCustomEvent("ping");
    // Nobody listens for this name, so heard does not grow.
    d.dispatchCustomEvent("pong");
    node->removeFromParent();
    node = nullptr; // listeners go with their node
    d.dispatchKeyboardEvent(KeyCode::Back, false);
    EXPECT_EQ(heard, (std::vector<std::string>{"back", "ping"}));
}

TEST_F(TouchInput, ClaimLeftByAListenerOffStageDoesNotCatchALaterTouch)
{
    Scene* scene = runEmptyScene();
    auto stale = addTarget(scene, "stale", 5, true, Rect(0, 0, 50, 50));
    addTarget(scene, "fresh", 0, true, Rect(0, 0, 100, 100));
    auto& d = Director::shared().getEventDispatcher();
    // One Touch object serves both gestures, which gives the second the same address as the first.
    auto touch = make_intrusive<Touch>(0, Vec2(10, 10));
    std::vector<Touch*> touches{touch.get()};
    d.dispatchTouchEvent(EventTouch::Code::Began, touches);
    // The node leaves the stage while its finger is down and misses the end.
    stale->removeFromParentAndCleanup(false);
    d.dispatchTouchEvent(EventTouch::Code::Ended, touches);
    scene->addChild(stale.get(), 5);

    // Touch objects are freed and allocated again, so the same address can start the next gesture.
    touch->moveTo(Vec2(80, 80));
    began.clear();
    ended.clear();
    d.dispatchTouchEvent(EventTouch::Code::Began, touches);
    d.dispatchTouchEvent(EventTouch::Code::Moved, touches);
    d.dispatchTouchEvent(EventTouch::Code::Ended, touches);
    // (80, 80) is outside stale's 50 by 50 box, so stale declines and fresh claims. If the old
    // claim still counted, stale would be in ended as well.
    EXPECT_EQ(began, (std::vector<std::string>{"stale", "fresh"}));
    EXPECT_EQ(ended, (std::vector<std::string>{"fresh"}));
}
