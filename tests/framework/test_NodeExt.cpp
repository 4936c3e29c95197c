/*
 * Checks node extensions and layers loaded from the XML files in the nodeext test data, by
 * watching what they do from outside. The fixture puts that data folder on the search path, books
 * a node type that counts its loaded-notifications, and routes statistic events into a list. Tests
 * then load a file, trigger something on the layer and compare the recorded event names, the
 * layer's parent or the counts. The event and push hooks and the count map are static state shared
 * between tests, so set-up installs or empties what a test needs and tear-down takes the hooks
 * away again.
 */
#include "framework/NodeExt.h"

#include "engine/actions/ActionInstant.h"
#include "engine/platform/Device.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/Events.h"
#include "framework/LayerExt.h"
#include "framework/NodeExt_.h"
#include "framework/kxObjectFactory.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using engine::IntrusivePtr;

namespace {

const std::string kData = std::string(SW_TEST_DATA) + "/nodeext";

// Counts loaded-notifications per node name.
std::map<const engine::Node*, int>& loadedCounts()
{
    // Keyed by address, so two nodes of one name stay apart. The map outlives the nodes, and a
    // later node may reuse an old address, which is why set-up empties it.
    static std::map<const engine::Node*, int> counts;
    return counts;
}

class CountedNode : public NodeExt_ {
public:
    // The name at the moment of the notification; it shows whether the element's attributes had
    // been applied by then.
    std::string nameWhenLoaded;
    void onLoaded() override
    {
        // A missing key starts at 0, so the first notification leaves 1 and a repeated one would
        // show as 2.
        ++loadedCounts()[this];
        nameWhenLoaded = getName();
        NodeExt_::onLoaded();
    }
};

class NodeExtTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().addSearchPath(kData, true);
        kxObjectFactory::shared().book<CountedNode>("test_counted");
        // The hook is static but the lambda holds this fixture, so it must not survive the test.
        EventStatisticAccumulate::Accumulate = [this](const std::string& event, const ParamCollection&, bool) {
            heard.push_back(event);
        };
        loadedCounts().clear();
    }
    // Both hooks may hold references into the finished test; they are dropped before the base
    // class shuts down.
    void TearDown() override
    {
        EventStatisticAccumulate::Accumulate = nullptr;
        LayerExt::PushLayerHook = nullptr;
        HeadlessTest::TearDown();
    }

    // Reports a failed load with the file name but still returns the empty pointer, because a
    // fatal assertion cannot be used in a function that returns a value. Callers must assert on
    // the result before using it.
    IntrusivePtr<LayerExt> loadLayer(const char* file)
    {
        auto layer = xmlLoader::load_node<LayerExt>(file);
        EXPECT_TRUE(layer) << file;
        return layer;
    }

    // Event names in the order they arrived. Loading or entering a scene may add to it, so tests
    // clear it just before the step they measure.
    std::vector<std::string> heard;
};

TEST_F(NodeExtTest, SectionsOfTheFile)
{
    auto layer = loadLayer("window.xml");
    ASSERT_TRUE(layer);

    // Two lists of one name are one list, in document order.
    heard.clear();
    // The result tells whether a list of that name exists; the unknown name at the end of this
    // test gives false.
    EXPECT_TRUE(layer->runEvent("appearance"));
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "second", "third"}));

    // The later of two actions of one name wins.
    EXPECT_TRUE(dynamic_cast<engine::Show*>(layer->getAction("show").get()));
    EXPECT_FALSE(layer->getAction("missing"));

    // Text and value attribute both give entries.
    EXPECT_EQ(layer->getParamCollection().get("speed"), "10");
    EXPECT_EQ(layer->getParamCollection().get("mode"), "hard");

    EXPECT_FALSE(layer->runEvent("missing"));
}

TEST_F(NodeExtTest, PropertyLinksReachTheDescendant)
{
    auto layer = loadLayer("window.xml");
    ASSERT_TRUE(layer);
    engine::Node* title = layer->getChildByName("title");
    ASSERT_TRUE(title);

    // The layer has a link by this name that leads to the visibility of its title child, so the
    // title is hidden and the layer is not.
    xmlLoader::setProperty(layer.get(), "caption_visible", "no");
    EXPECT_FALSE(title->isVisible());
    // A link whose target is missing, and a name that is no link, do nothing.
    xmlLoader::setProperty(layer.get(), "lost", "no");
    // False means that the name was not handled, which lets a caller tell an unknown property from
    // a link.
    EXPECT_FALSE(layer->setProperty(std::string_view("unlinked"), std::string_view("no")));
    EXPECT_TRUE(layer->isVisible());
}

// Each number in the path is the tag of a child one level further down: {1, 2} goes from the root
// to a and then to b. An empty path is the starting node itself.
TEST_F(NodeExtTest, ChildByTags)
{
    auto root = NodeExt_::create();
    auto a = engine::Node::create();
    auto b = engine::Node::create();
    root->addChild(a.get(), 0, 1);
    a->addChild(b.get(), 0, 2);
    EXPECT_EQ(root->getChildByPath(std::vector<int>{1, 2}), b.get());
    EXPECT_EQ(root->getChildByPath(std::vector<int>{}), root.get());
    EXPECT_EQ(root->getChildByPath(std::vector<int>{1, 3}), nullptr);
    // The tag after the missing one must not be looked up on a null node.
    EXPECT_EQ(root->getChildByPath(std::vector<int>{1, 3, 2}), nullptr);
}

TEST_F(NodeExtTest, AppearanceRunsOnFirstEntryOnly)
{
    engine::Scene* scene = runEmptyScene();
    auto layer = loadLayer("window.xml");
    ASSERT_TRUE(layer);
    heard.clear();
    // Loading alone does not run the appearance list; it stays pending until the layer enters a
    // scene.
    EXPECT_TRUE(layer->isAppearancePending());

    scene->addChild(layer.get());
    EXPECT_EQ(heard.size(), 3u);
    EXPECT_FALSE(layer->isAppearancePending());

    // The local pointer keeps the layer alive while it has no parent. Coming back must not run the
    // list again, so the count stays at three.
    layer->removeFromParentAndCleanup(false);
    scene->addChild(layer.get());
    EXPECT_EQ(heard.size(), 3u);
}

TEST_F(NodeExtTest, BackKeyClosesOnlyWhenDispatchIsOn)
{
    struct Case {
        bool dispatch;
        bool removed;
    };
    engine::Scene* scene = runEmptyScene();
    // The layer that closes comes first and is gone before the second key event, so that event
    // meets just the layer with dispatch switched off.
    for (Case c : {Case{true, true}, Case{false, false}}) {
        auto layer = LayerExt::create();
        scene->addChild(layer.get());
        layer->setDispatchKeyBack(c.dispatch);

        engine::Director::shared().getEventDispatcher().dispatchKeyboardEvent(engine::KeyCode::Back, false);
        // Removal waits for the next action step.
        EXPECT_TRUE(layer->getParent()) << c.dispatch;
        // Gives the postponed removal time to run; without these steps both cases would still show
        // a parent.
        stepFrames(2);
        EXPECT_EQ(layer->getParent() == nullptr, c.removed) << c.dispatch;
    }
}

TEST_F(NodeExtTest, DisappearanceListReplacesRemoval)
{
    engine::Scene* scene = runEmptyScene();
    auto layer = loadLayer("closing.xml");
    ASSERT_TRUE(layer);
    // Off the stage, only a forced close does anything.
    layer->disappearance(false);
    EXPECT_TRUE(heard.empty());

    scene->addChild(layer.get());
    engine::Director::shared().getEventDispatcher().dispatchKeyboardEvent(engine::KeyCode::Back, false);
    stepFrames(2);
    EXPECT_EQ(heard, std::vector<std::string>{"closing"});
    // The file's own list runs in place of the removal, so a layer with such a list stays in the
    // scene unless something in the list takes it out.
    EXPECT_EQ(layer->getParent(), scene);
}

TEST_F(NodeExtTest, CallbackDescriptions)
{
    auto layer = loadLayer("window.xml");
    ASSERT_TRUE(layer);

    heard.clear();
    kxCallback tap = layer->get_callback_by_description("runevent:tap");
    ASSERT_TRUE(tap);
    tap(nullptr);
    EXPECT_EQ(heard, std::vector<std::string>{"tap"});

    // The event name is not checked when the callback is made: an unknown one still gives a
    // callable object, which then does nothing.
    kxCallback missing = layer->get_callback_by_description("runevent:nothing");
    ASSERT_TRUE(missing);
    missing(nullptr);
    EXPECT_EQ(heard.size(), 1u);

    std::string opened;
    engine::Device::setOpenURLHandler([&](const std::string& url) {
        opened = url;
        return true;
    });
    // The address holds a second colon and a comma; everything after the prefix must arrive uncut.
    layer->get_callback_by_description("openurl:https://example.org/a,b")(nullptr);
    EXPECT_EQ(opened, "https://example.org/a,b");
    // The handler refers to a local string, so it is removed before that string goes out of scope.
    engine::Device::setOpenURLHandler(nullptr);

    // Prefixes count only at the start; a plain node extension knows no "close".
    EXPECT_FALSE(layer->get_callback_by_description("xrunevent:tap"));
    EXPECT_FALSE(layer->get_callback_by_description("closed"));
    EXPECT_TRUE(layer->get_callback_by_description("close"));
    EXPECT_FALSE(NodeExt_::create()->get_callback_by_description("close"));
}

TEST_F(NodeExtTest, CloseCallbackRemovesTheLayer)
{
    engine::Scene* scene = runEmptyScene();
    auto layer = LayerExt::create();
    scene->addChild(layer.get());
    layer->get_callback_by_description("close")(nullptr);
    stepFrames(2);
    EXPECT_FALSE(layer->getParent());
}

TEST_F(NodeExtTest, PushLayerPushesOnlyLayers)
{
    engine::Scene* scene = runEmptyScene();
    std::vector<std::string> pushed;
    // The layer that pushes is never added to the scene here, so the target has to be the running
    // scene rather than the layer's parent.
    LayerExt::PushLayerHook = [&](engine::Scene* target, engine::Layer* layer) {
        EXPECT_EQ(target, scene);
        pushed.push_back(layer->getName());
    };
    auto layer = LayerExt::create();

    // Neither a file whose root is no layer nor a file that does not exist may reach the hook.
    layer->get_callback_by_description("pushlayer:plain_node.xml")(nullptr);
    layer->get_callback_by_description("pushlayer:no_such_file.xml")(nullptr);
    EXPECT_TRUE(pushed.empty());

    layer->get_callback_by_description("pushlayer:dialog.xml")(nullptr);
    EXPECT_EQ(pushed, std::vector<std::string>{"dialog"});
}

TEST_F(NodeExtTest, LoadedOncePerNodeEvenFromTemplates)
{
    auto root = xmlLoader::load_node("counted_tree.xml");
    ASSERT_TRUE(root);
    engine::Node* templated = root->getChildByName("templated");
    ASSERT_TRUE(templated);
    engine::Node* inner = templated->getChildByName("inner");
    ASSERT_TRUE(inner);
    // The maps are compared whole, so a node notified twice and an unexpected extra node both fail
    // the test.
    const std::map<const engine::Node*, int> once{
        {root.get(), 1}, {templated, 1}, {inner, 1}, {root->getChildByName("plain"), 1}};
    EXPECT_EQ(loadedCounts(), once);
    // The notification comes after the element on top of the template was applied.
    EXPECT_EQ(dynamic_cast<CountedNode*>(templated)->nameWhenLoaded, "templated");

    // Loading the file again through the extension notifies every node once more.
    loadedCounts().clear();
    auto* extension = dynamic_cast<NodeExt*>(root.get());
    ASSERT_TRUE(extension);
    // The same addresses are expected as before, so loading into an existing tree must reuse its
    // children. New ones would raise the child count or appear under other keys.
    extension->load(kData, "counted_tree.xml");
    EXPECT_EQ(root->getChildrenCount(), 2u);
    EXPECT_EQ(loadedCounts(), once);
}

TEST_F(NodeExtTest, FactoryKnowsTheExtensions)
{
    for (const char* name : {"nodeext", "layerext", "spriteext", "menuext"}) {
        auto node = kxObjectFactory::shared().build<engine::Node>(name);
        ASSERT_TRUE(node) << name;
        // A cast across from the node type: it succeeds when the built object is both a node and
        // an extension.
        EXPECT_TRUE(dynamic_cast<NodeExt*>(node.get())) << name;
    }
}

} // namespace
