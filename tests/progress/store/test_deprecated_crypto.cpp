/*
 * Checks the reader of the earlier file format at three levels: unscramble for one block,
 * findChunk for a container of named chunks, and readFromFile and loadDoc for whole files. The
 * helpers build matching bytes on top of each other: scramble makes a block, chunk puts a length
 * in front, and pair joins a name chunk and a data chunk. Many cases carry lengths that do not fit
 * the data, where the reader has to stop at the end or return nothing. The file tests cover how a
 * container is found from a name and when the plain file is used instead.
 */
#include "tests/progress/store/ProtectedFixture.h"

#include "progress/store/ProtectedFiles.h"
#include "progress/store/deprecated_crypto.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const std::string kData = std::string(SW_TEST_DATA) + "/protected/";

// Built by shifts, so the order does not depend on the host: 0x01020304 gives 04 03 02 01.
CryptoData le32(uint32_t v)
{
    return CryptoData{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
        static_cast<uint8_t>(v >> 24)};
}

// The left operand is taken by value and extended, so named constants such as good can be reused
// in several sums.
CryptoData operator+(CryptoData a, const CryptoData& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The earlier format's writer, mode 1.
CryptoData scramble(std::string_view plain)
{
    // The header is five bytes, the mode and the plain size. Each plain byte is stored as one
    // byte, so the size also tells how many follow.
    CryptoData block = CryptoData{1} + le32(static_cast<uint32_t>(plain.size()));
    for (char c : plain)
        block.push_back(static_cast<uint8_t>(2 * static_cast<uint8_t>(c) + 1));
    return block;
}

CryptoData chunk(std::string_view plain)
{
    // The length in front includes the five header bytes: for "b.xml" it is 10.
    CryptoData block = scramble(plain);
    return le32(static_cast<uint32_t>(block.size())) + block;
}

// Names and data alternate in a container, so its chunks must be added two at a time to keep later
// names in step.
CryptoData pair(std::string_view name, std::string_view data) { return chunk(name) + chunk(data); }

std::string compact(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

} // namespace

TEST(LegacyBlock, UnscramblesEveryMode)
{
    struct Case {
        // The rows fit (c - 1) / 2 for mode 1, (c - 2) / 2 for mode 2, (c + 1) / 2 for mode 3 and
        // (c + 2) / 2 for mode 4; modes 0 and 9 leave the bytes as they are. A stored 0x00 gives
        // -1 / 2 = 0 in mode 1, but -2 / 2 = -1 in mode 2, which is cut to 0xFF.
        uint8_t mode;
        CryptoData stored;
        CryptoData plain;
    };
    // (c - 1) / 2 and friends truncate toward zero, then cut to 8 bits.
    const Case cases[] = {
        {1, {0x83, 0x01, 0x00, 0xFF}, {0x41, 0x00, 0x00, 0x7F}},
        {2, {0x84, 0x02, 0x01, 0x00}, {0x41, 0x00, 0x00, 0xFF}},
        {3, {0x81, 0xFF, 0x00}, {0x41, 0x80, 0x00}},
        {4, {0x80, 0xFE, 0xFF}, {0x41, 0x80, 0x80}},
        {0, {0x10, 0xAB}, {0x10, 0xAB}},
        {9, {0x10, 0xAB}, {0x10, 0xAB}},
    };
    for (const Case& c : cases) {
        CryptoData block = CryptoData{c.mode} + le32(static_cast<uint32_t>(c.stored.size())) + c.stored;
        EXPECT_EQ(deprecated_crypto::unscramble(block), c.plain) << "mode " << int(c.mode);
    }
    EXPECT_EQ(deprecated_crypto::unscramble(scramble("ini/units.xml")).toString(), "ini/units.xml");
}

TEST(LegacyBlock, ShortOrLyingBlocksStayInBounds)
{
    // Fewer than five bytes cannot hold the mode and the length, so the result is empty, as it is
    // for a full header with length 0.
    EXPECT_TRUE(deprecated_crypto::unscramble({}).empty());
    EXPECT_TRUE(deprecated_crypto::unscramble({1, 2, 0, 0}).empty());
    EXPECT_TRUE(deprecated_crypto::unscramble(CryptoData{1} + le32(0)).empty());
    // A length beyond the block's end stops at the end.
    EXPECT_EQ(deprecated_crypto::unscramble(CryptoData{1} + le32(0xFFFFFFFFu) + CryptoData{0x83, 0x85}),
        (CryptoData{0x41, 0x42}));
    // A shorter length leaves the trailing bytes out.
    EXPECT_EQ(deprecated_crypto::unscramble(CryptoData{1} + le32(1) + CryptoData{0x83, 0x85}), (CryptoData{0x41}));
}

TEST(LegacyContainer, FindsNamedChunks)
{
    // Three pairs put a match at the start, in the middle and at the end of the walk. "b.xm" is
    // only the beginning of a stored name, so names have to match in full; a failed search gives
    // empty data.
    const CryptoData container = pair("a.xml", "<a/>") + pair("b.xml", "<b x=\"1\"/>") + pair("c.xml", "<c/>");
    struct Case {
        std::string_view name;
        std::string_view data;
    };
    const Case cases[] = {
        {"a.xml", "<a/>"},
        {"b.xml", "<b x=\"1\"/>"},
        {"c.xml", "<c/>"},
        {"missing.xml", ""},
        {"b.xm", ""},
        // A data chunk is never taken for a name.
        {"<b x=\"1\"/>", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deprecated_crypto::findChunk(container, c.name).toString(), c.data) << c.name;
}

TEST(LegacyContainer, TruncatedAndOverflowingLengthsEndTheSearch)
{
    const CryptoData good = pair("a.xml", "<a/>");
    const CryptoData target = pair("b.xml", "<b/>");
    // The matching name stays whole and only its data chunk lacks two bytes, so finding the name
    // is not enough for a result.
    CryptoData cutInTarget = good + target;
    cutInTarget.resize(cutInTarget.size() - 2);
    // Two of the four bytes of a length field are left after the cut.
    CryptoData cutLengthField = good + le32(10);
    cutLengthField.resize(cutLengthField.size() - 2);

    struct Case {
        const char* what;
        CryptoData bytes;
    };
    // The huge lengths test the arithmetic: in 32 bits 4 + 0xFFFFFFFC is 0, so a check of the form
    // offset + length <= size would pass. A wrapped skip could also land on earlier bytes. The
    // last row declares 100 bytes where 99 follow.
    const Case cases[] = {
        {"empty", {}},
        {"two bytes", {1, 2}},
        {"length field cut short", cutLengthField},
        {"data chunk of the match cut short", cutInTarget},
        {"name without a data chunk", good + chunk("b.xml")},
        {"name length 2^32 - 1", le32(0xFFFFFFFFu) + scramble("b.xml")},
        {"name length 2^32 - 4", le32(0xFFFFFFFCu) + scramble("b.xml")},
        {"skipped data length 2^32 - 1", chunk("a.xml") + le32(0xFFFFFFFFu) + target},
        {"skipped data length 2^32 - 8", chunk("a.xml") + le32(0xFFFFFFF8u) + target},
        {"matched data length 2^32 - 1", chunk("b.xml") + le32(0xFFFFFFFFu) + scramble("<b/>")},
        {"length one past the end", le32(100) + CryptoData(99, 0x83)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(deprecated_crypto::findChunk(c.bytes, "b.xml").empty()) << c.what;

    // Bytes past a complete match do not matter.
    EXPECT_EQ(deprecated_crypto::findChunk(good + target + CryptoData{0xFF, 0xFF}, "b.xml").toString(), "<b/>");
}

using LegacyFiles = ProtectedFixture;

TEST_F(LegacyFiles, ReadsTheCommittedFixture)
{
    // Written by make_fixtures.py, independently of this reader.
    const std::string container = kData + "dat/sample.dat";
    EXPECT_EQ(deprecated_crypto::readFromFile(container, "ini/first.xml").toString(), "<first/>");
    EXPECT_EQ(deprecated_crypto::readFromFile(container, "ini/sample.xml").toString(),
        "<sample answer=\"42\"><item name=\"a\"/><item name=\"b\"/></sample>");
    // An absent name and an absent container both give empty data, so the caller cannot tell them
    // apart by the result.
    EXPECT_TRUE(deprecated_crypto::readFromFile(container, "ini/fourth.xml").empty());
    EXPECT_TRUE(deprecated_crypto::readFromFile(path("missing.dat"), "ini/first.xml").empty());
}

TEST_F(LegacyFiles, IniNamesAreLookedUpInTheirDatContainer)
{
    engine::FileUtils::shared().setResourceRoot(kData);
    engine::FileUtils::shared().setSearchPaths({""});
    // With an empty container argument, loadDoc derives one from the name: "ini/sample.xml" is
    // looked up in "dat/sample.dat" under the resource root.
    pugi::xml_document doc = deprecated_crypto::loadDoc("", "ini/sample.xml");
    EXPECT_EQ(doc.child("sample").attribute("answer").as_int(), 42);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(LegacyFiles, FallsBackToThePlainFile)
{
    write("savedata.xml", CryptoData(std::string_view("<root><key name=\"a\" value=\"1\"/></root>")));
    write("sda.dat", pair("other.xml", "<other/>") + pair("broken.xml", "<not closed"));
    struct Case {
        std::string container;
        std::string name;
    };
    // The plain file is reached in three ways: no container is given, the container has no pair of
    // that name, or the container does not exist.
    const Case cases[] = {
        {"", path("savedata.xml")},
        {path("sda.dat"), path("savedata.xml")},
        {path("missing.dat"), path("savedata.xml")},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc = deprecated_crypto::loadDoc(c.container, c.name);
        EXPECT_STREQ(doc.child("root").child("key").attribute("value").as_string(), "1") << c.container;
    }

    // A chunk that is there but is not XML also falls back.
    m_log.clear();
    pugi::xml_document broken = deprecated_crypto::loadDoc(path("sda.dat"), "broken.xml");
    // No plain "broken.xml" was written either, so the fallback ends in an empty document.
    EXPECT_FALSE(broken.first_child());
    EXPECT_TRUE(logged({"broken.xml", "not XML"}));
    // A broken pair does not affect the others in the same container.
    EXPECT_EQ(compact(deprecated_crypto::loadDoc(path("sda.dat"), "other.xml")), "<other/>");
}

TEST_F(LegacyFiles, NamesShorterThanTheAffixesDoNotDeriveAContainer)
{
    engine::FileUtils::shared().setResourceRoot(m_dir.string());
    engine::FileUtils::shared().setSearchPaths({""});
    write("ini/ab", CryptoData(std::string_view("<short/>")));
    // What a stem cut without the length check would name.
    write("dat/ab.dat", pair("ini/ab", "<wrong/>"));
    // "ini/" and ".xml" take four characters each, so a container can be derived only from eight
    // or more. "ini/ab" has six; 6 - 8 wraps in an unsigned size, and a substr of that length
    // would yield the stem "ab" and open "dat/ab.dat". Of the four names only "ini/ab" exists as a
    // plain file.
    for (std::string_view name : {"ini/", "ini/a", "ini/ab", "ini/abc"}) {
        pugi::xml_document doc = deprecated_crypto::loadDoc("", name);
        EXPECT_EQ(!doc.child("short").empty(), name == "ini/ab") << name;
    }
    // Exactly the affixes: an empty stem.
    write("dat/.dat", pair("ini/.xml", "<stemless/>"));
    EXPECT_FALSE(deprecated_crypto::loadDoc("", "ini/.xml").child("stemless").empty());
}
