/*
 * Checks the reading of property lists from text and from files. A parse gives either a root value
 * or nothing, and a refusal is logged with the name passed in. Values are then looked up by key
 * and converted on request, with a fallback for what is missing or does not convert. Most tests
 * parse a short body through a helper, while broken documents go to the parser directly because
 * their outer elements are part of the test.
 */
#include "engine/resources/FileUtils.h"
#include "engine/resources/PropertyList.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// Wraps a body in a valid header and root, so that a failure can only come from the body. Messages
// about it carry the name "test.plist".
std::optional<PlistValue> parseBody(const std::string& body)
{
    return PropertyList::parse("<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>", "test.plist");
}
} // namespace

TEST(PropertyList, ReadsEveryValueKind)
{
    auto root = parseBody(R"(<dict>
        <key>name</key><string>fire</string>
        <key>count</key><integer>-12</integer>
        <key>speed</key><real>2.5</real>
        <key>on</key><true/>
        <key>off</key><false/>
        <key>list</key><array><integer>1</integer><string>two</string><dict/></array>
        <key>nested</key><dict><key>inner</key><real>1e3</real></dict>
    </dict>)");
    ASSERT_TRUE(root);
    // Refers into root, which must therefore stay alive while v is used.
    const PlistValue& v = *root;
    EXPECT_TRUE(v.isDict());
    EXPECT_EQ(v["name"].asString(), "fire");
    EXPECT_EQ(v["count"].asInt(), -12);
    EXPECT_DOUBLE_EQ(v["speed"].asReal(), 2.5);
    EXPECT_TRUE(v["on"].asBool());
    // The fallback is the opposite of the expected value, so the result proves that the element
    // was read.
    EXPECT_FALSE(v["off"].asBool(true));
    ASSERT_EQ(v["list"].items().size(), 3u);
    EXPECT_EQ(v["list"].items()[1].asString(), "two");
    EXPECT_TRUE(v["list"].items()[2].isDict());
    EXPECT_FLOAT_EQ(v["nested"]["inner"].asFloat(), 1000.f);
    EXPECT_TRUE(v["missing"].isNone());
    // A lookup in something that is not a dictionary gives an empty value as well, so lookups can
    // be chained without checking each step.
    EXPECT_TRUE(v["name"]["not a dict"].isNone());
}

TEST(PropertyList, ConversionsBetweenNumbersTextAndBooleans)
{
    struct Case {
        const char* element;
        int asInt;
        double asReal;
        bool asBool;
        const char* asString;
    };
    // Numbers are read with fallback -1 and booleans with false, so a -1 in this table means no
    // conversion was possible. Fractions are cut towards zero: 3.75 becomes 3 and -2.5 becomes -2,
    // not -3.
    const Case cases[] = {
        {"<string>42</string>", 42, 42, false, "42"}, // not a boolean word: the fallback
        {"<string>3.75</string>", 3, 3.75, false, "3.75"},
        {"<string>YES</string>", -1, -1, true, "YES"},
        {"<string>text</string>", -1, -1, false, "text"},
        {"<integer>7</integer>", 7, 7, true, "7"},
        {"<real>-2.5</real>", -2, -2.5, true, "-2.5"},
        {"<true/>", 1, 1, true, "true"},
        {"<real>1e300</real>", -1, 1e300, true, "1e+300"}, // too big for an int
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        auto v = parseBody(std::string("<dict><key>v</key>") + c.element + "</dict>");
        ASSERT_TRUE(v);
        EXPECT_EQ((*v)["v"].asInt(-1), c.asInt);
        EXPECT_DOUBLE_EQ((*v)["v"].asReal(-1), c.asReal);
        EXPECT_EQ((*v)["v"].asBool(false), c.asBool);
        EXPECT_EQ((*v)["v"].asString(), c.asString);
    }
}

TEST(PropertyList, LaterOfTwoEqualKeysWins)
{
    auto v = parseBody("<dict><key>a</key><integer>1</integer><key>b</key><integer>2</integer>"
                       "<key>a</key><integer>3</integer></dict>");
    ASSERT_TRUE(v);
    // The repeated key replaces its earlier value and adds no entry, so three pairs leave two.
    EXPECT_EQ(v->size(), 2u);
    EXPECT_EQ((*v)["a"].asInt(), 3);
}

TEST(PropertyList, BrokenDocumentsAreRefusedWithTheirName)
{
    sw_test::LogCapture logs;
    const char* cases[] = {
        "<plist><dict><key>a</key>",                                // cut off
        "<notaplist/>",                                             // wrong root
        "<plist></plist>",                                          // empty
        "<plist><dict><key>a</key></dict></plist>",                 // key without value
        "<plist><dict><string>x</string></dict></plist>",           // value without key
        "<plist><dict><key>a</key><blob/></dict></plist>",          // unknown element
        "",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Each case must log the name by itself. Without this the message of the first case would
        // do for all of them.
        logs.clear();
        EXPECT_FALSE(PropertyList::parse(text, "broken.plist"));
        EXPECT_TRUE(logs.contains("broken.plist"));
    }
}

TEST(PropertyList, BadNumberIsKeptAsTextAndReported)
{
    sw_test::LogCapture logs;
    // A number has to use up the whole text: "12abc" is not read as 12, and asInt falls back to
    // -1. One bad number does not cost the rest of the document.
    auto v = parseBody("<dict><key>n</key><integer>12abc</integer></dict>");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["n"].asInt(-1), -1);
    EXPECT_TRUE(logs.contains("test.plist"));
}

TEST(PropertyList, DeepNestingIsRefusedNotRecursedInto)
{
    sw_test::LogCapture logs;
    std::string body;
    // As many elements are closed as opened, so the text is well formed and its depth is the one
    // reason to refuse it. Following 10000 levels by recursion could use up the stack.
    for (int i = 0; i < 10000; ++i)
        body += "<array>";
    for (int i = 0; i < 10000; ++i)
        body += "</array>";
    EXPECT_FALSE(parseBody(body));
    EXPECT_TRUE(logs.contains("nesting"));
    // Three levels are accepted, so the limit does not forbid nested arrays as such.
    body = "<array><array><array></array></array></array>";
    EXPECT_TRUE(parseBody(body));
}

TEST(PropertyList, LoadsFilesAlongTheSearchPaths)
{
    sw_test::LogCapture logs;
    // Set before loading, because the names passed to load are relative and are resolved against
    // these settings.
    FileUtils::shared().setResourceRoot(SW_TEST_DATA "/resources");
    FileUtils::shared().setSearchPaths({""});
    auto v = PropertyList::load("notatlas.plist");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["maxParticles"].asInt(), 50);
    EXPECT_FLOAT_EQ((*v)["duration"].asFloat(), -1.f);
    // An absent file gives an empty result and a log line with its name, the same as a broken
    // document.
    EXPECT_FALSE(PropertyList::load("absent.plist"));
    EXPECT_TRUE(logs.contains("absent.plist"));
}
