// The loader's dispatch to node extensions: the directory stack and callbacks.
#include "framework/xmlLoader.h"

#include "engine/nodes/MenuItem.h"
#include "engine/scene/Scene.h"
#include "framework/Events.h"
#include "framework/NodeExt.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using engine::IntrusivePtr;
using engine::Node;

namespace {

// A layer whose callbacks are named in a table; it records what it was asked.
class CallbackLayer : public engine::Layer, public NodeExt {
public:
    engine::Node* as_node_pointer() override { return this; }
    kxCallback get_callback_by_description(std::string_view description) override
    {
        asked.emplace_back(description);
        auto it = callbacks.find(std::string(description));
        if (it == callbacks.end())
            return {};
        std::string label = it->second;
        std::vector<std::string>* sink = &fired;
        return [label, sink](engine::Ref*) { sink->push_back(label); };
    }

    std::map<std::string, std::string> callbacks; // description -> label recorded when fired
    std::vector<std::string> asked;
    std::vector<std::string> fired;
};

// A layer that records the properties the loader hands it by id and by name.
class PropertyLayer : public engine::Layer, public NodeExt {
public:
    engine::Node* as_node_pointer() override { return this; }
    bool setProperty(int id, std::string_view value) override
    {
        byId.emplace_back(std::to_string(id) + "=" + std::string(value));
        return NodeExt::setProperty(id, value);
    }
    bool setProperty(std::string_view name, std::string_view value) override
    {
        byName.emplace_back(std::string(name) + "=" + std::string(value));
        return NodeExt::setProperty(name, value);
    }

    std::vector<std::string> byId, byName;
};

class XmlLoaderExt : public sw_test::HeadlessTest {};

TEST_F(XmlLoaderExt, CallbackWalksTheDirectoryStackInnermostFirst)
{
    auto outer = engine::create<CallbackLayer>();
    auto inner = engine::create<CallbackLayer>();
    outer->callbacks = {{"close", "outer.close"}, {"shared", "outer.shared"}};
    inner->callbacks = {{"shared", "inner.shared"}};

    xmlLoader::bookDirectory(outer.get());
    xmlLoader::bookDirectory(inner.get());

    struct Case {
        const char* description;
        const char* fired; // null: no callback
    } cases[] = {
        {"shared", "inner.shared"}, // the innermost extension wins
        {"close", "outer.close"},   // not known inside: found outside
        {"nothing", nullptr},       // every layer returns empty
    };
    for (const Case& c : cases) {
        inner->fired.clear();
        outer->fired.clear();
        auto item = engine::MenuItem::create();
        xmlLoader::setProperty(item, "callback", c.description);
        if (!c.fired) {
            EXPECT_FALSE(item->getCallback()) << c.description;
            continue;
        }
        ASSERT_TRUE(item->getCallback()) << c.description;
        item->activate();
        std::vector<std::string> all = inner->fired;
        all.insert(all.end(), outer->fired.begin(), outer->fired.end());
        EXPECT_EQ(all, std::vector<std::string>{c.fired}) << c.description;
    }

    xmlLoader::unbookDirectory(inner.get());
    xmlLoader::unbookDirectory(outer.get());
    EXPECT_FALSE(xmlLoader::get_callback_by_description("close"));
}

TEST_F(XmlLoaderExt, LoadBooksTheNodeWhileItsElementIsApplied)
{
    // A menu item inside the layer's file binds to the layer's callbacks.
    auto layer = engine::create<CallbackLayer>();
    layer->callbacks = {{"play", "layer.play"}};
    auto item = engine::MenuItem::create();
    layer->addChild(item, 0, "play_button");

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<l><children><node name="play_button" callback="play"/></children></l>)"));
    xmlLoader::load(layer, doc.first_child());

    ASSERT_TRUE(item->getCallback());
    item->activate();
    EXPECT_EQ(layer->fired, std::vector<std::string>{"layer.play"});
    // Popped again once the load ended.
    EXPECT_FALSE(xmlLoader::get_callback_by_description("play"));
}

// The loader remembers the short names it met; a name booked after a file used it
// still reaches the extension under its new id.
TEST_F(XmlLoaderExt, NameBookedAfterUseIsDispatchedByItsId)
{
    const char* const text = R"(<l zzlate1="1" zzlate2="2"/>)";
    auto layer = engine::create<PropertyLayer>();
    for (int round = 0; round < 2; ++round) {
        if (round == 1)
            xmlLoader::bookProperty("zzlate2", 150);
        layer->byId.clear();
        layer->byName.clear();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text));
        xmlLoader::load(layer, doc.first_child());
        EXPECT_EQ(layer->byId, (std::vector<std::string>{"0=1", round == 0 ? "0=2" : "150=2"})) << round;
        // Without a handler here, the name goes on to the extension as well.
        EXPECT_EQ(layer->byName, (std::vector<std::string>{"zzlate1=1", "zzlate2=2"})) << round;
    }
}

} // namespace
