/*
 * Checks the readers that turn text into points, sizes, rectangles, numbers, colours, blend modes,
 * name lists and stretch rules, and the lookup of nodes by path. Most tests walk a table of texts
 * with expected values and print the text on failure. Malformed text is expected to give a
 * fallback value, not an error. The first fixture pins the design resolution through a shared
 * override, so that screen prefixes give fixed numbers. The second runs on the headless engine,
 * and its resolution test clears the override to reach the director's view.
 */
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "framework/base/IntrusivePtr.h"
#include "framework/base/ValueFormats.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <vector>

using engine::Color3B;
using engine::Color4B;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {
class ValueFormats : public ::testing::Test {
protected:
    // The screen numbers expected below derive from this size: the right edge is 1366, the top
    // 768, the middle 683 by 384.
    void SetUp() override { setDesignResolutionOverride(Size(1366, 768)); }
    // The override lives outside the fixture, so it would outlast the test and hide the view's own
    // resolution from whatever reads it next.
    void TearDown() override { setDesignResolutionOverride(std::nullopt); }
};
} // namespace

TEST_F(ValueFormats, Points)
{
    struct Case {
        const char* text;
        Vec2 expected;
    };
    // A side or corner prefix moves the origin: "righttop:-10x-20" is 1366 - 10 by 768 - 20, so
    // 1356x748, and "lefthalf:5x10" is 5 by 384 + 10. After "frame:" the numbers are factors of
    // the screen, so 0.5x0.25 gives 683x192. Parts joined by "add:" are read as points of their
    // own and summed: "10x10add:righttop:0x0" is 10 + 1366 by 10 + 768.
    const Case cases[] = {
        {"10x20", {10, 20}},
        {"-1.5x2.25", {-1.5f, 2.25f}},
        {"", {0, 0}},
        {"15", {0, 0}},  // no "x"
        {"x", {0, 0}},
        {"3x", {3, 0}},
        {"1x2x3", {1, 2}}, // split at the first "x"
        {"0.5x-0.25", {0.5f, -0.25f}},
        {"x2", {0, 2}},
        {"12345678x1", {12345678, 1}}, // more digits than the short reading takes
        {"1.5.5x2", {1.5f, 2}},
        {"-x-", {0, 0}},
        {"2 x3", {2, 3}},
        {"frame:0.5x0.25", {683, 192}},
        {"right:-10x5", {1356, 5}},
        {"top:5x-10", {5, 758}},
        {"righttop:-10x-20", {1356, 748}},
        {"halfbottom:10x5", {693, 5}},
        {"halftop:10x-5", {693, 763}},
        {"lefthalf:5x10", {5, 394}},
        {"righthalf:-5x10", {1361, 394}},
        {"right:", {1366, 0}},
        {" right:1x1", {0, 1}}, // a prefix counts only at the very start
        {"Right:1x1", {0, 1}},
        {"10x20add:5x-5", {15, 15}},
        {"righttop:-10x-20add:-5x5", {1351, 753}},
        {"10x10add:righttop:0x0", {1376, 778}}, // the offset may use a prefix too
        {"1x1add:2x2add:3x3", {6, 6}},
        {"add:4x4", {4, 4}},
        {"4x4add:", {4, 4}},
    };
    for (const Case& c : cases) {
        Vec2 p = strToPoint(c.text);
        EXPECT_EQ(p, c.expected) << "text: " << c.text << " gave " << p.x << "x" << p.y;
    }
}

TEST_F(ValueFormats, ScreenPrefixesFollowTheDesignResolution)
{
    // Replaces the size SetUp installed. The prefixes must follow at the next read, so a reader
    // may not keep a resolution from an earlier call: 1024 - 10 is 1014, and half of 1024 is 512.
    setDesignResolutionOverride(Size(1024, 768));
    EXPECT_EQ(designResolution(), Size(1024, 768));
    EXPECT_EQ(strToPoint("righttop:-10x-20"), Vec2(1014, 748));
    EXPECT_EQ(strToPoint("halfbottom:0x0"), Vec2(512, 0));
}

TEST_F(ValueFormats, SizesAndRectangles)
{
    EXPECT_EQ(strToSize("100x50"), Size(100, 50));
    // Sizes take the point prefixes too; a factor of 1 on both axes is the full screen.
    EXPECT_EQ(strToSize("frame:1x1"), Size(1366, 768));
    EXPECT_EQ(strToSize(""), Size());

    struct Case {
        const char* text;
        Rect expected;
    };
    // The comma parts position from size, and an absent half reads as zeros. Either half may have
    // its own prefix: "right:-100x0" gives 1366 - 100 = 1266, and "frame:0.5x1" gives 683x768.
    const Case cases[] = {
        {"10x20,30x40", {10, 20, 30, 40}},
        {"10x20", {10, 20, 0, 0}},
        {",30x40", {0, 0, 30, 40}},
        {"10x20,", {10, 20, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"right:-100x0,frame:0.5x1", {1266, 0, 683, 768}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToRect(c.text), c.expected) << "text: " << c.text;
}

TEST_F(ValueFormats, Integers)
{
    struct Case {
        const char* text;
        int expected;
    };
    // Reading stops at the first character that does not belong to the number, so "3.9" gives 3
    // and "7-" gives 7. Values out of range stop at the nearest int limit and must not wrap:
    // 2147483648 is one more than INT_MAX and reads as INT_MAX.
    const Case cases[] = {
        {"", 0},         {"42", 42},          {"-7", -7},   {" 5", 5},
        {"12abc", 12},   {"abc", 0},          {"3.9", 3},   {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"999999999", 999999999}, {"-999999999", -999999999}, {"2147483647", INT_MAX}, {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN}, {"-", 0}, {"+5", 5}, {"-0", 0}, {"7-", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToInt(c.text), c.expected) << "text: " << c.text;
}

TEST_F(ValueFormats, Floats)
{
    struct Case {
        const char* text;
        float expected;
    };
    // "5..5" is the random range form with equal ends, so it gives 5 whatever is drawn.
    const Case cases[] = {{"", 0}, {"1.5", 1.5f}, {"-2.25", -2.25f}, {"abc", 0}, {"7", 7}, {"5..5", 5}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(strToFloat(c.text), c.expected) << "text: " << c.text;
}

// Decimals are read to the very bit the general parser gives, however they
// are taken apart.
TEST_F(ValueFormats, FloatsRoundAsTheStandardParser)
{
    // The list mixes short decimals with texts that strain rounding: 16777217 is 2^24 + 1, the
    // first whole number a float cannot hold, and 3.4028235e38 is the largest finite float.
    const char* const texts[] = {
        "0.1",      "0.3",        "-0.5",  "1.25",  "3",      "120",       "0.0000001", "9999999", "1234.567",
        "12345678", "0.12345678", "-0",    "5.",    ".5",     "-.75",      "007.50",    "1e3",     "16777217",
        "0.7",      "2.675",      "-3.14", "65535", "0.0625", "100000000", "3.4028235e38",
    };
    for (const char* text : texts) {
        std::string_view view = text;
        float expected = 0;
        auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), expected);
        // Guards the reference value. If the standard parser stopped early, the comparison below
        // would be with the value of a mere prefix.
        ASSERT_TRUE(error == std::errc() && end == view.data() + view.size()) << text;
        // Comparing bits tells -0 from 0, which are equal as floats, and allows no error in the
        // last place.
        EXPECT_EQ(std::bit_cast<uint32_t>(strToFloat(text)), std::bit_cast<uint32_t>(expected)) << "text: " << text;
    }
}

TEST_F(ValueFormats, RandomRangeStaysWithinBoundsAndFollowsTheSeed)
{
    struct Case {
        const char* text;
        float low, high;
    };
    // The dots separate the bounds, which may be negative, fractional or in exponent form.
    const Case cases[] = {{"2..5", 2, 5}, {"-3..-1", -3, -1}, {"0..0.001", 0, 0.001f}, {"100..1e6", 100, 1e6f}};
    for (const Case& c : cases) {
        // A fixed seed makes a failure repeatable and lets the second loop below replay the same
        // draws.
        engine::setRandomSeed(1234);
        // Starting each extreme at the opposite bound lets the draws pull it towards its own end.
        float lowest = c.high, highest = c.low;
        std::vector<float> draws;
        for (int i = 0; i < 2000; ++i) {
            float v = strToFloat(c.text);
            ASSERT_GE(v, c.low) << c.text;
            // The upper bound is excluded and the lower one is allowed, so the range is half open.
            ASSERT_LT(v, c.high) << c.text;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
            draws.push_back(v);
        }
        // Spread over the range, not stuck at one end.
        float span = c.high - c.low;
        // For "2..5" the span is 3, so the lowest draw must fall below 2.15 and the highest above
        // 4.85. With 2000 even draws, missing either twentieth of the range is practically
        // impossible.
        EXPECT_LT(lowest, c.low + span * 0.05f) << c.text;
        EXPECT_GT(highest, c.high - span * 0.05f) << c.text;

        // Seeding again must give the same sequence. This holds as long as nothing else draws from
        // the generator in between and a read takes the same number of draws as before.
        engine::setRandomSeed(1234);
        for (float expected : draws)
            ASSERT_EQ(strToFloat(c.text), expected) << c.text;
    }
}

TEST_F(ValueFormats, RandomFormInsidePoints)
{
    engine::setRandomSeed(99);
    for (int i = 0; i < 200; ++i) {
        // The text is split at the "x" first, and then each side is read as a range: 10 to 20 for
        // x, -5 to 5 for y. The minus after the "x" belongs to the second range.
        Vec2 p = strToPoint("10..20x-5..5");
        ASSERT_GE(p.x, 10);
        ASSERT_LT(p.x, 20);
        ASSERT_GE(p.y, -5);
        ASSERT_LT(p.y, 5);
    }
}

TEST_F(ValueFormats, Booleans)
{
    for (const char* yes : {"yes", "Yes", "true", "True"})
        EXPECT_TRUE(strToBool(yes)) << yes;
    // The match covers the whole text and minds case, so full capitals, a "1" or a space on either
    // side read as false.
    for (const char* no : {"", "no", "YES", "TRUE", "1", " yes", "yes "})
        EXPECT_FALSE(strToBool(no)) << no;
    EXPECT_EQ(boolToStr(true), "yes");
    EXPECT_EQ(boolToStr(false), "no");
    // What is written must read back as the same value.
    EXPECT_TRUE(strToBool(boolToStr(true)));
}

TEST_F(ValueFormats, Colours)
{
    struct Case3 {
        const char* text;
        Color3B expected;
    };
    // The text is cut into pairs from the left, and a missing pair reads as 0: "FF8" is FF, then
    // 8, then nothing, so 255, 8, 0. In "-F80aB" the first pair starts with no hex digit and gives
    // 0, while 80 and aB still give 128 and 171. A fourth pair is ignored here. Empty text is
    // white, not black.
    const Case3 rgb[] = {
        {"FF8000", {255, 128, 0}}, {"ff8000", {255, 128, 0}}, {"", {255, 255, 255}},
        {"000000", {0, 0, 0}},     {"FF", {255, 0, 0}},       {"FF8", {255, 8, 0}},
        {"zzzzzz", {0, 0, 0}},     {"FF8000FF", {255, 128, 0}}, {"a1B2c3", {161, 178, 195}}, {"FF800z", {255, 128, 0}},
        // A pair reads its leading hex digits; none reads as 0.
        {"F", {15, 0, 0}},         {"Fz8000", {15, 128, 0}}, {"-F80aB", {0, 128, 171}},
    };
    for (const Case3& c : rgb)
        EXPECT_EQ(strToColor3B(c.text), c.expected) << "text: " << c.text;

    struct Case4 {
        const char* text;
        Color4B expected;
    };
    // The fourth pair is the alpha: hex 40 is 64. An alpha written as 00 stays transparent, so it
    // must be told apart from one that is absent.
    const Case4 rgba[] = {
        {"FF800040", {255, 128, 0, 64}},
        {"", {255, 255, 255, 255}},
        {"000000FF", {0, 0, 0, 255}},
        {"00000000", {0, 0, 0, 0}},
        {"102030", {16, 32, 48, 255}}, // no alpha given: opaque, not invisible
    };
    for (const Case4& c : rgba)
        EXPECT_EQ(strToColor4B(c.text), c.expected) << "text: " << c.text;
}

TEST_F(ValueFormats, BlendModes)
{
    // These are the OpenGL blend factor values. A BlendFunc lists the source factor first, then
    // the destination.
    constexpr unsigned ZERO = 0, ONE = 1, SRC_ALPHA = 0x0302, ONE_MINUS_SRC_ALPHA = 0x0303;
    struct Case {
        const char* text;
        BlendFunc expected;
    };
    // Unknown, empty or differently capitalised names fall back to {ONE, ZERO}, the same pair as
    // "disable", so a caller cannot tell a misspelt mode from a disabled one by the result.
    const Case cases[] = {
        {"additive", {SRC_ALPHA, ONE}},
        {"disable", {ONE, ZERO}},
        {"alphapremultiplied", {ONE, ONE_MINUS_SRC_ALPHA}},
        {"alphanonpremultiplied", {SRC_ALPHA, ONE_MINUS_SRC_ALPHA}},
        {"", {ONE, ZERO}},
        {"Additive", {ONE, ZERO}},
        {"nonsense", {ONE, ZERO}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToBlendFunc(c.text), c.expected) << "text: " << c.text;
}

TEST_F(ValueFormats, NameLists)
{
    using Names = std::vector<std::string>;
    struct Case {
        const char* text;
        Names expected;
    };
    // Empty entries are dropped wherever they stand, but spaces are kept: " imp" is not the same
    // name as "imp".
    const Case cases[] = {
        {"", {}},
        {"imp", {"imp"}},
        {"imp,ghoul", {"imp", "ghoul"}},
        {",imp,,ghoul,", {"imp", "ghoul"}},
        {" imp, ghoul", {" imp", " ghoul"}},
        {",", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strToList(c.text), c.expected) << "text: [" << c.text << "]";
}

TEST_F(ValueFormats, StrechRules)
{
    using Mode = Strech::Mode;
    struct Case {
        const char* text;
        Mode mode;
        Size size;
        // A limit that is not given stays empty, which differs from a limit of 0. Rows in the
        // table that leave these out get empty ones.
        std::optional<float> maxx, maxy, minx, miny;
    };
    // The text is a size, a colon, a mode and optional limits in brackets. The limits hold colons
    // of their own, so the last colon of the whole text is not always the one before the mode. The
    // key maxu fills maxScaleY. An unknown or missing mode gives none, even when the size before
    // it is good.
    const Case cases[] = {
        {"100x50:min", Mode::min, {100, 50}},
        {"100x50:max", Mode::max, {100, 50}},
        {"100x50:x", Mode::x, {100, 50}},
        {"100x50:y", Mode::y, {100, 50}},
        {"100x50:xy", Mode::xy, {100, 50}},
        {"frame:1x1:xy", Mode::xy, {1366, 768}}, // the mode follows the last colon
        {"100x50:min[maxx:2,maxu:3,minx:0.5,miny:0.25]", Mode::min, {100, 50}, 2, 3, 0.5f, 0.25f},
        {"100x50:x[maxx:1.5]", Mode::x, {100, 50}, 1.5f},
        {"100x50:x[maxx:1.5", Mode::x, {100, 50}, 1.5f}, // unclosed bracket
        {"100x50", Mode::none},
        {"100x50:stretch", Mode::none},
        {"100x50:", Mode::none},
        {"[maxx:1]", Mode::none},
        {"", Mode::none},
    };
    for (const Case& c : cases) {
        Strech rule = strToStrech(c.text);
        EXPECT_EQ(rule.mode, c.mode) << c.text;
        EXPECT_EQ(rule.empty(), c.mode == Mode::none) << c.text;
        // Without a mode the size and the limits mean nothing, so they are not compared.
        if (c.mode == Mode::none)
            continue;
        EXPECT_EQ(rule.boundingSize, c.size) << c.text;
        // The optionals are compared as they are, so a limit set where none was written fails as
        // well as a wrong number.
        EXPECT_EQ(rule.maxScaleX, c.maxx) << c.text;
        EXPECT_EQ(rule.maxScaleY, c.maxy) << c.text;
        EXPECT_EQ(rule.minScaleX, c.minx) << c.text;
        EXPECT_EQ(rule.minScaleY, c.miny) << c.text;
    }
}

namespace {
// Offers applyStrech the same methods as an engine node, over plain fields the test can read back,
// so no engine has to run. The test fills it by position, so the order of size, scaleX and scaleY
// matters.
struct FakeNode {
    Size size;
    float scaleX = 1, scaleY = 1;
    Size getContentSize() const { return size; }
    float getScaleX() const { return scaleX; }
    float getScaleY() const { return scaleY; }
    void setScaleX(float s) { scaleX = s; }
    void setScaleY(float s) { scaleY = s; }
};
} // namespace

TEST_F(ValueFormats, ApplyingStrechRules)
{
    // The mode picks from the two factors, then the limits act on each axis by itself. With
    // factors 2 and 0.5, "min" takes 0.5 for both, and "[minx:1]" then lifts x alone to 1. The
    // modes "x" and "y" leave the other axis at its old scale, as does an unknown mode for both.
    struct Case {
        const char* rule;
        Size content;
        float scaleX, scaleY;
        float expectedX, expectedY;
    };
    // Content 50x100 towards 100x50: sx = 2, sy = 0.5.
    const Case cases[] = {
        {"100x50:min", {50, 100}, 1, 1, 0.5f, 0.5f},
        {"100x50:max", {50, 100}, 1, 1, 2, 2},
        {"100x50:x", {50, 100}, 1, 3, 2, 3},
        {"100x50:y", {50, 100}, 3, 1, 3, 0.5f},
        {"100x50:xy", {50, 100}, 1, 1, 2, 0.5f},
        {"100x50:xy[maxx:1.5,miny:0.75]", {50, 100}, 1, 1, 1.5f, 0.75f},
        {"100x50:max[maxu:1]", {50, 100}, 1, 1, 2, 1},
        {"100x50:min[minx:1]", {50, 100}, 1, 1, 1, 0.5f},
        {"100x50:other", {50, 100}, 3, 3, 3, 3},
        {"100x50:xy", {0, 100}, 3, 3, 3, 3}, // zero content: nothing happens
        {"100x50:xy", {50, 0}, 3, 3, 3, 3},
        // A mirrored node stays mirrored, whatever the mode and the limits.
        {"100x50:xy", {50, 100}, -1, 1, -2, 0.5f},
        {"100x50:y", {50, 100}, -3, 1, -3, 0.5f},
        {"100x50:x[maxx:1.5]", {50, 100}, -1, 1, -1.5f, 1},
        {"100x50:min[minx:1]", {50, 100}, -1, 1, -1, 0.5f},
        {"100x50:xy", {50, 100}, 1, -1, 2, -0.5f},
        {"100x50:x[maxx:-1]", {50, 100}, 1, 1, 1, 1}, // a limit bounds the size, never the sign
    };
    for (const Case& c : cases) {
        FakeNode node{c.content, c.scaleX, c.scaleY};
        applyStrech(node, strToStrech(c.rule));
        // The starting scale is printed because the same rule stands in several rows.
        EXPECT_FLOAT_EQ(node.scaleX, c.expectedX) << c.rule << " from " << c.scaleX;
        EXPECT_FLOAT_EQ(node.scaleY, c.expectedY) << c.rule << " from " << c.scaleY;
    }
}

namespace {
class NodePaths : public sw_test::HeadlessTest {};

// Creates a node under the given parent, or as the root of its own tree when the parent is null.
// The returned pointer keeps such a root alive, so the caller must hold on to it.
IntrusivePtr<engine::Node> named(engine::Node* parent, const char* name)
{
    auto node = engine::Node::create();
    node->setName(name);
    if (parent)
        parent->addChild(node.get());
    return node;
}
} // namespace

TEST_F(NodePaths, FollowNamesParentsAndTheScene)
{
    engine::Scene* scene = runEmptyScene();
    auto menu = named(scene, "menu");
    auto play = named(menu.get(), "play");
    auto label = named(play.get(), "label");
    // Its name is empty, so a lookup that compared an empty path with the children's names could
    // wrongly find it.
    auto unnamed = engine::Node::create();
    menu->addChild(unnamed.get());
    // This tree hangs under no scene, which lets the table try an absolute path from outside.
    auto loose = named(nullptr, "loose");
    auto looseChild = named(loose.get(), "child");

    struct Case {
        engine::Node* from;
        const char* path;
        engine::Node* expected;
    };
    // A path is followed one name at a time: ".." goes up, "." stays, and a leading "/" starts at
    // the scene. From label, "../../play/label" climbs to play and menu and comes down to label
    // again. A trailing or doubled slash leaves an empty name, which finds nothing, so "play/" is
    // null although play exists. A miss on the way ends the search with null.
    const Case cases[] = {
        {menu.get(), "play", play.get()},
        {menu.get(), "play/label", label.get()},
        {label.get(), "..", play.get()},
        {label.get(), "../..", menu.get()},
        {label.get(), "./../.", play.get()},
        {label.get(), "../../play/label", label.get()},
        {label.get(), "/menu/play", play.get()},
        {label.get(), "/", scene},
        {menu.get(), "missing", nullptr},
        {menu.get(), "missing/label", nullptr},
        {menu.get(), "", nullptr},        // an empty name finds no child, not the unnamed one
        {menu.get(), "play/", nullptr},
        {menu.get(), "play//label", nullptr},
        {scene, "../..", nullptr},        // above the root
        {looseChild.get(), "/menu", menu.get()}, // not in a scene: the running one
        {looseChild.get(), "..", loose.get()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getNodeByPath(c.from, c.path), c.expected) << c.from->getName() << " + " << c.path;
}

TEST_F(NodePaths, DesignResolutionComesFromTheDirector)
{
    // With no override the resolution is taken from the director's view, so the change made to the
    // view below must show at the next read.
    setDesignResolutionOverride(std::nullopt);
    EXPECT_EQ(designResolution(), Size(1366, 768));
    engine::Director::shared().getView()->setDesignResolutionSize(1024, 768);
    EXPECT_EQ(strToPoint("righttop:-10x-20"), Vec2(1014, 748));
}

TEST_F(NodePaths, StrechAppliesToEngineNodes)
{
    auto node = engine::Node::create();
    node->setContentSize(Size(50, 100));
    // Mirrored in x. The factors are 100 / 50 = 2 and 50 / 100 = 0.5, "max" takes 2 for both axes,
    // and the sign is kept, giving -2 and 2.
    node->setScale(-1, 1);
    applyStrech(*node, strToStrech("100x50:max"));
    EXPECT_FLOAT_EQ(node->getScaleX(), -2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2);
}
