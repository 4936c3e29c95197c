#include "engine/base/Log.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"
#include "tests/support/GuardedPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {
using macros = xmlLoader::macros;

class Macros : public ::testing::Test {
protected:
    void SetUp() override
    {
        macros::clear();
        engine::setLogEcho(false);
        engine::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override
    {
        engine::setLogSink({});
        engine::setLogEcho(true);
        macros::clear();
    }
    std::vector<std::string> lines;
};
} // namespace

TEST_F(Macros, SetGetEraseClear)
{
    macros::set("level", "3");
    EXPECT_TRUE(macros::has("level"));
    EXPECT_EQ(macros::get("level"), "3");
    macros::set("level", "4");
    EXPECT_EQ(macros::get("level"), "4");
    macros::erase("level");
    EXPECT_FALSE(macros::has("level"));
    EXPECT_EQ(macros::get("level"), "");
    macros::erase("never"); // erasing an unknown name is harmless
    macros::set("a", "1");
    macros::set("b", "2");
    macros::clear();
    EXPECT_FALSE(macros::has("a"));
    EXPECT_FALSE(macros::has("b"));
}

TEST_F(Macros, ExpandsReferences)
{
    macros::set("a", "1");
    macros::set("b", "##a##0");
    macros::set("snd", "audio/click.ogg");
    macros::set("empty", "");
    macros::set("open", "##"); // a value may supply half of a reference
    macros::set("hash", "#");
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"##a##", "1"},
        {"##b##x2", "10x2"},
        {"x##a##y##b##z", "x1y10z"},
        {"##undefined##", "undefined"},
        {"pre##undefined##post", "preundefinedpost"},
        {"####", ""},
        {"##empty##!", "!"},
        {"##snd##", "audio/click.ogg"},
        {"one ## only", "one ## only"},
        {"##open##a##", "1"}, // "##" + "a##" re-forms a reference to a
        {"a#b##a##", "a#b1"},
        {"##a##b#", "1b#"},
        {"x##hash##y", "x#y"},
        {"##hash###a##", "1"}, // "#" + "#a##" re-forms one too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(macros::parse(c.text), c.expected) << "text: " << c.text;
        // The copy-free form gives the same, and the text itself when it has no reference.
        std::string storage;
        std::string_view text = c.text;
        std::string_view expanded = macros::expand(text, storage);
        EXPECT_EQ(expanded, c.expected) << "text: " << c.text;
        if (text.find("##") == std::string_view::npos) {
            EXPECT_EQ(expanded.data(), text.data()) << "text: " << c.text;
        }
    }
    EXPECT_TRUE(lines.empty());
}

// One reference with pieces of every size around it: each piece arrives
// whole, and only the text's own bytes are read as the text, whatever
// follows it in memory.
TEST_F(Macros, ExpansionsKeepEveryPieceAndReadOnlyTheText)
{
    const size_t sizes[] = {0, 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 30};
    for (size_t valueSize : sizes) {
        const std::string value(valueSize, 'v');
        macros::set("m", value);
        for (size_t before : sizes) {
            for (size_t after : sizes) {
                const std::string text = std::string(before, 'b') + "##m##" + std::string(after, 'a');
                const std::string expected = std::string(before, 'b') + value + std::string(after, 'a');
                // The text in a buffer that goes on with marks and the name again.
                const std::string buffer = text + "##m####";
                const std::string_view view(buffer.data(), text.size());
                std::string storage;
                EXPECT_EQ(macros::expand(view, storage), expected) << text;
            }
        }
    }
    // A text ending its page, the next one unreadable.
    macros::set("a", "1");
    const sw_test::GuardedPage page;
    ASSERT_NE(page.bytes(), nullptr);
    const size_t kPage = page.size();
    for (const char* text : {"##a##", "x##a##y", "#", "plain"}) {
        const size_t size = std::strlen(text);
        // At the very end of the page, and where a window read from it ends
        // there, the bytes after the text all marks.
        for (char* at : {page.bytes() + kPage - size, page.bytes() + kPage - 16}) {
            std::memset(page.bytes() + kPage - 16, '#', 16);
            std::memcpy(at, text, size);
            std::string storage;
            EXPECT_EQ(macros::expand(std::string_view(at, size), storage), macros::parse(text)) << text;
        }
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(Macros, DefinitionsTakeEffectAtUseTime)
{
    macros::set("b", "##a##0");
    macros::set("a", "1");
    EXPECT_EQ(strToPoint(macros::parse("##b##x2")), engine::Vec2(10, 2));
    macros::set("a", "7");
    EXPECT_EQ(macros::parse("##b##"), "70");
}

TEST_F(Macros, SelfReferenceIsLoggedAndLeftUnexpanded)
{
    macros::set("loop", "x##loop##");
    macros::set("ping", "##pong##");
    macros::set("pong", "a##ping##");
    macros::set("ok", "fine");
    struct Case {
        const char* text;
        const char* culprit;
    };
    const Case cases[] = {
        {"##loop##", "loop"},
        {"##ok## then ##ping##", "ping"},
    };
    for (const Case& c : cases) {
        lines.clear();
        EXPECT_EQ(macros::parse(c.text), c.text);
        std::string storage;
        EXPECT_EQ(macros::expand(c.text, storage), c.text);
        ASSERT_EQ(lines.size(), 2u) << c.text;
        EXPECT_NE(lines[0].find(std::string("[") + c.culprit + "]"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], lines[0]);
    }
}

TEST_F(Macros, RunawayExpansionIsCapped)
{
    // No cycle, but every level doubles the text: 2^24 copies without a cap.
    for (int i = 0; i < 24; ++i) {
        std::string next = "##m" + std::to_string(i + 1) + "##";
        macros::set("m" + std::to_string(i), next + next);
    }
    macros::set("m24", "leaf");
    EXPECT_EQ(macros::parse("##m0##"), "##m0##");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("too far"), std::string::npos) << lines[0];
}

TEST_F(Macros, NestingDepthIsCapped)
{
    auto chain = [](int length) {
        macros::clear();
        for (int i = 0; i < length; ++i)
            macros::set("c" + std::to_string(i), "##c" + std::to_string(i + 1) + "##");
        macros::set("c" + std::to_string(length), "end");
    };
    chain(20);
    EXPECT_EQ(macros::parse("##c0##"), "end");
    EXPECT_TRUE(lines.empty());

    chain(100);
    EXPECT_EQ(macros::parse("<##c0##>"), "<##c0##>");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("deeper"), std::string::npos) << lines[0];
}

// The same reference expanded again after each change to the table: an
// expansion must never use a value the table no longer holds.
TEST_F(Macros, RepeatedReferenceFollowsEveryChange)
{
    struct Step {
        void (*change)();
        const char* expected;
    };
    const Step steps[] = {
        {[] {}, "x=m;"},
        {[] { macros::set("m", "1"); }, "x=1;"},
        {[] {}, "x=1;"},
        {[] { macros::set("m", "22"); }, "x=22;"},
        {[] { macros::set("other", "3"); }, "x=22;"},
        {[] { macros::erase("m"); }, "x=m;"},
        {[] { macros::set("m", "4"); }, "x=4;"},
        {[] { macros::clear(); }, "x=m;"},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].change();
        std::string storage;
        EXPECT_EQ(macros::expand("x=##m##;", storage), steps[i].expected) << "step " << i;
        EXPECT_EQ(macros::parse("x=##m##;"), steps[i].expected) << "step " << i;
    }
}
