/*
 * Exercises text measuring from font file to wrapped lines: parsing of .fnt files and their damage
 * reports, TrueType loading, measuring and rendering, the mapping of system font names to files,
 * UTF-8 decoding, and the wrapping done by layoutText. Wrapping is checked against a bitmap font,
 * a TrueType font and a made-up font with easy widths, since layoutText needs only the Font
 * interface. The font classes keep static caches, so the fixture resets the search paths before a
 * test and purges fonts and textures after it. LogCapture collects the messages that the failure
 * tests compare.
 */
#include "engine/resources/FileUtils.h"
#include "engine/resources/FontBitmap.h"
#include "engine/resources/FontLayout.h"
#include "engine/resources/FontTrueType.h"
#include "engine/resources/TextureCache.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
// Relative names resolve against the test resources, not the game's content. Tests may change the
// search paths freely, because SetUp sets them again for the next one.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::shared().setResourceRoot(SW_TEST_DATA "/resources");
        FileUtils::shared().setSearchPaths({""});
    }
    void TearDown() override
    {
        // Font caches are static and outlive a test. Without the purge, fonts loaded by one test
        // would still be there for tests that count open files or expect a fresh load.
        BitmapFont::purgeCache();
        TrueTypeFont::purgeCache();
        TextureCache::shared().removeAll();
    }
    sw_test::LogCapture logs;
};

// Digits are as wide as their value, every other character 1, so that
// expected widths can be read off the text.
class DigitFont : public Font {
public:
    float getLineHeight() const override { return 10; }
    // Sums over code points, not bytes, so a CJK character counts 1 although it takes three bytes.
    // There is no kerning, so widths simply add up: "2311" is 2+3+1+1 = 7.
    float getTextWidth(std::string_view text) const override
    {
        float w = 0;
        for (char32_t c : utf8ToUtf32(text))
            w += (c >= U'0' && c <= U'9') ? static_cast<float>(c - U'0') : 1.f;
        return w;
    }
};
} // namespace

TEST_F(FontTest, BitmapFontReadsMetricsGlyphsAndPages)
{
    auto font = BitmapFont::get("font.fnt");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->getFace(), "Test Sans");
    EXPECT_EQ(font->getFontSize(), 16);
    EXPECT_EQ(font->getLineHeight(), 16);
    EXPECT_EQ(font->getBase(), 12);
    ASSERT_EQ(font->pageCount(), 1u);
    ASSERT_NE(font->getPageTexture(0), nullptr);
    // The page picture goes through the shared TextureCache under its file name, so the font and a
    // direct lookup must yield the same object.
    EXPECT_EQ(font->getPageTexture(0), TextureCache::shared().getTextureForKey("font.png").get());

    const BitmapGlyph* b = font->getGlyph(U'B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->rect, Rect(10, 0, 11, 12));
    EXPECT_EQ(b->offset, Vec2(1, 2));
    EXPECT_EQ(b->xAdvance, 12);
    // Kerning belongs to an ordered pair: A before B is pulled in by 2, while B before A has no
    // entry and yields 0.
    EXPECT_EQ(font->getKerning(U'A', U'B'), -2);
    EXPECT_EQ(font->getKerning(U'B', U'A'), 0);
    EXPECT_NE(font->getGlyph(U'ж'), nullptr);
    EXPECT_EQ(font->getGlyph(U'Z'), nullptr);
    EXPECT_EQ(BitmapFont::get("font.fnt"), font);
}

TEST_F(FontTest, BitmapFontLineWidthAddsAdvancesAndKerning)
{
    auto font = BitmapFont::get("font.fnt");
    ASSERT_TRUE(font);
    struct Case {
        const char* text;
        float width;
    };
    // A advances 10 and B 12, so "AB" is 10 + 12 - 2 = 20 and "BA" is 22. "AB AB" is 20 + 5 + 20 =
    // 45, which makes the space 5 wide.
    const Case cases[] = {
        {"", 0}, {"A", 10}, {"AB", 20}, {"BA", 22}, {"AB AB", 45}, {"Aж", 23},
        {"AZA", 20}, // no glyph for Z: it takes no room
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(font->getTextWidth(c.text), c.width);
    }
}

TEST_F(FontTest, BitmapFontLayoutWrapsAtWords)
{
    auto font = BitmapFont::get("font.fnt");
    ASSERT_TRUE(font);
    // "AB AB" is 45 wide and does not fit in 30, so it breaks at the space; the newline then
    // starts a third line. The size is the widest line, 20, by 3 * 16 = 48.
    TextLayout layout = layoutText(*font, "AB AB\nA", 30);
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].text, "AB");
    EXPECT_EQ(layout.lines[0].width, 20);
    EXPECT_EQ(layout.lines[1].text, "AB");
    EXPECT_EQ(layout.lines[2].text, "A");
    EXPECT_EQ(layout.lines[2].width, 10);
    EXPECT_EQ(layout.size, Size(20, 48));
}

TEST_F(FontTest, ParseNeedsNoPageFiles)
{
    // Parsing alone records page names without loading textures, so metrics and widths work while
    // the page texture stays null.
    BitmapFont font;
    ASSERT_TRUE(font.parse("common lineHeight=20 base=15 pages=1\npage id=0 file=\"nowhere.png\"\n"
                           "char id=97 x=1 y=2 width=3 height=4 xoffset=0 yoffset=0 xadvance=7 page=0\n"
                           "char id=98 x=1 y=2 width=3 height=4 xoffset=0 yoffset=0 xadvance=7 page=5\n"));
    EXPECT_EQ(font.getLineHeight(), 20);
    EXPECT_EQ(font.getPageFile(0), "nowhere.png");
    EXPECT_EQ(font.getPageTexture(0), nullptr);
    EXPECT_EQ(font.getTextWidth("aa"), 14);
    // Its page is not in the file, so the glyph is dropped.
    EXPECT_EQ(font.getGlyph(U'b'), nullptr);
}

TEST_F(FontTest, LayoutTable)
{
    DigitFont font;
    struct Case {
        const char* text;
        float maxWidth;
        std::vector<std::string> lines;
    };
    // A maxWidth of 0 turns wrapping off, leaving only explicit newlines to break. Empty text has
    // no lines at all, but a newline at the end opens one more, empty line. In "1 2311 1" at width
    // 5, the middle word is 7 wide: "23" fills a line with 5, and the rest, "11", plus a space and
    // "1" comes to 4 and shares the next.
    const Case cases[] = {
        {"", 0, {}},
        {"11 11", 0, {"11 11"}},
        {"11 11", 5, {"11 11"}},             // exactly fits (1+1+1+1+1)
        {"11 11", 4, {"11", "11"}},          // the space at the break goes
        {"1\n\n1", 0, {"1", "", "1"}},
        {"1\n", 0, {"1", ""}},
        {"5 5 5", 5, {"5", "5", "5"}},
        {"99", 5, {"9", "9"}},               // too wide alone: one character a line
        {"1 2311 1", 5, {"1", "23", "11 1"}}, // the cut word's rest takes the next word
        {"1111111", 3, {"111", "111", "1"}}, // a word longer than the line is cut
        {"中文字", 2, {"中文", "字"}},       // no spaces needed between CJK characters
        {"  11", 0, {"  11"}},               // leading spaces stay
        {"a\r\nb", 0, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLayout layout = layoutText(font, c.text, c.maxWidth);
        std::vector<std::string> texts;
        float widest = 0;
        for (const TextLine& line : layout.lines) {
            texts.push_back(line.text);
            // The stored width must belong to the final text of the line, after a space at the
            // break has been dropped.
            EXPECT_EQ(line.width, font.getTextWidth(line.text));
            widest = std::max(widest, line.width);
        }
        EXPECT_EQ(texts, c.lines);
        // DigitFont lines are 10 high. For empty text widest stays 0 and there are no lines, so
        // the expected size is 0 by 0.
        EXPECT_EQ(layout.size, Size(widest, 10.f * static_cast<float>(c.lines.size())));
    }
}

TEST_F(FontTest, TrueTypeMetricsMatchTheRenderedLine)
{
    auto font = TrueTypeFont::getSystemFont("Arial", 24);
    ASSERT_TRUE(font);
    EXPECT_EQ(TrueTypeFont::getSystemFont("Arial", 24), font);
    EXPECT_NE(TrueTypeFont::getSystemFont("Arial", 30), font);
    // The bounds are loose on purpose of the font's own metrics: at size 24 a line may be between
    // 21.6 and 36 high.
    EXPECT_GT(font->getLineHeight(), 24.f * 0.9f);
    EXPECT_LT(font->getLineHeight(), 24.f * 1.5f);
    EXPECT_GT(font->getAscent(), font->getDescent());

    const float hello = font->getTextWidth("Hello");
    EXPECT_GT(hello, 0);
    EXPECT_GT(font->getTextWidth("Hello world"), hello);
    EXPECT_FLOAT_EQ(font->getTextWidth("iiii"), 4 * font->getTextWidth("i"));

    Image line;
    ASSERT_TRUE(font->renderLine("Hello", line, Color4B(255, 0, 0, 255)));
    // The picture is exactly as wide as the measured text, so layout and drawing agree without a
    // rounding gap.
    EXPECT_EQ(static_cast<float>(line.getWidth()), hello);
    EXPECT_GE(static_cast<float>(line.getHeight()), font->getAscent() + font->getDescent());
    // Looks for one fully covered pixel in pure red; the blended pixels at glyph edges would not
    // prove the colour. Both loops stop once it is found.
    bool inked = false;
    for (int y = 0; y < line.getHeight() && !inked; ++y)
        for (int x = 0; x < line.getWidth() && !inked; ++x)
            inked = line.getPixel(x, y).a == 255 && line.getPixel(x, y).r == 255 && line.getPixel(x, y).g == 0;
    EXPECT_TRUE(inked);
    EXPECT_FALSE(font->renderLine("", line));
}

TEST_F(FontTest, TrueTypeLayoutKeepsLinesWithinTheWidth)
{
    auto font = TrueTypeFont::get("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 20);
    ASSERT_TRUE(font);
    // The limit is exactly the width of the first three words, so the first line also checks that
    // a line equal to the limit still fits.
    const float max = font->getTextWidth("the quick brown");
    TextLayout layout = layoutText(*font, "the quick brown fox jumps over the lazy dog", max);
    ASSERT_GE(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[0].text, "the quick brown");
    for (const TextLine& line : layout.lines)
        EXPECT_LE(line.width, max);
    EXPECT_EQ(layout.size.height, font->getLineHeight() * static_cast<float>(layout.lines.size()));
}

TEST_F(FontTest, SystemFontNamesMapToBundledFilesFirst)
{
    EXPECT_EQ(TrueTypeFont::systemFontPath("Arial"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(TrueTypeFont::systemFontPath("Courier New"), "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    EXPECT_EQ(TrueTypeFont::systemFontPath("No Such Face"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");

    // A bundled copy under fonts/ along the search paths comes first.
    const std::string dir = FileUtils::shared().getWritablePath() + "sw_font_root/";
    ASSERT_TRUE(FileUtils::shared().createDirectory(dir + "fonts"));
    ASSERT_TRUE(FileUtils::shared().writeStringToFile(
        FileUtils::shared().getStringFromFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
        dir + "fonts/DejaVuSans.ttf"));
    // The extra directory comes second, after the resource root, so the lookup has to go along the
    // whole list to find the copy.
    FileUtils::shared().setSearchPaths({"", dir});
    EXPECT_EQ(TrueTypeFont::systemFontPath("Tahoma"), dir + "fonts/DejaVuSans.ttf");
    EXPECT_TRUE(TrueTypeFont::getSystemFont("Tahoma", 12));
    // Removes the copy so that it cannot be picked up from the writable path later.
    FileUtils::shared().removeFile(dir + "fonts/DejaVuSans.ttf");
}

TEST_F(FontTest, BadFontsAreLoggedWithTheFileName)
{
    struct Case {
        const char* what;
        // Loading is wrapped in a function so that it runs inside the loop, after the log has been
        // cleared, and not while the table is built.
        std::function<bool()> load;
        const char* logged;
    };
    const Case cases[] = {
        {"fnt page missing", [] { return BitmapFont::get("missing_page.fnt") != nullptr; }, "missing_page.png"},
        {"fnt file missing", [] { return BitmapFont::get("absent.fnt") != nullptr; }, "absent.fnt"},
        {"fnt not a font", [] { return BitmapFont::get("atlas2.plist") != nullptr; }, "atlas2.plist"},
        {"ttf file missing", [] { return TrueTypeFont::get("fonts/absent.ttf", 20) != nullptr; }, "absent.ttf"},
        {"ttf not a font", [] { return TrueTypeFont::get("font.fnt", 20) != nullptr; }, "font.fnt"},
        {"ttf silly size", [] { return TrueTypeFont::get("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0) != nullptr; },
         "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        EXPECT_FALSE(c.load());
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

TEST_F(FontTest, AFntLoadedInPartSaysSoInOneLine)
{
    const std::string whole = FileUtils::shared().getStringFromFile("font.fnt");
    ASSERT_FALSE(whole.empty());
    // Keeps the text before the first occurrence of the marker. The marker must exist in font.fnt:
    // if find returns npos, substr hands back the whole text and nothing is cut.
    auto cutAt = [&](std::string_view marker) { return whole.substr(0, whole.find(marker)); };
    // Swaps the first occurrence only. The searched text must be present, since replace throws
    // std::out_of_range for npos.
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string out = whole;
        out.replace(out.find(from), from.size(), to);
        return out;
    };
    struct Case {
        const char* what;
        std::string text;
        const char* fault; // "" for a file that must load without a line
    };
    const Case cases[] = {
        {"whole", whole, ""},
        {"cut inside a glyph line", cutAt("height=12 xoffset=1"), "declares 4 glyphs but holds 3"},
        {"cut after whole lines", cutAt("char id=66"), "declares 4 glyphs but holds 2"},
        {"kerning cut off", cutAt("kerning first"), "declares 1 kerning pairs but holds 0"},
        {"damaged number", replaced("width=11", "width=1x"), "1 broken glyph lines skipped"},
        {"glyph field missing", replaced("xadvance=12", ""), "1 broken glyph lines skipped"},
        {"damaged kerning", replaced("amount=-2", "amount=?"), "1 broken kerning lines skipped"},
        {"page line lost", replaced("page id=0 file=\"font.png\"", ""), "declares 1 pages but names 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logs.clear();
        BitmapFont font;
        // Damage is reported but does not fail the parse: what could be read stays usable. The
        // second argument is the name that appears in the message.
        EXPECT_TRUE(font.parse(c.text, "cut.fnt"));
        const auto lines = logs.lines();
        if (*c.fault == '\0') {
            // The streamed message is evaluated only when the check fails, so front() is not
            // called on an empty list.
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        // Exactly one line is wanted, so the index below is valid and a damaged file cannot flood
        // the log.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("[cut.fnt] is damaged or cut short"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.fault), std::string::npos) << lines[0];
    }
}

TEST_F(FontTest, AFontNameWithoutAFileFallsBackWithOneLine)
{
    EXPECT_EQ(TrueTypeFont::systemFontPath("No Such Face"), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_TRUE(logs.contains("[No Such Face]; using the default [DejaVuSans]"));
    // Every label size asks again; the line is not repeated.
    logs.clear();
    // Two different sizes are separate fonts, so these calls cannot be answered by one cached
    // font; the silence shows the report is kept per name.
    EXPECT_TRUE(TrueTypeFont::getSystemFont("No Such Face", 12));
    EXPECT_TRUE(TrueTypeFont::getSystemFont("No Such Face", 20));
    EXPECT_FALSE(logs.contains("No Such Face"));
    // Known names and the default itself are no fallback.
    for (const char* name : {"Arial", "Courier New", "DejaVuSans"})
        (void)TrueTypeFont::systemFontPath(name);
    EXPECT_TRUE(logs.lines().empty());
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters)
{
    EXPECT_EQ(utf8ToUtf32("aж中😀"), U"aж中😀");
    // Two bad bytes give a single replacement character, so it stands for a broken sequence and
    // not for each byte.
    EXPECT_EQ(utf8ToUtf32("\xC0\xAF"), U"\uFFFD");   // overlong
    EXPECT_EQ(utf8ToUtf32("a\xE4\xB8"), U"a\uFFFD"); // cut off
    // The literal is split because a hex escape takes as many hex digits as follow, and "b" would
    // be read as part of it.
    EXPECT_EQ(utf8ToUtf32("\xFF" "b"), U"\uFFFDb");
    EXPECT_EQ(utf8ToUtf32("\xED\xA0\x80"), U"\uFFFD"); // surrogate
}

// Remembered widths must be the shaped ones, per font and size, also once the
// memory has been emptied at its bound.
TEST_F(FontTest, RememberedWidthsAreTheShapedOnes)
{
    struct Case {
        const char* face;
        int size;
        const char* text;
    };
    // The same word appears with two sizes and two faces, so a memory that ignored either in its
    // key would return a wrong width.
    const Case cases[] = {
        {"Arial", 24, "Upgrade"}, {"Arial", 30, "Upgrade"},        {"Arial Bold", 24, "Upgrade"},
        {"Arial", 24, "AV To"},   {"Arial", 24, "Стоимость: 120"}, {"Courier", 18, "iiii WWWW"},
    };
    // Measures with the memory switched off to get a reference value. The switch is static and
    // affects all TrueType fonts, so it is turned on again before returning.
    auto shaped = [](const Case& c) {
        TrueTypeFont::setWidthCacheEnabled(false);
        const float width = TrueTypeFont::getSystemFont(c.face, c.size)->getTextWidth(c.text);
        TrueTypeFont::setWidthCacheEnabled(true);
        return width;
    };
    // The first round starts with an empty memory, the second runs after it has been overfilled.
    // In each, the repeated question checks the answer once the width has been asked for before.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            auto font = TrueTypeFont::getSystemFont(c.face, c.size);
            ASSERT_TRUE(font);
            EXPECT_EQ(font->getTextWidth(c.text), shaped(c)) << c.face << " " << c.size << " " << c.text;
            EXPECT_EQ(font->getTextWidth(c.text), shaped(c)) << "asked again: " << c.text;
        }
        // Past the bound: the memory starts again.
        auto font = TrueTypeFont::getSystemFont("Arial", 24);
        // Asks for 5000 different strings, "0" to "4999", to push the memory past its bound.
        for (int i = 0; i < 5000; ++i)
            (void)font->getTextWidth(std::to_string(i));
    }

    auto font = TrueTypeFont::getSystemFont("Arial", 20);
    const char* text = "the quick brown fox jumps over the lazy dog";
    const float max = font->getTextWidth("the quick brown");
    // Wraps the same text with and without the memory; line breaks depend on widths, so a wrong
    // remembered one could move a break.
    TextLayout remembered = layoutText(*font, text, max);
    TrueTypeFont::setWidthCacheEnabled(false);
    TextLayout fresh = layoutText(*font, text, max);
    TrueTypeFont::setWidthCacheEnabled(true);
    ASSERT_EQ(remembered.lines.size(), fresh.lines.size());
    for (size_t i = 0; i < fresh.lines.size(); ++i) {
        EXPECT_EQ(remembered.lines[i].text, fresh.lines[i].text);
        EXPECT_EQ(remembered.lines[i].width, fresh.lines[i].width);
    }
}

TEST_F(FontTest, EachFontFileIsReadOnceForAllItsSizes)
{
    // Makes 5 * 4 = 20 fonts from two files: Arial and Tahoma share the regular one, the two bold
    // names the other. The count therefore depends on neither size nor face name.
    for (int size : {12, 18, 24, 30, 48})
        for (const char* face : {"Arial", "Tahoma", "Arial Bold", "Helvetica-Bold"})
            ASSERT_TRUE(TrueTypeFont::getSystemFont(face, size));
    EXPECT_EQ(TrueTypeFont::openFontFiles(), 2u);
}
