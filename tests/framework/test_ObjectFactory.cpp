/*
 * Drives the shared object factory from both ends, booking names and property handlers and then
 * building or setting by those names, and checks what comes back. The fixture routes log output
 * into a vector, so a test can tell a silent failure from a reported one. Bookings go into one
 * factory that is shared by the whole process and are not undone here, so a name booked by one
 * test is still booked in the next. The small types declared here differ just enough, in what
 * init() or kind() returns, to show which booking produced an object.
 */
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/ParallaxNode.h"
#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ScrollView.h"
#include "framework/Events.h"
#include "framework/LayerExt.h"
#include "framework/MenuExt.h"
#include "framework/NodeExt_.h"
#include "framework/Panel.h"
#include "framework/ScrollMenu.h"
#include "framework/SpriteExt.h"
#include "framework/Text.h"
#include "framework/kxMenuItem.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace {
struct Widget : engine::Ref {
    bool init() { return true; }
    virtual int kind() const { return 1; }
};
// Derives from Widget, so a build typed as Widget accepts either class and only kind() tells them
// apart.
struct FancyWidget : Widget {
    int kind() const override { return 2; }
};
struct Gadget : engine::Ref {
    bool init() { return true; }
};
// Stands for a type whose construction succeeds but whose init() refuses, which must leave the
// caller with no object.
struct Broken : engine::Ref {
    bool init() { return false; }
};
struct Owned : engine::Ref {
    bool init(engine::Ref* owner)
    {
        hadOwner = owner != nullptr;
        return true;
    }
    // Starts as true so that a false seen by the test can only come from init() having run with a
    // null owner.
    bool hadOwner = true;
};

class ObjectFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine::setLogEcho(false);
        // The sink captures this fixture, so it must be taken out before the fixture is destroyed.
        engine::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
        // Some types save the user data as they are built: never into a
        // folder that tests running beside this one share.
        engine::FileUtils::shared().createDirectory(dir);
        engine::FileUtils::shared().setWritablePath(dir);
    }
    void TearDown() override
    {
        // The sink goes first: whatever is logged while the pool drains below must not be added to
        // this test's lines.
        engine::setLogSink({});
        engine::setLogEcho(true);
        // Objects that only the pool still holds are released here, while the folder they may have
        // written to is still in place.
        engine::AutoreleasePool::shared().drain();
        std::error_code ec;
        // The overload with an error code reports a failure instead of throwing, so a folder that
        // cannot be removed does not fail the test.
        std::filesystem::remove_all(dir, ec);
    }
    // The process id keeps test processes running at the same time apart. As a member initialised
    // once, the path is the same in SetUp and TearDown.
    const std::string dir =
        std::filesystem::temp_directory_path().string() + "/stonewatch-factory-" + std::to_string(::getpid()) + "/";
    kxObjectFactory& factory = kxObjectFactory::shared();
    std::vector<std::string> lines;
};
} // namespace

TEST_F(ObjectFactory, BuildsBookedTypes)
{
    factory.book<Widget>("test_widget");
    auto object = factory.build("test_widget");
    ASSERT_TRUE(object);
    EXPECT_NE(dynamic_cast<Widget*>(object.get()), nullptr);
    // The first object is still held here, so its address cannot have been reused and unequal
    // pointers do mean two objects.
    EXPECT_NE(factory.build("test_widget"), object); // a new object each time
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
}

TEST_F(ObjectFactory, NamesAreCaseSensitiveAndUnknownNamesAreLogged)
{
    factory.book<Widget>("test_case");
    // The near misses cover a capital first letter, all capitals and a trailing blank, so a lookup
    // that folded case or trimmed the name would fail here.
    for (const char* name : {"Test_case", "TEST_CASE", "test_case ", "", "never_booked"}) {
        // Cleared for each name, so the count of one below belongs to this name alone.
        lines.clear();
        EXPECT_FALSE(factory.build(name)) << name;
        ASSERT_EQ(lines.size(), 1u) << name;
        // The whole line is compared, spelling included, so any change to the message's wording
        // has to be made here too.
        EXPECT_EQ(lines[0], std::string("kxObjectFactory say: type [") + name + "] not registred");
    }
    EXPECT_TRUE(factory.build("test_case"));
}

TEST_F(ObjectFactory, LaterBookingReplacesEarlier)
{
    factory.book<Widget>("test_twice");
    factory.book<FancyWidget>("test_twice");
    // FancyWidget is also a Widget, so this build would succeed with either booking; it is the 2
    // from kind() that proves the later one won.
    auto widget = factory.build<Widget>("test_twice");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->kind(), 2);
}

TEST_F(ObjectFactory, TypedBuildYieldsNoneForAnotherType)
{
    factory.book<Gadget>("test_gadget");
    factory.book<FancyWidget>("test_fancy");
    EXPECT_FALSE(factory.build<Widget>("test_gadget"));
    EXPECT_TRUE(factory.build<Gadget>("test_gadget"));
    EXPECT_TRUE(factory.build<Widget>("test_fancy")); // a base class is fine
    // Asking for the wrong type is not reported, unlike the unknown name below, which logs one
    // line.
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    EXPECT_FALSE(factory.build<Widget>("test_missing"));
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ObjectFactory, FailedInitialisationYieldsNoneSilently)
{
    factory.book<Broken>("test_broken");
    EXPECT_FALSE(factory.build("test_broken"));
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
}

TEST_F(ObjectFactory, PointerCreatorPassesNone)
{
    // This way of booking suits a type whose init() takes a pointer; the factory has no owner to
    // give and passes null.
    factory.book_pointer<Owned>("test_owned");
    auto owned = factory.build<Owned>("test_owned");
    ASSERT_TRUE(owned);
    EXPECT_FALSE(owned->hadOwner);
}

TEST_F(ObjectFactory, BuiltObjectOutlivesItsPointerUntilTheFrameEnds)
{
    // The pointer and the autorelease pool each hold a reference.
    factory.book<Widget>("test_pool");
    auto object = factory.build("test_pool");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->referenceCount(), 2u);
    // Draining drops the pool's reference, taking the count from 2 to 1; the object now lives only
    // through the local pointer.
    engine::AutoreleasePool::shared().drain();
    EXPECT_EQ(object->referenceCount(), 1u);
}

TEST_F(ObjectFactory, BuiltInEngineKinds)
{
    auto node = factory.build<engine::Node>("node");
    ASSERT_TRUE(node);
    EXPECT_EQ(dynamic_cast<engine::Layer*>(node.get()), nullptr);
    EXPECT_TRUE(factory.build<engine::Layer>("layer"));
    // The name is known and a node is built, but it is not a Layer, so the typed build gives
    // nothing and logs nothing.
    EXPECT_FALSE(factory.build<engine::Layer>("node"));
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    EXPECT_FALSE(factory.build("Node"));
    EXPECT_EQ(lines, (std::vector<std::string>{"kxObjectFactory say: type [Node] not registred"}));
}

TEST_F(ObjectFactory, FrameworkNamesBuildTheirExactClasses)
{
    struct Case {
        const char* name;
        // A type_info cannot be copied into a table, so its type_index wrapper is stored instead.
        std::type_index type;
    } cases[] = {
        {"node", typeid(engine::Node)},
        {"sprite", typeid(engine::Sprite)},
        {"bmlabel", typeid(Text)},
        {"menu", typeid(engine::Menu)},
        {"scrollmenu", typeid(ScrollMenu)},
        {"menuitem", typeid(kxMenuItem)},
        {"layer", typeid(engine::Layer)},
        {"layerext", typeid(LayerExt)},
        {"nodeext", typeid(NodeExt_)},
        {"menuext", typeid(MenuExt)},
        {"spriteext", typeid(SpriteExt)},
        {"panel", typeid(Panel)},
        {"text", typeid(Text)},
        {"particle", typeid(engine::ParticleSystemQuad)},
        {"paralax", typeid(engine::ParallaxNode)},
        {"progresstimer", typeid(engine::ProgressTimer)},
        {"ui_image", typeid(engine::ui::ImageView)},
        {"ui_scroll", typeid(engine::ui::ScrollView)},
        {"ui_button", typeid(engine::ui::Button)},
        {"action", typeid(EventAction)},
        {"runaction", typeid(EventRunAction)},
        {"stopaction", typeid(EventStopAction)},
        {"stopallaction", typeid(EventStopAllAction)},
        {"setproperty", typeid(EventSetProperty)},
        {"playsound", typeid(EventPlaySound)},
        {"scenestack", typeid(EventScene)},
        {"createnode", typeid(EventCreateNode)},
        {"statistic_accumulate", typeid(EventStatisticAccumulate)},
    };
    for (const Case& c : cases) {
        IntrusivePtr<engine::Ref> object = factory.build(c.name);
        // This has to stop the test on null, because the next line dereferences the object to read
        // its dynamic type.
        ASSERT_TRUE(object) << c.name;
        // Comparing typeid demands the exact class. A dynamic_cast would also accept a derived
        // one, so "sprite" could build a SpriteExt unnoticed.
        EXPECT_EQ(std::type_index(typeid(*object)), c.type) << c.name;
    }
    EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
    // The progress timer comes with its (empty) sprite.
    auto timer = factory.build<engine::ProgressTimer>("progresstimer");
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->getSprite());
}

TEST_F(ObjectFactory, ProgressTimerNameIsNeverLookedUp)
{
    // The name is special-cased before the map, so a booking under it is unused.
    factory.book<Widget>("progresstimer");
    // A Widget here would mean that the map had been consulted; the name still gives a progress
    // timer, which is no Widget.
    EXPECT_FALSE(factory.build<Widget>("progresstimer"));
}

namespace {
struct PlainNode : engine::Node {
    virtual int kind() const { return 1; }
};
struct OtherNode : PlainNode {
    int kind() const override { return 2; }
};
} // namespace

// Nodes built by name one after another, as a file builds its children: a
// booking in between, or a name that is not a node, is seen by the next build.
TEST_F(ObjectFactory, NodesBuiltInARowFollowEveryBooking)
{
    factory.book<PlainNode>("test_row");
    factory.book<Widget>("test_row_widget");
    struct Step {
        const char* name;
        // A negative kind expects some node without checking its class, as for the built-in names;
        // a positive one must match kind().
        int kind; // 0: no node
        bool other;
        bool rebook = false;
    };
    // The order is the test: the third step books OtherNode, so "test_row" gives kind 1 twice and
    // kind 2 from then on, also right after the widget that is not a node.
    const Step steps[] = {
        {"test_row", 1, false},        {"test_row", 1, false},          {"test_row", 2, false, true},
        {"test_row", 2, false},        {"test_row_widget", 0, true},    {"test_row", 2, false},
        {"test_row_missing", 0, false}, {"node", -1, false},             {"progresstimer", -1, false},
    };
    for (const Step& step : steps) {
        if (step.rebook)
            factory.book<OtherNode>("test_row");
        lines.clear();
        // Starts as true, so the steps that expect false also show that buildNode writes the flag
        // rather than leaving it alone.
        bool other = true;
        IntrusivePtr<engine::Node> node = factory.buildNode(step.name, other);
        EXPECT_EQ(other, step.other) << step.name;
        if (step.kind == 0) {
            EXPECT_FALSE(node) << step.name;
        } else if (step.kind < 0) {
            EXPECT_TRUE(node) << step.name;
        } else {
            auto* plain = dynamic_cast<PlainNode*>(node.get());
            ASSERT_NE(plain, nullptr) << step.name;
            EXPECT_EQ(plain->kind(), step.kind) << step.name;
        }
        // Only the unknown name is logged. The widget is known but not a node, and that is told
        // through the flag instead.
        EXPECT_EQ(lines.size(), std::string(step.name) == "test_row_missing" ? 1u : 0u) << step.name;
    }
}

namespace {

// A property booked for a kind: its own way on that kind and the kinds
// derived from it, its base's way elsewhere, and on a kind that none of the
// bookings fit, nothing, or the extension's turn.
TEST_F(ObjectFactory, PropertiesFollowTheKindsTheyAreBookedFor)
{
    // Both names need their ids before handlers are booked for them; the end of this test shows
    // what happens without one.
    xmlLoader::bookProperty("test_mark", 900);
    xmlLoader::bookProperty("test_only_sprites", 901);
    // This handler stores the value it is given and the sprite's stores a fixed -7, so with "5" as
    // the value the tag tells which of the two ran.
    factory.kind<engine::Node>().property("test_mark", [](engine::Node& n, std::string_view v) { n.setTag(strToInt(v)); });
    factory.kind<engine::Sprite>().property("test_mark", [](engine::Sprite& s, std::string_view) { s.setTag(-7); });
    // With pass, kinds that are not sprites count as unhandled: setProperty returns false for them
    // and the tag keeps its initial -1.
    factory.kind<engine::Sprite>().property(
        "test_only_sprites", [](engine::Sprite& s, std::string_view) { s.setTag(8); },
        kxObjectFactory::OtherKinds::pass);
    struct Case {
        const char* type;
        const char* property;
        bool handled;
        int tag;
    } cases[] = {
        {"node", "test_mark", true, 5},
        {"sprite", "test_mark", true, -7},
        {"spriteext", "test_mark", true, -7}, // derived from the sprite
        {"layer", "test_mark", true, 5},
        {"sprite", "test_only_sprites", true, 8},
        {"spriteext", "test_only_sprites", true, 8},
        {"node", "test_only_sprites", false, -1},
        {"layerext", "test_only_sprites", false, -1},
    };
    for (const Case& c : cases) {
        bool other = false;
        IntrusivePtr<engine::Node> node = factory.buildNode(c.type, other);
        ASSERT_TRUE(node) << c.type;
        EXPECT_EQ(xmlLoader::setProperty(node.get(), xmlLoader::strToPropertyType(c.property), "5"), c.handled)
            << c.type << " " << c.property;
        EXPECT_EQ(node->getTag(), c.tag) << c.type << " " << c.property;
    }
    // Booking the same kind again replaces its way; a name without an id books nothing.
    factory.kind<engine::Sprite>().property("test_mark", [](engine::Sprite& s, std::string_view) { s.setTag(-8); });
    // Created directly, not by name, so the handler has to be found from the object's own class.
    IntrusivePtr<engine::Sprite> sprite = engine::Sprite::create();
    xmlLoader::setProperty(sprite.get(), "test_mark", "5");
    EXPECT_EQ(sprite->getTag(), -8);
    lines.clear();
    factory.kind<engine::Sprite>().property("test_no_such_property", [](engine::Sprite&, std::string_view) {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("test_no_such_property"), std::string::npos);
}

} // namespace
