/*
 * Feeds XML to the loader, as files from the test data, as inline text and as files written on the
 * spot, and checks the resulting nodes, macros and log lines. An environment registered at
 * start-up prepares the engine and the search path before the first test runs. Loading leaves
 * traces beyond the node it returns: macros stay in a process-wide table, attributes disappear
 * from a parsed element and textures stay cached. The tests therefore clear or restore such state
 * wherever a later step would otherwise see it.
 */
#include "framework/xmlLoader.h"

#include "engine/nodes/ParticleSystem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "framework/LayerExt.h"
#include "framework/base/ParamCollection.h"
#include "framework/base/ValueFormats.h"
#include "tests/support/Headless.h"
#include "tests/support/LoaderTest.h"
#include "tests/support/NodeTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

using engine::IntrusivePtr;
using engine::Node;

namespace {

const std::string kLoaderData = std::string(SW_TEST_DATA) + "/loader";

// The nine-slice table is read once per process, on the first property
// lookup: make sure that lookup sees this suite's "ini/textures.xml".
class LoaderTablesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        sw_test::bootHeadless();
        engine::FileUtils::shared().addSearchPath(kLoaderData, true);
        (void)xmlLoader::strToPropertyType("pos");
    }
};
// Registration must happen before the tests start, and initialising a namespace-scope variable
// achieves that. GoogleTest owns the environment and deletes it, so nothing here may.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LoaderTablesEnvironment);

class XmlLoader : public sw_test::LoaderTest {
protected:
    XmlLoader() : LoaderTest("loader") {}
};
TEST_F(XmlLoader, TemplateIsLoadedFirstUnderTheOuterType)
{
    IntrusivePtr<Node> node = xmlLoader::load_node("ini/layer_with_template.xml");
    ASSERT_TRUE(node);
    // Built as the outer element's type, not the template root's "node".
    EXPECT_TRUE(dynamic_cast<engine::Layer*>(node.get()));
    // Template first, then the outer element on top.
    EXPECT_EQ(node->getName(), "panel");
    EXPECT_EQ(node->getTag(), 7);
    EXPECT_EQ(node->getScaleX(), 3.f);
    EXPECT_EQ(node->getPosition(), engine::Vec2(5, 6));
    // The outer "title" re-configures the template's child instead of adding one.
    ASSERT_EQ(node->getChildrenCount(), 2u);
    // With the count fixed at two, "title" and "extra" are the only children, so no second "title"
    // can hide behind the one found by name.
    Node* title = node->getChildByName("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getPosition(), engine::Vec2(20, 30));
    EXPECT_TRUE(node->getChildByName("extra"));
}

TEST_F(XmlLoader, LayerOverASpriteTemplateIsALayerWithTheSpriteProperties)
{
    IntrusivePtr<Node> node = xmlLoader::load_node("ini/layer_over_sprite.xml");
    ASSERT_TRUE(node);
    // The outer element decides the class, while name, opacity and z order exist on every node and
    // so carry over from the template.
    EXPECT_TRUE(dynamic_cast<LayerExt*>(node.get()));
    EXPECT_FALSE(dynamic_cast<engine::Sprite*>(node.get()));
    EXPECT_EQ(node->getName(), "from_template");
    EXPECT_EQ(node->getOpacity(), 100);
    EXPECT_EQ(node->getLocalZOrder(), 3);
}

TEST_F(XmlLoader, NamedChildIsReconfiguredNotDuplicated)
{
    // The node's own code made "icon"; a file loaded into it adjusts it.
    IntrusivePtr<Node> owner = engine::Node::create();
    IntrusivePtr<Node> icon = engine::Node::create();
    owner->addChild(icon, 0, "icon");
    // Neither element has a type: both find the existing child by name, so nothing is built. The
    // second sets only z and must leave the position and visibility given by the first.
    xmlLoader::load(owner, parse(R"(<n><children>
        <node name="icon" pos="4x5" visible="no"/>
        <node name="icon" z="2"/>
    </children></n>)"));
    ASSERT_EQ(owner->getChildrenCount(), 1u);
    // Comparing the pointer shows that the child was adjusted in place and not replaced by a new
    // node of the same name.
    EXPECT_EQ(owner->getChildByName("icon"), icon.get());
    EXPECT_EQ(icon->getPosition(), engine::Vec2(4, 5));
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(icon->getLocalZOrder(), 2);

    // Renamed through its path, then found under the new name.
    xmlLoader::load(owner, parse(R"(<n><children>
        <node path="icon" name="badge"/>
        <node type="node" name="badge" tag="4"/>
    </children></n>)"));
    // The second element has a type, so a lookup that still knew only the old name would have
    // built another node and made the count two.
    ASSERT_EQ(owner->getChildrenCount(), 1u);
    EXPECT_EQ(icon->getName(), "badge");
    EXPECT_EQ(icon->getTag(), 4);

    // Renamed from inside a sibling's children, then found under the new name.
    IntrusivePtr<Node> box = engine::Node::create();
    owner->addChild(box, 0, "box");
    // From "box", "../badge" climbs to the owner and down to its child. The rename thus happens
    // while box's own children load, and the next sibling must already see it.
    xmlLoader::load(owner, parse(R"(<n><children>
        <node name="box"><children><node path="../badge" name="medal"/></children></node>
        <node name="medal" tag="6"/>
    </children></n>)"));
    ASSERT_EQ(owner->getChildrenCount(), 2u);
    EXPECT_EQ(icon->getName(), "medal");
    // This is the check that matters: an element without a type that matches no child builds
    // nothing, so after a missed rename the count would still be two but the tag would still be 4.
    EXPECT_EQ(icon->getTag(), 6);
}

TEST_F(XmlLoader, PathAttributeReachesAGrandchild)
{
    IntrusivePtr<Node> owner = engine::Node::create();
    IntrusivePtr<Node> box = engine::Node::create();
    IntrusivePtr<Node> label = engine::Node::create();
    owner->addChild(box, 0, "box");
    box->addChild(label, 0, "label");
    xmlLoader::load(owner, parse(R"(<n><children><node path="box/label" tag="9"/></children></n>)"));
    // The element adjusted the node at the end of the path and added nothing beside "box".
    EXPECT_EQ(owner->getChildrenCount(), 1u);
    EXPECT_EQ(label->getTag(), 9);
}

TEST_F(XmlLoader, MacrosExpandAtUseTime)
{
    // b refers to a, which is defined in the same list: the reference is
    // resolved when pos is read, not when b is defined.
    IntrusivePtr<Node> node = loadText(R"(<n type="node" macroses="b:##a##0,a:1" pos="##b##x2" name="##undefined##"/>)");
    ASSERT_TRUE(node);
    // "##b##x2" becomes "##a##0x2" and then "10x2". Expanding b when it was defined would have
    // failed, because a comes later in the list.
    EXPECT_EQ(node->getPosition(), engine::Vec2(10, 2));
    // A reference to an undefined macro leaves the bare name without its marks.
    EXPECT_EQ(node->getName(), "undefined");
    EXPECT_EQ(xmlLoader::macros::get("a"), "1");

    // A macroses child element defines macros for the rest of the process.
    loadText(R"(<n type="node"><macroses><m name="later" value="7"/></macroses></n>)");
    // The node from that load has already been dropped; the macro does not depend on it.
    EXPECT_EQ(xmlLoader::macros::get("later"), "7");
}

TEST_F(XmlLoader, ScreenRelativePoints)
{
    setDesignResolutionOverride(engine::Size(1366, 768));
    // Worked out for 1366 x 768: "righttop" adds the offset to (1366, 768), giving 1356 and 748.
    // "frame" multiplies, so 0.5 and 0.25 give 683 and 192. "half" takes the middle of its axis,
    // 683 or 384. In the last case, 1x2 is added to (1366 - 1, 0 + 1), giving (1366, 3).
    struct Case {
        const char* text;
        engine::Vec2 expected;
    } cases[] = {
        {"righttop:-10x-20", {1356, 748}},
        {"frame:0.5x0.25", {683, 192}},
        {"halfbottom:0x10", {683, 10}},
        {"lefthalf:3x0", {3, 384}},
        {"1x2add:right:-1x1", {1366, 3}},
    };
    // Only EXPECT checks are used inside the loop, so a failing case cannot skip the line that
    // takes the override off again.
    for (const Case& c : cases) {
        IntrusivePtr<Node> node = engine::Node::create();
        xmlLoader::setProperty(node, "pos", c.text);
        EXPECT_EQ(node->getPosition(), c.expected) << c.text;
    }
    setDesignResolutionOverride(std::nullopt);
}

// Siblings mostly repeat a value, and the last short one a property read is
// kept: each node in turn must still get its own value, whatever the one
// before it had, and a screen-relative point must follow the resolution.
TEST_F(XmlLoader, RepeatedValuesReadAsTheirOwn)
{
    // One property set on a fresh node; of the two expected values, only the one that belongs to
    // the property is compared.
    struct Step {
        const char* property;
        const char* text;
        engine::Vec2 point; // pos and center
        int number;         // z, tag and opacity
    };
    // Neighbours are chosen to be confused easily: "3x12" is the start of "3x120", and "000000300"
    // and "000000301" differ only in their ninth character. Numbers too big for an int stop at
    // INT_MAX, text after the digits is ignored, and opacity keeps its low byte, so 300 gives 300
    // - 256 = 44 and 301 gives 45.
    const Step steps[] = {
        {"center", "0.5x0.5", {0.5f, 0.5f}, 0},   {"center", "0.5x0.5", {0.5f, 0.5f}, 0},
        {"center", "0.5x0.25", {0.5f, 0.25f}, 0}, {"center", "0.5x0.5", {0.5f, 0.5f}, 0},
        {"center", "0.125x0.25", {0.125f, 0.25f}, 0}, {"center", "0.125x0.75", {0.125f, 0.75f}, 0}, // alike for 8 bytes
        {"center", "top:0x0", {0, 768}, 0},       {"center", "top:0x0", {0, 384}, 0}, // resolution halved between
        {"pos", "top:0x0", {0, 768}, 0},          {"pos", "top:0x0", {0, 384}, 0}, // resolution halved between
        {"pos", "3x120", {3, 120}, 0},            {"pos", "3x12", {3, 12}, 0},
        {"pos", "", {0, 0}, 0},                   {"pos", "3x12", {3, 12}, 0},
        {"z", "4", {}, 4},                        {"z", "4", {}, 4},
        {"z", "-4", {}, -4},                      {"z", "40", {}, 40},
        {"z", "12345678901", {}, INT_MAX},        {"z", "40", {}, 40},
        {"tag", "7", {}, 7},                      {"tag", "7x", {}, 7},
        {"opacity", "200", {}, 200},              {"opacity", "300", {}, 44},
        {"opacity", "200", {}, 200},              {"opacity", "000000300", {}, 44},
        {"opacity", "000000301", {}, 45},
    };
    int step = 0;
    for (const Step& s : steps) {
        // Steps 7 and 9, counted from zero, are the second "top:0x0" of each pair. The text is
        // unchanged and only the height drops from 768 to 384, so a kept result would show. Rows
        // added before them shift these numbers.
        setDesignResolutionOverride(step == 7 || step == 9 ? engine::Size(683, 384) : engine::Size(1366, 768));
        // A new node each time, so a value left over from the step before cannot pass for the
        // right one.
        IntrusivePtr<Node> node = engine::Node::create();
        xmlLoader::setProperty(node, s.property, s.text);
        const std::string property = s.property;
        // The step counter advances inside this expression, so the line has to run exactly once
        // per pass and after the resolution was chosen.
        const std::string label = "step " + std::to_string(step++) + ": " + property + "=" + s.text;
        // Opacity is the final else: a row with a new property needs its own branch here, or its
        // number would be compared with the opacity.
        if (property == "pos")
            EXPECT_EQ(node->getPosition(), s.point) << label;
        else if (property == "center")
            EXPECT_EQ(node->getAnchorPoint(), s.point) << label;
        else if (property == "z")
            EXPECT_EQ(node->getLocalZOrder(), s.number) << label;
        else if (property == "tag")
            EXPECT_EQ(node->getTag(), s.number) << label;
        else
            EXPECT_EQ(node->getOpacity(), s.number) << label;
    }
    setDesignResolutionOverride(std::nullopt);
    // Two hex digits per channel, and digits after the sixth are ignored. "FF" leaves green and
    // blue at 0, while an empty text means white. The last two texts are nine characters long and
    // differ in the fourth, where CC is 204 and CD is 205.
    const std::pair<const char*, engine::Color3B> colours[] = {
        {"FFCC00", {255, 204, 0}},   {"FFCC00", {255, 204, 0}},   {"FFCC01", {255, 204, 1}},
        {"FF", {255, 0, 0}},         {"", {255, 255, 255}},       {"FFCC00", {255, 204, 0}},
        {"FFCC0011", {255, 204, 0}}, {"FFCC00112", {255, 204, 0}}, {"FFCD00112", {255, 205, 0}},
    };
    for (const auto& [text, expected] : colours) {
        IntrusivePtr<Node> node = engine::Node::create();
        xmlLoader::setProperty(node, "color", text);
        EXPECT_EQ(node->getColor(), expected) << text;
    }
    // "2x3" is there for its first number: only the x scale is compared, and the "1.5" after it
    // must not be affected by what came between.
    const std::pair<const char*, float> scales[] = {
        {"1.5", 1.5f}, {"1.5", 1.5f}, {"1.25", 1.25f}, {"2x3", 2.f}, {"1.5", 1.5f}};
    for (const auto& [text, expected] : scales) {
        IntrusivePtr<Node> node = engine::Node::create();
        xmlLoader::setProperty(node, "scale", text);
        EXPECT_EQ(node->getScaleX(), expected) << text;
    }
}

TEST_F(XmlLoader, PlainPropertiesByName)
{
    IntrusivePtr<Node> node = loadText(
        R"(<n type="node" pos="1x1" x="5" rotation="30" size="10x20" center="0.5x0" globalzorder="4"
              cascadecolor="yes" cascadeopacity="True" color="FF8000" opacity="300"/>)");
    ASSERT_TRUE(node);
    // Document order: x after pos wins for x.
    EXPECT_EQ(node->getPosition(), engine::Vec2(5, 1));
    EXPECT_EQ(node->getRotation(), 30.f);
    EXPECT_EQ(node->getContentSize(), engine::Size(10, 20));
    EXPECT_EQ(node->getAnchorPoint(), engine::Vec2(0.5f, 0));
    EXPECT_EQ(node->getGlobalZOrder(), 4.f);
    // The two flags are spelled "yes" and "True" in the element, and both count as true.
    EXPECT_TRUE(node->isCascadeColorEnabled());
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
    // FF8000 splits into FF, 80 and 00, that is 255, 128 and 0.
    EXPECT_EQ(node->getColor(), engine::Color3B(255, 128, 0));
    // The engine's opacity is one byte: 300 keeps its low 8 bits.
    EXPECT_EQ(node->getOpacity(), 44);
}

TEST_F(XmlLoader, ScaleWithOneOrTwoNumbers)
{
    IntrusivePtr<Node> node = engine::Node::create();
    // A single number sets both axes; with "-1x0.5" each axis takes its own, and a negative scale
    // is kept as it is.
    xmlLoader::setProperty(node, "scale", "2");
    EXPECT_EQ(node->getScaleX(), 2.f);
    EXPECT_EQ(node->getScaleY(), 2.f);
    xmlLoader::setProperty(node, "scale", "-1x0.5");
    EXPECT_EQ(node->getScaleX(), -1.f);
    EXPECT_EQ(node->getScaleY(), 0.5f);
}

TEST_F(XmlLoader, PropertyIdsAndHandling)
{
    // The ids are pinned as numbers because setProperty also accepts them directly, as the checks
    // below do. An unknown name gives 0, so 0 never stands for a property.
    EXPECT_EQ(xmlLoader::strToPropertyType("pos"), 26);
    EXPECT_EQ(xmlLoader::strToPropertyType("hotlocalisation"), 101);
    EXPECT_EQ(xmlLoader::strToPropertyType("duration"), 89);
    EXPECT_EQ(xmlLoader::strToPropertyType("no_such_property"), 0);

    // The first booking of a name wins: the second one to 141 is dropped, and so is the attempt to
    // move the built-in "pos" from 26 to 5. This is the opposite of the object factory, where a
    // later booking replaces an earlier one.
    xmlLoader::bookProperty("loader_test_booked", 140);
    xmlLoader::bookProperty("loader_test_booked", 141);
    xmlLoader::bookProperty("pos", 5);
    EXPECT_EQ(xmlLoader::strToPropertyType("loader_test_booked"), 140);
    EXPECT_EQ(xmlLoader::strToPropertyType("pos"), 26);

    // The result of setProperty tells whether the id was handled, not whether the node changed. A
    // plain node thus gives both answers below without being altered by an id meant for another
    // kind.
    IntrusivePtr<Node> node = engine::Node::create();
    // Ids without a handler, or only for other kinds, are not handled.
    EXPECT_FALSE(xmlLoader::setProperty(node, 0, "x"));
    EXPECT_FALSE(xmlLoader::setProperty(node, 67, "a/b"));
    EXPECT_FALSE(xmlLoader::setProperty(node, 89, "1"));
    // This id was booked above, but booking a name only gives it a number; without a handler it
    // stays unhandled.
    EXPECT_FALSE(xmlLoader::setProperty(node, 140, "1"));
    EXPECT_FALSE(xmlLoader::setProperty(node, 64, "yes"));
    EXPECT_FALSE(xmlLoader::setProperty(node, 82, "50"));
    // Ids below zero or far beyond the known ones are refused like any other id without a handler.
    EXPECT_FALSE(xmlLoader::setProperty(node, -3, "1"));
    EXPECT_FALSE(xmlLoader::setProperty(node, 100000, "1"));
    // A handled id that does not fit the kind has no effect.
    EXPECT_TRUE(xmlLoader::setProperty(node, 41, "missing.png"));
    EXPECT_TRUE(xmlLoader::setProperty(node, 77, "yes"));
    EXPECT_TRUE(xmlLoader::setProperty(node, 25, "sprite"));
}

TEST_F(XmlLoader, UnknownAttributeOnASpriteIsIgnored)
{
    IntrusivePtr<Node> node = loadText(R"(<s type="sprite" frobnicate="12" pos="3x4"/>)");
    ASSERT_TRUE(dynamic_cast<engine::Sprite*>(node.get()));
    // The position comes after the unknown attribute in the element, so reading went on past it.
    EXPECT_EQ(node->getPosition(), engine::Vec2(3, 4));
    EXPECT_TRUE(logs.lines().empty());
}

TEST_F(XmlLoader, ProgressTimerProperties)
{
    IntrusivePtr<Node> node =
        loadText(R"(<p type="progresstimer" progresstype="radial" percent="40" midpoint="0.5x1" barchangerate="1x0"
                       blending="additive"/>)");
    auto* timer = dynamic_cast<engine::ProgressTimer*>(node.get());
    ASSERT_TRUE(timer);
    ASSERT_TRUE(timer->getSprite());
    EXPECT_EQ(timer->getType(), engine::ProgressTimer::Type::Radial);
    EXPECT_EQ(timer->getPercentage(), 40.f);
    EXPECT_EQ(timer->getMidpoint(), engine::Vec2(0.5f, 1));
    EXPECT_EQ(timer->getBarChangeRate(), engine::Vec2(1, 0));
    // The timer passes its blending on to the sprite it holds, so that is where the result is
    // looked for.
    EXPECT_EQ(timer->getSprite()->getBlendFunc(), engine::BlendFunc::additive());
    // The id 80 belongs to "progresstype": the same property set by number switches the type from
    // radial to bar.
    EXPECT_TRUE(xmlLoader::setProperty(timer, 80, "bar"));
    EXPECT_EQ(timer->getType(), engine::ProgressTimer::Type::Bar);
}

TEST_F(XmlLoader, ParticleSystemFromResource)
{
    // The text is put together from pieces so that the resource names the plist by its full path
    // in the test data.
    const std::string text = R"(<p type="particle" resource=")" + std::string(SW_TEST_DATA) +
                             R"(/particles/fountain.plist"/>)";
    IntrusivePtr<Node> node = loadText(text.c_str());
    auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(node.get());
    ASSERT_TRUE(particles);
    EXPECT_EQ(particles->getTotalParticles(), 16);
}

TEST_F(XmlLoader, NineSliceFromTheTexturesTable)
{
    const std::string path = "loader_test/panel.png";
    // Not in the texture cache yet: an empty rectangle.
    EXPECT_EQ(xmlLoader::getRect9Scale(path, false), engine::Rect());

    engine::Image image;
    // The picture is made in memory: 20 x 30 pixels of four bytes, 2400 bytes in all. Its size
    // matters, because the normalised rectangle below is divided by it.
    ASSERT_TRUE(image.initWithRawData(std::vector<uint8_t>(20 * 30 * 4, 255), 20, 30));
    // The path serves as the cache key, and the same string has to be used in the textures table
    // and in the image attribute below.
    ASSERT_TRUE(engine::TextureCache::shared().addImage(std::move(image), path));
    EXPECT_EQ(xmlLoader::getRect9Scale(path, false), engine::Rect(4, 8, 10, 20));
    // The pixel rectangle (4, 8, 10, 20) is divided by the texture's 20 x 30: 4/20 = 0.2, 8/30,
    // 10/20 = 0.5 and 20/30.
    engine::Rect normalised = xmlLoader::getRect9Scale(path, true);
    EXPECT_FLOAT_EQ(normalised.origin.x, 0.2f);
    EXPECT_FLOAT_EQ(normalised.origin.y, 8.f / 30.f);
    EXPECT_FLOAT_EQ(normalised.size.width, 0.5f);
    EXPECT_FLOAT_EQ(normalised.size.height, 20.f / 30.f);

    // A texture that is cached but not in the table has no centre.
    EXPECT_EQ(xmlLoader::getRect9Scale("loader_test/other.png", false), engine::Rect());

    IntrusivePtr<Node> node = loadText(R"(<s type="sprite" image="loader_test/panel.png"/>)");
    auto* sprite = dynamic_cast<engine::Sprite*>(node.get());
    ASSERT_TRUE(sprite);
    // Setting the image alone was enough to give the sprite its centre rectangle; the element says
    // nothing about slices.
    EXPECT_TRUE(sprite->isNineSlice());
    EXPECT_FLOAT_EQ(sprite->getCenterRectNormalized().size.width, 0.5f);
    // The test begins by expecting an uncached texture, so it has to remove its own to pass when
    // repeated in the same process.
    engine::TextureCache::shared().removeTextureForKey(path);
}

TEST_F(XmlLoader, BrokenFilesAndTypesGiveNoNode)
{
    struct Case {
        const char* path;
        const char* logged;
    } cases[] = {
        {"ini/no_such_file.xml", "cannot load XML document [ini/no_such_file.xml]: file not found"},
        {"ini/empty.xml", "XML document is empty [ini/empty.xml]"},
        {"ini/broken.xml", "cannot parse XML document [ini/broken.xml]"},
    };
    for (const Case& c : cases) {
        // Each case must produce its own message, so lines from the case before are dropped first.
        logs.clear();
        EXPECT_FALSE(xmlLoader::load_node(c.path)) << c.path;
        EXPECT_TRUE(logs.contains(c.logged)) << c.path;
        // Loading into an existing node changes nothing.
        IntrusivePtr<Node> node = engine::Node::create();
        xmlLoader::load(node, c.path);
        EXPECT_EQ(node->getChildrenCount(), 0u);
        EXPECT_EQ(node->getPosition(), engine::Vec2());
    }

    logs.clear();
    EXPECT_FALSE(loadText(R"(<n type="nosuchtype" pos="1x1"/>)"));
    EXPECT_TRUE(logs.contains("kxObjectFactory say: type [nosuchtype] not registred"));
    // With no type, no template and no parent whose child it could match, an element gives the
    // loader nothing to build from.
    EXPECT_FALSE(loadText(R"(<n pos="1x1"/>)"));
    // A default-constructed pugi node refers to no element, and the loader must accept it and
    // return nothing.
    EXPECT_FALSE(xmlLoader::load_node(pugi::xml_node()));
}

TEST_F(XmlLoader, ChildThatYieldsNoNodeIsSkipped)
{
    IntrusivePtr<Node> node = xmlLoader::load_node("ini/menu_items.xml");
    ASSERT_TRUE(node);
    // The failed child leaves neither a null entry nor an empty node behind, and it does not make
    // the whole load fail.
    ASSERT_EQ(node->getChildrenCount(), 1u);
    EXPECT_TRUE(node->getChildByName("good"));
    EXPECT_TRUE(logs.contains("type [nosuchtype] not registred"));
}

TEST_F(XmlLoader, MissingTemplateFallsBackToTheElementsType)
{
    IntrusivePtr<Node> node = loadText(R"(<n type="node" template="ini/gone.xml" tag="5"/>)");
    ASSERT_TRUE(node);
    // The outer attributes are still applied when the template cannot be read; only the template's
    // share is lost, and the log names the file.
    EXPECT_EQ(node->getTag(), 5);
    EXPECT_TRUE(logs.contains("ini/gone.xml"));
}

TEST_F(XmlLoader, TemplateThatIncludesItselfStops)
{
    IntrusivePtr<Node> node = xmlLoader::load_node("ini/self_template.xml");
    ASSERT_TRUE(node);
    // Without this stop the template would be loaded inside itself until the stack ran out.
    EXPECT_TRUE(logs.contains("includes itself"));
    // The inner copy falls back to its type; the sibling still loads.
    EXPECT_TRUE(node->getChildByName("again"));
    EXPECT_TRUE(node->getChildByName("sibling"));
}

TEST_F(XmlLoader, DeepNestingIsCut)
{
    std::string text;
    // Each level opens a node and its list of children, and the second loop closes them all. The
    // text is therefore well formed, and depth is the only thing unusual about it.
    for (int i = 0; i < 400; ++i)
        text += "<node type=\"node\"><children>";
    for (int i = 0; i < 400; ++i)
        text += "</children></node>";
    IntrusivePtr<Node> node = loadText(text.c_str());
    ASSERT_TRUE(node);
    EXPECT_TRUE(logs.contains("nest deeper than"));
    int depth = 0;
    // Every level has at most one child, so following the first child reaches the bottom of the
    // tree.
    for (Node* n = node; n->getChildrenCount() > 0; n = n->getChildren().front())
        ++depth;
    EXPECT_GT(depth, 10);
    EXPECT_LT(depth, 400);
}

TEST_F(XmlLoader, ParameterFiles)
{
    // Macros are expanded while the file is read, so both must be defined before the load: "who"
    // turns into the "world" of "Hello world".
    xmlLoader::macros::set("fast", "12");
    xmlLoader::macros::set("who", "world");
    ParamCollection params;
    // Set beforehand to show that loading adds to a collection and does not empty it first.
    params.set("kept", "1");
    xmlLoader::load_paramcollection(params, "ini/params.xml");
    EXPECT_EQ(params.get("speed"), "12");
    EXPECT_EQ(params.get("title"), "Hello world");
    EXPECT_EQ(params.get("empty_value"), "from text");
    EXPECT_EQ(params.get("kept"), "1");

    ParamCollection none;
    // A missing file is no hard failure: the collection is simply left as it was.
    xmlLoader::load_paramcollection(none, "ini/no_such_params.xml");
    EXPECT_TRUE(none.empty());
}

TEST_F(XmlLoader, FileExistenceCountsDataContainers)
{
    EXPECT_TRUE(isFileExist("ini/params.xml"));
    // Only "dat/packed.dat" exists.
    EXPECT_TRUE(isFileExist("ini/packed.xml"));
    // The remaining names each miss the rule by one thing: no container of that name, another
    // folder, another extension, no name before the extension, and no path at all.
    EXPECT_FALSE(isFileExist("ini/unpacked.xml"));
    EXPECT_FALSE(isFileExist("lib/packed.xml"));
    EXPECT_FALSE(isFileExist("ini/packed.txt"));
    EXPECT_FALSE(isFileExist("ini/.xml"));
    EXPECT_FALSE(isFileExist(""));
}

TEST_F(XmlLoader, AttributesAreConsumed)
{
    // A pugi node is only a handle into its document, so although it is passed by value, what the
    // loader removes is gone from this element too.
    pugi::xml_node element = parse(R"(<n type="node" pos="1x1" macroses="k:v"><children/></n>)");
    IntrusivePtr<Node> node = xmlLoader::load_node(element);
    ASSERT_TRUE(node);
    // The type has been removed along with the rest, so an element that was loaded once cannot be
    // loaded again; the text has to be parsed anew.
    EXPECT_FALSE(element.first_attribute());
    EXPECT_EQ(xmlLoader::macros::get("k"), "v");
}

// Elements with many attributes, as a root and as a child: every attribute
// is applied in document order, the macros of the element are set before
// any of them, and none is left on the element.
TEST_F(XmlLoader, ElementsWithManyAttributes)
{
    std::string many;
    for (int i = 0; i < 40; ++i)
        many += " unknown" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // The order is deliberate: "pos" uses px before the attribute that defines it, and it follows
    // x, so x must end as 7 and not 1. Name, tag and z come after the forty unknown attributes.
    const std::string attributes =
        R"(type="node" x="1")" + many + R"( pos="##px##x2" macroses="px:7" tag="5" z="3" name="last")";
    const std::string root = "<n " + attributes + "/>";
    const std::string child = R"(<p type="node"><children><node )" + attributes + "/></children></p>";

    for (const std::string& text : {root, child}) {
        // Without this, px from the first round would still be defined and could hide a child
        // whose macros are set too late.
        xmlLoader::macros::clear();
        pugi::xml_node element = parse(text.c_str());
        IntrusivePtr<Node> loaded = xmlLoader::load_node(element);
        ASSERT_TRUE(loaded) << text;
        // As a child the node is found by its very last attribute, the name, so finding it already
        // shows that the list was applied to its end.
        Node* node = text == root ? loaded.get() : loaded->getChildByName("last");
        ASSERT_TRUE(node) << text;
        EXPECT_EQ(node->getPosition(), engine::Vec2(7, 2));
        EXPECT_EQ(node->getTag(), 5);
        EXPECT_EQ(node->getLocalZOrder(), 3);
        // The handle taken before the load still points at the elements, which is how the
        // leftovers can be inspected, for the root directly and for the child through its parent.
        pugi::xml_node consumed = text == root ? element : element.child("children").child("node");
        EXPECT_FALSE(consumed.first_attribute()) << text;
        EXPECT_TRUE(logs.lines().empty());
    }
}

// A node file the loader reads itself loads as its parsed root element does,
// though it keeps its own documents unchanged and the other's are consumed.
TEST_F(XmlLoader, FilesLoadAsTheirParsedElements)
{
    // In the first text row expands through col, so the first "a" is placed at 120x120, and the
    // later "a" without a type moves the same node to 7x8. In the second, x is 5 when "n" is read
    // and 6 when "m" is read, which puts them at (5, 1) and (6, 1).
    const char* const cases[] = {
        // plain nodes, a declaration and comments
        R"(<?xml version="1.0" encoding="utf-8"?>
<!-- a menu -->
<menu type="node" name="menu" pos="1x2" macroses="col:120,row:##col##">
  <children>
    <node type="node" name="a" pos="##col##x##row##" z="2" tag="4"/>
    <!-- <node type="node" name="commented"/> -->
    <node type="sprite" name="b" scale="0.5" opacity="100" visible="no">
      <children><node type="node" name="c" pos="3x4"/></children>
    </node>
    <node name="a" pos="7x8"/>
  </children>
</menu>)",
        // a list of macros, and one redefined before use
        R"(<menu type="node"><macroses><m name="x" value="5"/></macroses>
<children><node type="node" name="n" pos="##x##x1"/></children>
<macroses><m name="x" value="6"/></macroses>
<children><node type="node" name="m" pos="##x##x1"/></children>
<children_nonscissor><node type="node" name="o" tag="8"/></children_nonscissor></menu>)",
        // a template, loaded into the outer type
        R"(<root type="layer" template="ini/layer_with_template.xml" tag="9"/>)",
        // a reference, a line break in a value
        R"(<menu type="node" name="a &amp; b"><children><node type="node" name="x" tag="1
"/></children></menu>)",
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sw_loader_files";
    std::filesystem::create_directories(dir);
    int index = 0;
    for (const char* text : cases) {
        // Every case gets a file name of its own, so a document kept from one case cannot answer
        // for the next.
        const std::string path = (dir / ("file" + std::to_string(index++) + ".xml")).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is loaded. Binary mode writes the line break inside the value unchanged.
        std::ofstream(path, std::ios::binary) << text;
        xmlLoader::macros::clear();
        IntrusivePtr<Node> fromFile = xmlLoader::load_node(path);
        // Read before the table is cleared for the second load. Only the second text defines x,
        // leaving it at 6; for the others both sides are empty.
        const std::string fileMacro = xmlLoader::macros::get("x");
        // The second load must define its macros itself; leftovers from the first would hide a
        // difference between the two ways.
        xmlLoader::macros::clear();
        IntrusivePtr<Node> fromElement = loadText(text);
        ASSERT_TRUE(fromFile) << text;
        ASSERT_TRUE(fromElement) << text;
        // The descriptions are compared because the two loads give separate nodes, whose pointers
        // can never be equal.
        EXPECT_EQ(sw_test::describeTree(fromFile.get()), sw_test::describeTree(fromElement.get())) << text;
        EXPECT_EQ(fileMacro, xmlLoader::macros::get("x")) << text;
    }
    EXPECT_TRUE(logs.lines().empty());
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// A template a screen's nodes share is read once for the load: every use must
// still get all of it, whichever reader took the file, and a later load sees
// the file as it is then.
TEST_F(XmlLoader, ATemplateSharedByManyNodesGivesEachAllOfIt)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "sw_loader_shared";
    std::filesystem::create_directories(dir);
    const std::string plain = (dir / "plain.xml").string();
    const std::string parsed = (dir / "parsed.xml").string(); // a reference: the parser's to read
    const std::string screen = (dir / "screen.xml").string();
    // The stream is a temporary, so each file is written and closed when the call returns; writing
    // to an existing path replaces its content.
    auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    // Both templates define the same macro w, here 4 and below 5. As their uses alternate, each
    // use has to set w again before its own tag is read.
    write(plain, R"(<b type="node" macroses="w:4" tag="##w##" pos="1x2"><children><node type="node" name="in"/></children></b>)");
    write(parsed, R"(<b type="node" name="a &amp; b" macroses="w:5" tag="##w##"><children><node type="node" name="in"/></children></b>)");
    std::string children;
    // Two templates used three times each make six children, in the order plain, parsed, plain and
    // so on. The elements have no type, so the class comes from the template's root.
    for (int i = 0; i < 3; ++i)
        for (const std::string& t : {plain, parsed})
            children += "<node template=\"" + t + "\" z=\"" + std::to_string(i) + "\"/>";
    write(screen, "<s type=\"node\"><children>" + children + "</children></s>");

    IntrusivePtr<Node> node = xmlLoader::load_node(screen);
    ASSERT_TRUE(node);
    ASSERT_EQ(node->getChildrenCount(), 6u);
    for (const auto& child : node->getChildren()) {
        // Only the parsed template sets a name, so an empty one identifies a child made from the
        // plain template.
        const bool fromPlain = child->getName().empty();
        EXPECT_EQ(child->getTag(), fromPlain ? 4 : 5);
        EXPECT_EQ(child->getPosition(), fromPlain ? engine::Vec2(1, 2) : engine::Vec2());
        // Each use must have built its own inner node; a template used up by its first reader
        // would leave the later ones without it.
        EXPECT_TRUE(child->getChildByName("in"));
    }
    // Rewritten between two loads of the same screen: a copy kept beyond the first load would
    // still give the tag 4.
    write(plain, R"(<b type="node" tag="9"/>)");
    node = xmlLoader::load_node(screen);
    ASSERT_TRUE(node);
    // The first child comes from the plain template and has the lowest z, so it is the one that
    // shows the new tag.
    EXPECT_EQ(node->getChildren().front()->getTag(), 9);
    EXPECT_TRUE(logs.lines().empty());
    std::filesystem::remove_all(dir);
}

} // namespace
