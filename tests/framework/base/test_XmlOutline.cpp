#include "framework/base/XmlOutline.h"

#include "tests/support/OutlineMatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Space after the document element changes nothing that is read.
const std::string kRoom(80, ' ');

std::string attributesOf(const XmlOutline& o, uint32_t index)
{
    std::string out;
    for (const XmlOutline::Attribute& a : o.attributes(o.element(index)))
        out += std::string(a.name) + "=" + std::string(a.value) + ";";
    return out;
}

TEST(XmlOutline, ReadsElementsAttributesAndSpans)
{
    const std::string text = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a menu -->\n"
                             "<menu type = 'node' name=\"m\">\n  text <a x=\"1\" y=''/>\n"
                             "  <!-- <b/> -->\n  <c k=\"v w\"><d/></c >\n</menu>\n<!-- end -->\n";
    XmlOutline o;
    ASSERT_TRUE(o.read(text));
    const XmlOutline::Element& menu = o.element(o.root());
    EXPECT_EQ(menu.tag, "menu");
    EXPECT_EQ(attributesOf(o, o.root()), "type=node;name=m;");
    ASSERT_NE(menu.firstChild, XmlOutline::kNone);
    EXPECT_EQ(o.element(menu.firstChild).tag, "a");
    EXPECT_EQ(attributesOf(o, menu.firstChild), "x=1;y=;");
    EXPECT_EQ(o.text(o.element(menu.firstChild)), "<a x=\"1\" y=''/>");
    const uint32_t c = o.element(menu.firstChild).nextSibling;
    ASSERT_NE(c, XmlOutline::kNone);
    EXPECT_EQ(o.text(o.element(c)), "<c k=\"v w\"><d/></c >");
    EXPECT_EQ(o.element(o.element(c).firstChild).tag, "d");
    EXPECT_EQ(o.element(c).nextSibling, XmlOutline::kNone);
    EXPECT_EQ(sw_test::outlineMismatch(text), "");
}

// Texts the parser would rewrite, read otherwise, or refuse: the outline
// leaves each to it, and keeps nothing of the text.
TEST(XmlOutline, RefusesWhatItDoesNotReadLikeTheParser)
{
    const char* const cases[] = {
        "",
        "   ",
        "<!-- only a comment -->",
        "<a b=\"x &amp; y\"/>",            // entity reference
        "<a><![CDATA[x]]></a>",            // CDATA
        "<!DOCTYPE a><a/>",                // doctype
        "<a><?pi x?></a>",                 // processing instruction
        "<a b=\"one\ntwo\"/>",             // line break in a value becomes a space
        "<a b=\"one\ttwo\"/>",             // so does a tab
        "<a b=\"x<y\"/>",                  // '<' in a value
        "<?xml version=\"1.0\" encoding=\"latin1\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>",
        " <?xml version=\"1.0\"?><a/>",    // a declaration not at the start
        "\xFF\xFE<\0a\0/\0>\0",            // another encoding, with NULs
        "\xFE\xFF<a/>",                    // a byte order mark of another encoding
        "<a b=\"one\rtwo\"/>",             // a carriage return in a value
        "<a b=\"one\x01two\"/>",           // a control byte in a value
        "<a b=\"1\"c=\"2\"/>",             // no space between attributes
        "<a b=1/>",                        // unquoted
        "<a b/>",                          // no value
        "<a b=\"1/>",                      // unterminated value
        "<a><b></a></b>",                  // crossed
        "<a><b></b>",                      // unclosed
        "<a></ab>",                        // another name
        "<a/><b/>",                        // two document elements
        "<a/>tail",                        // text after the element
        "lead<a/>",                        // text before it
        "<a/ >",
        "<1a/>",
        "<a><!-- unterminated </a>",
    };
    for (const char* text : cases) {
        // The byte strings with a NUL inside are cut at it; the other encoding case needs its length.
        std::string_view bytes = std::string_view(text).starts_with("\xFF\xFE") ? std::string_view(text, 10) : text;
        // Trailing white space gives the quick way for attributes room to read ahead.
        for (const std::string& variant : {std::string(bytes), std::string(bytes) + kRoom}) {
            XmlOutline o;
            EXPECT_FALSE(o.read(variant)) << variant;
            EXPECT_EQ(o.root(), XmlOutline::kNone) << variant;
        }
    }
}

// Forms the outline reads, each as the parser does: it must not leave what
// is plain to the parser, or the loader would lose its quick way for them.
TEST(XmlOutline, ReadsThePlainFormsAsTheParserDoes)
{
    const char* const cases[] = {
        "<a/>",
        "<a></a >",
        "<a b='single' c=\"double\"/>",
        "<a b=\"it's\" c='say \"hi\"'/>",             // the other quote inside a value
        "<a b=\"1x##col##\" c=\"#ff\" d=\"a#b\"/>",       // marks, one or two
        "<a x:y=\"1\" x.y=\"2\" x-y=\"3\" _z=\"4\"/>",  // name bytes beyond letters
        "<\xC3\xA9l \xC3\xA9t\xC3\xA9=\"\xC3\xA9\"/>",        // UTF-8 names and values
        "<a b=\"1\" b=\"2\"/>",                        // the same name twice
        "<a averyveryverylongattributename=\"and a value well over sixteen bytes long\"/>",
        "<a\n  b = \"1\"\n\tc=\"2\" />",                 // white space around '=' and between attributes
        "<a b=\">/\"><b/>text > more<c/></a>",           // '>' and '/' in a value and in text
        "<?xml version=\"1.0\"?><a/>",
        "<?xml version='1.0' encoding='UTF-8'?>\n<a/>\n",
    };
    for (const char* text : cases) {
        for (const std::string& variant : {std::string(text), text + kRoom}) {
            XmlOutline o;
            EXPECT_TRUE(o.read(variant)) << variant;
            EXPECT_EQ(sw_test::outlineMismatch(variant), "") << variant;
        }
    }
}

// The quotes of the whole text are found before the attributes are read: an
// attribute must pair the right two of them whatever came before, and the
// bytes between them must be checked however far apart they are.
TEST(XmlOutline, PairsEachValuesOwnQuotes)
{
    const std::string longValue(40, 'v');
    struct Case {
        std::string text;
        bool read;
    };
    const Case cases[] = {
        {"<a>it's \"quoted\" text<b x=\"1\" y='2'/></a>", true},       // quotes in text before a tag
        {"<a><!-- \"' --><b x=\"1\"/></a>", true},                       // and in a comment
        {"<?xml version=\"1.0\"?><a x=\"1\"/>", true},                  // and in the declaration
        {"<a b=\"it's\" c=\"2\" d='\"' e=\"3\"/>", true},                // the other quote inside a value
        {"<a b=\"x' y='z\"/>", true},                                    // ...where it looks like two attributes
        {"<a b=\"" + longValue + "\" c=\"" + longValue + "#\"/>", true}, // long values, a mark at the end
        {"<a b=\"" + std::string(15, 'v') + "\" c=\"" + std::string(16, 'v') + "\" d=\"" + std::string(17, 'v') +
             "\"/>",
         true},
        // long names
        {"<a " + std::string(16, 'n') + "=\"1\" " + std::string(17, 'n') + "=\"2\"/>", true},
        {"<a b=\"1\">\"<c d=\"2\"/>'</a>", true},                       // a quote right after a tag
        {"<a b=\"1\"/><!-- -->", true},
        {"<a b=\"" + longValue + "<\"/>", false},                         // '<' late in a value
        {"<a b=\"" + longValue + "\x01\"/>", false},                      // a control byte late in one
        {"<a b=\"" + longValue + "\"c=\"1\"/>", false},                  // no space after a long value
        {"<a b!=\"1\"/>", false},                                        // a byte no name holds
        {"<a b=\"" + longValue + "&amp;\"/>", false},                     // '&' in a value
        {"<a b=\"" + longValue + longValue + "&amp;\"/>", false},         // ...further on
    };
    for (const Case& c : cases) {
        for (const std::string& variant : {c.text, c.text + kRoom}) {
            XmlOutline o;
            EXPECT_EQ(o.read(variant), c.read) << variant;
            EXPECT_EQ(sw_test::outlineMismatch(variant), "") << variant;
        }
    }
    // The quick way's own values, checked against the text.
    XmlOutline o;
    const std::string text = "<a>'<b x=\"it's\" y=\"" + longValue + "#\" z='\"'/></a>" + kRoom;
    ASSERT_TRUE(o.read(text));
    const XmlOutline::Element& b = o.element(o.element(o.root()).firstChild);
    const auto attributes = o.attributes(b);
    ASSERT_EQ(attributes.size(), 3u);
    EXPECT_EQ(attributes[0].value, "it's");
    EXPECT_FALSE(attributes[0].hash);
    EXPECT_EQ(attributes[1].value, longValue + "#");
    EXPECT_TRUE(attributes[1].hash);
    EXPECT_EQ(attributes[2].value, "\"");
}

// Every XML file the game ships: where the outline reads one, it reads it as
// the parser does; the node files, which are read this way on every load,
// are all read.
TEST(XmlOutline, ShippedContentReadsAsTheParserReadsIt)
{
    namespace fs = std::filesystem;
    int nodeFiles = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(SW_CONTENT_DIR)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".xml")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        EXPECT_EQ(sw_test::outlineMismatch(text), "") << entry.path();
        XmlOutline o;
        const bool read = o.read(text);
        if (text.find("type=\"") != std::string::npos && text.find('&') == std::string::npos) {
            ++nodeFiles;
            EXPECT_TRUE(read) << entry.path() << " is parsed in full on every load";
        }
    }
    EXPECT_GT(nodeFiles, 0);
}

} // namespace
