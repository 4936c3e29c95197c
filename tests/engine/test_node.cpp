/*
 * Checks the scene tree: draw order, coordinate conversion, entering and leaving the stage,
 * timers, lookup, and the rules for adding and removing nodes. Small Node subclasses write to a
 * log or flag that lives outside them, so a test can compare the order of calls or see a deletion.
 * Several tests change the tree from inside a callback, while the node concerned is still being
 * entered, left or updated. A removed node leaves its parent at once but is released at the end of
 * the frame, so tests call stepFrames before they check for that.
 */
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;
using sw_test::HeadlessTest;

namespace {
// Records the order in which nodes are drawn.
class DrawRecorder : public Node {
public:
    // The node borrows the log, so a test declares the log before its nodes and it outlives them.
    static IntrusivePtr<DrawRecorder> make(std::vector<std::string>* log, std::string name)
    {
        auto n = make_intrusive<DrawRecorder>();
        n->setName(name);
        n->m_log = log;
        return n;
    }
    void draw(Renderer&, const AffineTransform&) override { m_log->push_back(getName()); }
    std::vector<std::string>* m_log = nullptr;
};

class LifecycleRecorder : public Node {
public:
    static IntrusivePtr<LifecycleRecorder> make(std::vector<std::string>* log, std::string name)
    {
        auto n = make_intrusive<LifecycleRecorder>();
        n->setName(name);
        n->m_log = log;
        return n;
    }
    // Logs before the base call, because Node::onEnter goes on to the children; logging after it
    // would put the child's line first.
    void onEnter() override
    {
        m_log->push_back("enter " + getName());
        Node::onEnter();
    }
    // The same order on the way out: Node::onExit runs the exit callback and then the children's
    // exits, which gives "exit parent", "callback parent", "exit child".
    void onExit() override
    {
        m_log->push_back("exit " + getName());
        Node::onExit();
    }
    std::vector<std::string>* m_log = nullptr;
};
} // namespace

class NodeTree : public HeadlessTest {};

TEST_F(NodeTree, DrawOrderIsZOrderThenArrival)
{
    std::vector<std::string> drawn;
    auto root = DrawRecorder::make(&drawn, "root");
    root->addChild(DrawRecorder::make(&drawn, "a0").get(), 0);
    root->addChild(DrawRecorder::make(&drawn, "b-1").get(), -1);
    root->addChild(DrawRecorder::make(&drawn, "c0").get(), 0);
    root->addChild(DrawRecorder::make(&drawn, "d2").get(), 2);
    root->addChild(DrawRecorder::make(&drawn, "e-1").get(), -1);
    // Children with a negative z are drawn before the root itself and the others after it. Equal z
    // keeps the order of arrival, so b-1 comes before e-1.
    root->visit(Director::shared().getRenderer(), AffineTransform::identity(), false);
    EXPECT_EQ(drawn, (std::vector<std::string>{"b-1", "e-1", "root", "a0", "c0", "d2"}));

    // Reordering to an equal z moves the child behind its new peers.
    drawn.clear();
    root->getChildByName("a0")->setLocalZOrder(0);
    root->visit(Director::shared().getRenderer(), AffineTransform::identity(), false);
    EXPECT_EQ(drawn, (std::vector<std::string>{"b-1", "e-1", "root", "c0", "a0", "d2"}));
}

TEST_F(NodeTree, WorldConversionUnderRotatedAndScaledParents)
{
    auto parent = Node::create();
    parent->setPosition(100, 50);
    parent->setRotation(90); // clockwise: local +x points down on screen
    parent->setScale(2);
    auto child = Node::create();
    child->setPosition(10, 0);
    parent->addChild(child.get());

    struct Case {
        Vec2 local;
        Vec2 world;
    };
    const Case cases[] = {
        {{0, 0}, {100, 30}}, // child origin: parent's (10,0) doubled and turned to point down
        {{5, 0}, {100, 20}}, // +x of the child goes down
        {{0, 5}, {110, 30}}, // +y goes right
    };
    // A clockwise quarter turn takes (x, y) to (y, -x). Local (0, 5) is (10, 5) in the parent,
    // doubled (20, 10), turned (10, -20), and moved by (100, 50) to (110, 30). The way back is
    // checked with the same pair.
    for (const Case& c : cases) {
        Vec2 w = child->convertToWorldSpace(c.local);
        EXPECT_TRUE(w.fuzzyEquals(c.world, 1e-3f)) << w.x << "," << w.y;
        EXPECT_TRUE(child->convertToNodeSpace(c.world).fuzzyEquals(c.local, 1e-3f));
    }

    // A mirrored parent flips x; the anchor shifts the origin.
    auto mirrored = Node::create();
    mirrored->setContentSize(Size(40, 20));
    mirrored->setAnchorPoint(Vec2(0.5f, 0.5f));
    mirrored->setPosition(200, 200);
    mirrored->setScaleX(-1);
    // The local origin is (-20, -10) from the anchor. The flip makes that (20, -10), which added
    // to (200, 200) gives (220, 190). The AR variant measures from the anchor, so zero lands on
    // the position itself.
    EXPECT_TRUE(mirrored->convertToWorldSpace(Vec2(0, 0)).fuzzyEquals(Vec2(220, 190)));
    EXPECT_TRUE(mirrored->convertToWorldSpaceAR(Vec2(0, 0)).fuzzyEquals(Vec2(200, 200)));
    // The box keeps a positive width under the negative scale, and its origin is the lowest
    // corner: 200 - 20 = 180.
    Rect box = mirrored->getBoundingBox();
    EXPECT_TRUE(box.origin.fuzzyEquals(Vec2(180, 190)));
    EXPECT_FLOAT_EQ(box.size.width, 40);
}

TEST_F(NodeTree, EnterAndExitOrderOfASubtree)
{
    std::vector<std::string> log;
    Scene* scene = runEmptyScene();
    auto parent = LifecycleRecorder::make(&log, "parent");
    auto child = LifecycleRecorder::make(&log, "child");
    parent->addChild(child.get());
    parent->setOnExitCallback([&] { log.push_back("callback parent"); });
    EXPECT_TRUE(log.empty()); // not on stage yet

    scene->addChild(parent.get());
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());
    parent->removeFromParent();
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(log, (std::vector<std::string>{"enter parent", "enter child", "exit parent", "callback parent",
                                             "exit child"}));
    EXPECT_EQ(parent->getParent(), nullptr);
}

TEST_F(NodeTree, OpacityAndColourCascadeOnlyWhenEnabled)
{
    auto parent = Node::create();
    auto child = Node::create();
    parent->addChild(child.get());
    parent->setOpacity(128);
    parent->setColor(Color3B(255, 0, 128));
    child->setOpacity(128);
    // Cascading is still off, so the child shows its own opacity whatever the parent has.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    parent->setCascadeOpacityEnabled(true);
    parent->setCascadeColorEnabled(true);
    // The two opacities multiply: 128 * 128 / 255 is about 64.25, shown as 64. The child has no
    // colour set, so the parent's comes through unchanged.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getDisplayedColor(), Color3B(255, 0, 128));
}

// Touch handling in menus, widgets and hit tests all asks this one question.
TEST_F(NodeTree, VisibleInTreeNeedsEveryAncestorVisible)
{
    auto root = Node::create();
    auto middle = Node::create();
    auto leaf = Node::create();
    root->addChild(middle.get());
    middle->addChild(leaf.get());
    EXPECT_TRUE(leaf->isVisibleInTree());
    root->setVisible(false);
    EXPECT_FALSE(leaf->isVisibleInTree()) << "hidden two floors up";
    // isVisible reports the node's own flag alone, which hiding the root leaves as it was.
    EXPECT_TRUE(leaf->isVisible());
    root->setVisible(true);
    leaf->setVisible(false);
    EXPECT_FALSE(leaf->isVisibleInTree()) << "hidden itself";
    EXPECT_TRUE(middle->isVisibleInTree()) << "a hidden child hides nothing above it";
}

TEST_F(NodeTree, LookupAndRemovalByNameAndTag)
{
    auto root = Node::create();
    auto a = Node::create();
    root->addChild(a.get(), 0, "a");
    auto b = Node::create();
    root->addChild(b.get(), 0, 7);
    EXPECT_EQ(root->getChildByName("a"), a.get());
    EXPECT_EQ(root->getChildByTag(7), b.get());
    // b was added with a tag and no name, and an empty name must not find it.
    EXPECT_EQ(root->getChildByName(""), nullptr);
    root->removeChildByTag(7);
    root->removeChildByName("a");
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // The tree's reference goes at the end of the frame.
    stepFrames(1);
    // The one left is the test's own pointer.
    EXPECT_EQ(a->referenceCount(), 1u);
}

TEST_F(NodeTree, ActionsAndTimersPauseOffStageAndStopOnCleanup)
{
    Scene* scene = runEmptyScene();
    auto node = Node::create();
    int ticks = 0;
    // An interval of 0 ticks once a frame, so three frames on stage make three ticks.
    node->schedule([&](float) { ++ticks; }, 0, "tick");
    stepFrames(3);
    EXPECT_EQ(ticks, 0); // off stage: paused
    scene->addChild(node.get());
    stepFrames(3);
    EXPECT_EQ(ticks, 3);
    // Without clean-up the timer is paused but kept: ticks stays at 3 while the timer still counts
    // as scheduled. The removal with clean-up further down deletes it.
    node->removeFromParentAndCleanup(false);
    stepFrames(3);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(node->isScheduled("tick"));
    scene->addChild(node.get());
    node->removeFromParent(); // with clean-up
    EXPECT_FALSE(node->isScheduled("tick"));
}

// Callbacks that change the tree while a node enters or leaves the stage.
TEST_F(NodeTree, OnExitCallbackThatRemovesItsOwnNode)
{
    Scene* scene = runEmptyScene();
    auto node = Node::create();
    int exits = 0;
    // n is a raw pointer because an IntrusivePtr to the node, held in the node's own callback,
    // would keep it alive for good.
    node->setOnExitCallback([&exits, n = node.get()] {
        ++exits;
        // This enters the removal a second time while the first is under way. It must neither run
        // the callback again nor take the child out twice.
        n->removeFromParent();
    });
    scene->addChild(node.get());
    node->removeFromParent();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_FALSE(node->isRunning());
}

TEST_F(NodeTree, OnEnterCallbackThatClearsItself)
{
    Scene* scene = runEmptyScene();
    auto node = Node::create();
    std::string seen;
    // A one-shot callback: the captured text must survive its own replacement.
    node->setOnEnterCallback([&seen, n = node.get(), text = std::string(64, 'x')] {
        // This replaces the function that is running, and text is read after it. The callable
        // therefore has to stay alive until it returns, not just until it is replaced.
        n->setOnEnterCallback(nullptr);
        seen = text;
    });
    scene->addChild(node.get());
    // 64 characters are more than std::string usually stores inline, so the text is on the heap
    // and reading it after a free would show up.
    EXPECT_EQ(seen, std::string(64, 'x'));
}

TEST_F(NodeTree, OnEnterCallbackThatRemovesItsOwnNodeLeavesItOffStage)
{
    Scene* scene = runEmptyScene();
    auto node = Node::create();
    auto child = Node::create();
    node->addChild(child.get());
    node->setOnEnterCallback([n = node.get()] { n->removeFromParent(); });
    int ticks = 0;
    node->schedule([&](float) { ++ticks; }, 0, "tick");
    // The callback takes the node out before this call returns. Whatever entering still has to do
    // must then leave the node and its child off stage.
    scene->addChild(node.get());
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_FALSE(node->isRunning());
    EXPECT_FALSE(child->isRunning());
    // The timer was waiting for the stage; these frames show that it was not resumed after the
    // removal.
    stepFrames(2);
    EXPECT_EQ(ticks, 0);
}

TEST_F(NodeTree, SiblingAddedWhileASubtreeEntersAlsoEnters)
{
    Scene* scene = runEmptyScene();
    auto parent = Node::create();
    auto first = Node::create();
    auto added = Node::create();
    parent->addChild(first.get());
    // The first child's callback adds a sibling before the parent counts as running.
    first->setOnEnterCallback([p = parent.get(), a = added.get()] { p->addChild(a); });
    // The new sibling could be missed twice: its parent is not running yet when it is added, and
    // the walk over the children has already started. It must still enter, and the parent must end
    // up with both children.
    scene->addChild(parent.get());
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(added->isRunning());
    EXPECT_EQ(parent->getChildrenCount(), 2u);
}

TEST_F(NodeTree, SceneReplacedAfterTheLastOneWasPopped)
{
    runEmptyScene();
    Director& director = Director::shared();
    director.popScene(); // empties the stack and asks to end
    EXPECT_TRUE(director.isEndRequested());
    auto next = Scene::create();
    // There is no scene left to replace, so the new one becomes the only entry of the stack, and
    // one frame later it is running.
    director.replaceScene(next.get());
    stepFrames(1);
    EXPECT_EQ(director.getRunningScene(), next.get());
    EXPECT_EQ(director.getSceneCount(), 1u);
    EXPECT_TRUE(next->isRunning());
}

namespace {
// Removes itself in update() and then keeps using its members.
class SelfRemover : public Node {
public:
    void update(float) override
    {
        // The tree's reference is given up here, yet the lines below write to members. They rely
        // on the release waiting for the end of the frame.
        removeFromParent();
        ++m_updates;
        setPositionX(static_cast<float>(m_updates));
    }
    int m_updates = 0;
};
} // namespace

TEST_F(NodeTree, UpdateThatRemovesItsOwnNodeFinishesSafely)
{
    Scene* scene = runEmptyScene();
    auto node = make_intrusive<SelfRemover>();
    // Scheduled before the node has a parent, so updates begin once it is on stage.
    node->scheduleUpdate();
    scene->addChild(node.get());
    node = nullptr; // the scene holds the only reference
    // The address sanitizer build catches a use after free in update().
    stepFrames(2);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(NodeTree, AddingANodeThatHasAParentIsRefusedWithALogLine)
{
    auto first = Node::create();
    first->setName("first");
    auto second = Node::create();
    second->setName("second");
    auto child = Node::create();
    child->setName("child");
    first->addChild(child.get());
    // A refusal and not a move: the child stays with first, and second stays empty.
    second->addChild(child.get());
    EXPECT_EQ(child->getParent(), first.get());
    EXPECT_EQ(second->getChildrenCount(), 0u);
    EXPECT_TRUE(logs.contains("cannot add [child] to [second]: it already has a parent [first]"));
}

TEST_F(NodeTree, AddingANodeIntoItsOwnSubtreeIsRefusedWithALogLine)
{
    auto root = Node::create();
    root->setName("root");
    auto middle = Node::create();
    middle->setName("middle");
    auto leaf = Node::create();
    leaf->setName("leaf");
    root->addChild(middle.get());
    middle->addChild(leaf.get());
    struct Case {
        Node* parent;
        Node* child;
        const char* line;
    };
    // Each case would close a loop in the tree: a node under itself, under its grandchild and
    // under its child. Leaf already has a parent, yet the ancestor message is expected, so that
    // check has to come before the one for a parent.
    const Case cases[] = {
        {leaf.get(), leaf.get(), "cannot add [leaf] to [leaf]: it is that node or one of its ancestors"},
        {leaf.get(), root.get(), "cannot add [root] to [leaf]: it is that node or one of its ancestors"},
        {middle.get(), root.get(), "cannot add [root] to [middle]: it is that node or one of its ancestors"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a line from the case before cannot satisfy the check.
        logs.clear();
        c.parent->addChild(c.child);
        EXPECT_TRUE(logs.contains(c.line)) << c.line;
    }
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(leaf->getChildrenCount(), 0u);
    EXPECT_EQ(middle->getChildrenCount(), 1u);
}

namespace {
// Sets a flag outside the object on destruction, so the test can ask about the node without
// touching freed memory. The flag has to outlive the node.
class DeathWatch : public Node {
public:
    explicit DeathWatch(bool* gone) : m_gone(gone) {}
    ~DeathWatch() override { *m_gone = true; }

private:
    bool* m_gone;
};
} // namespace

TEST_F(NodeTree, ARemovedNodeLeavesAtOnceAndIsReleasedAtTheEndOfTheFrame)
{
    Scene* scene = runEmptyScene();
    bool gone = false;
    auto node = make_intrusive<DeathWatch>(&gone);
    scene->addChild(node.get());
    Node* raw = node.get();
    node = nullptr; // the scene holds the only reference
    raw->removeFromParent();
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    EXPECT_FALSE(gone);
    // raw may still be read because the release has not happened yet. After the next frame it
    // dangles, and only the flag is used.
    EXPECT_EQ(raw->getParent(), nullptr);
    stepFrames(1);
    EXPECT_TRUE(gone);
}

TEST_F(NodeTree, TheTransformFollowsEveryChangeAfterItWasFirstUsed)
{
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing.
        void (*change)(Node&);
    };
    const Case cases[] = {
        {"position", [](Node& n) { n.setPosition(30, -4); }},
        {"anchor", [](Node& n) { n.setAnchorPoint(Vec2(0.25f, 1)); }},
        {"size", [](Node& n) { n.setContentSize(Size(80, 10)); }},
        {"scale", [](Node& n) { n.setScale(2, 0.5f); }},
        {"rotation", [](Node& n) { n.setRotation(30); }},
        {"skew x", [](Node& n) { n.setSkewX(10); }},
        {"skew y", [](Node& n) { n.setSkewY(-15); }},
        {"anchor ignored", [](Node& n) { n.setIgnoreAnchorPointForPosition(true); }},
    };
    // The anchor is away from zero so that a change of size shows in the transform: half of 40x20
    // is (20, 10), while the size case puts the anchor point at (40, 5). Ignoring the anchor would
    // change nothing either if it were zero.
    auto prepare = [](Node& n) {
        n.setContentSize(Size(40, 20));
        n.setAnchorPoint(Vec2(0.5f, 0.5f));
        n.setPosition(100, 50);
    };
    for (const Case& c : cases) {
        auto used = Node::create(), fresh = Node::create();
        prepare(*used);
        prepare(*fresh);
        (void)used->getNodeToParentTransform();
        // Both nodes get the same change, but used has already been asked for its transform and
        // fresh has not. A setter that left an earlier result standing would make the two differ.
        c.change(*used);
        c.change(*fresh);
        EXPECT_TRUE(used->getNodeToParentTransform().fuzzyEquals(fresh->getNodeToParentTransform())) << c.what;
    }
}
