/*
 * Checks the masked container format and the reading, loading and saving of XML files that may be
 * masked with it. A container is one mask byte, a four-byte little-endian payload length and the
 * masked payload; encode builds it, isEncodedData recognises it by size and decode gives the
 * payload back. The first tests work on bytes in memory, some built by hand through header and
 * concat so that the layout is checked independently of encode. The fixture tests then go through
 * real files, where masked and plain input must end as the same bytes and the same document, and a
 * failed load shows as an empty document plus a line in m_log.
 */
#include "tests/progress/store/ProtectedFixture.h"

#include "engine/base/Random.h"
#include "progress/store/ProtectedFiles.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {

const std::string kData = std::string(SW_TEST_DATA) + "/protected/";

// Serialises without indentation, line breaks or declaration, so two documents can be compared as
// strings whatever the layout of their source files.
std::string compact(const pugi::xml_document& doc)
{
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Builds the five header bytes by hand, lowest length byte first: header(0x10, 1000) gives 0x10,
// 0xE8, 0x03, 0, 0, since 1000 is 0x3E8.
CryptoData header(uint8_t mask, uint32_t length)
{
    return CryptoData{mask, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
}

CryptoData concat(CryptoData a, const CryptoData& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// The length must equal the byte count after the header exactly, since plain files have no other
// mark to tell them apart. With a 32-bit sum, 0xFFFFFFFF plus the 5 header bytes would wrap to 4
// and 0xFFFFFFFB to 0, so those two cases probe the overflow.
TEST(MaskedContainer, RecognisesExactlyHeaderPlusLength)
{
    struct Case {
        const char* what;
        CryptoData bytes;
        bool encoded;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"3 bytes", {1, 2, 3}, false},
        {"4 bytes", {0, 0, 0, 0}, false},
        {"header of empty payload", header(7, 0), true},
        {"length matches", concat(header(7, 3), {1, 2, 3}), true},
        {"length one short", concat(header(7, 4), {1, 2, 3}), false},
        {"length one long", concat(header(7, 2), {1, 2, 3}), false},
        {"length that wraps 32 bits with the header", header(7, 0xFFFFFFFFu), false},
        {"length 2^32 - 5", header(7, 0xFFFFFFFBu), false},
        {"plain xml", CryptoData(std::string_view("<a b=\"1\"/>")), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEncodedData(c.bytes), c.encoded) << c.what;
}

TEST(MaskedContainer, EncodeDecodeRoundTripsForEveryMask)
{
    // The bytes 0xFF and 0x01 make sure the payload is treated as raw bytes and not as text.
    const CryptoData payload(std::string_view("<root a=\"\xff\x01\"/>\n"));
    for (int mask = 0; mask < 255; ++mask) {
        CryptoData masked = encode(payload, mask);
        ASSERT_EQ(masked.size(), payload.size() + 5);
        EXPECT_EQ(masked[0], mask);
        EXPECT_TRUE(isEncodedData(masked));
        EXPECT_EQ(decode(masked), payload) << "mask " << mask;
    }
}

TEST(MaskedContainer, ZeroMaskKeepsPlainTextAfterHeader)
{
    const CryptoData payload(std::string_view("<x/>"));
    CryptoData masked = encode(payload, 0);
    // Mask 0 changes no payload byte, so the XML stays legible after the header, yet the result is
    // still a container that needs decoding.
    EXPECT_EQ(masked, concat(header(0, 4), payload));
}

TEST(MaskedContainer, DecodeNeverReadsPastTheBuffer)
{
    // A header claiming more than is there gives only what is there.
    CryptoData lying = concat(header(0x10, 1000), {0x11, 0x12});
    // The header promises 1000 bytes but two follow: 0x11 and 0x12 under mask 0x10 come back as
    // 0x01 and 0x02, and decoding stops there. The next check has four bytes, less than a header,
    // and gives nothing.
    EXPECT_EQ(decode(lying), (CryptoData{0x01, 0x02}));
    EXPECT_TRUE(decode({1, 2, 3, 4}).empty());
}

TEST(MaskedContainer, RandomMaskVariesAndLeavesGameRandomAlone)
{
    const CryptoData payload(std::string_view("<x/>"));
    engine::setRandomSeed(1234);
    // Records the first two draws for this seed. After reseeding, the first is drawn before the
    // encoding loop and the second after it, so a single lrand48 call inside encode would shift
    // the sequence and fail the last comparison.
    const long expectedFirst = lrand48();
    const long expectedSecond = lrand48();

    engine::setRandomSeed(1234);
    EXPECT_EQ(lrand48(), expectedFirst);
    std::set<uint8_t> masks;
    for (int i = 0; i < 64; ++i) {
        CryptoData masked = encode(payload);
        ASSERT_TRUE(isEncodedData(masked));
        EXPECT_EQ(decode(masked), payload);
        masks.insert(masked[0]);
    }
    EXPECT_EQ(lrand48(), expectedSecond) << "masking consumed the game's random sequence";
    // Only some variation is required, because random masks may repeat within 64 draws.
    EXPECT_GT(masks.size(), 1u);
}

using ProtectedFiles = ProtectedFixture;

TEST_F(ProtectedFiles, ReadFromFileUnmasksOnlyContainers)
{
    const CryptoData plain = readBytes(kData + "plain.xml");
    ASSERT_FALSE(plain.empty());
    EXPECT_EQ(readFromFile(kData + "plain.xml"), plain);
    EXPECT_EQ(readFromFile(kData + "masked.xml"), plain);
    // Three bytes are too few for a header, so they must come back untouched.
    EXPECT_EQ(readFromFile(write("three.bin", {1, 2, 3})), (CryptoData{1, 2, 3}));
    EXPECT_TRUE(readFromFile(path("missing.xml")).empty());
}

TEST_F(ProtectedFiles, ReadFromFileUsesSearchPathsThenThePathAsGiven)
{
    auto& files = engine::FileUtils::shared();
    files.setResourceRoot(m_dir.string());
    // Both folders hold an a.xml, so the result shows that the order of this list decides. The
    // winning copy is masked, which also shows that unmasking applies to files found through a
    // search path.
    files.setSearchPaths({"second", "first"});
    write("first/a.xml", CryptoData(std::string_view("<first/>")));
    write("second/a.xml", encode(CryptoData(std::string_view("<second/>")), 3));
    EXPECT_EQ(readFromFile("a.xml").toString(), "<second/>");

    // Not on any search path: relative to the working directory.
    const auto cwd = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it is put back below; otherwise later
    // tests would resolve relative paths against this test's folder.
    std::filesystem::current_path(m_dir);
    write("direct/b.xml", CryptoData(std::string_view("<direct/>")));
    EXPECT_EQ(readFromFile("direct/b.xml").toString(), "<direct/>");
    std::filesystem::current_path(cwd);
}

TEST_F(ProtectedFiles, MaskedAndPlainFilesLoadToTheSameDocument)
{
    const std::string expected = compact(loadDoc(kData + "plain.xml"));
    // Guards the test data: without an escaped ampersand in plain.xml the comparisons below would
    // not cover entities.
    ASSERT_NE(expected.find("Ford &amp; Mill"), std::string::npos);
    EXPECT_EQ(compact(loadDoc(kData + "masked.xml")), expected);

    const CryptoData plain = readBytes(kData + "plain.xml");
    for (int mask : {0, 1, 0x5A, 0x80, 0xFE}) {
        std::string file = write("masked_" + std::to_string(mask) + ".xml", encode(plain, mask));
        EXPECT_EQ(compact(loadDoc(file)), expected) << "mask " << mask;
    }
    // The first argument of the two-argument form is ignored.
    EXPECT_EQ(compact(loadDoc("whatever", kData + "masked.xml")), expected);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(ProtectedFiles, BadFilesGiveEmptyDocumentAndALogLine)
{
    struct Case {
        const char* file;
        CryptoData bytes;
        bool create;
        std::string_view fault;
    };
    const CryptoData body(std::string_view("<root><child/></root>"));
    CryptoData truncatedMasked = encode(body, 0x33);
    // Dropping one byte makes the stored length wrong, so the file no longer counts as a container
    // and its still masked bytes go to the parser, hence "cannot parse". By contrast, header(9, 0)
    // below is a valid container with nothing in it and is reported as empty.
    truncatedMasked.pop_back();
    const Case cases[] = {
        {"missing.xml", {}, false, "file not found"},
        {"empty.xml", {}, true, "empty"},
        {"empty_container.xml", header(9, 0), true, "empty"},
        {"text.xml", CryptoData(std::string_view("just some words")), true, "cannot parse"},
        {"unclosed.xml", CryptoData(std::string_view("<root><child></root>")), true, "cannot parse"},
        {"declaration_only.xml", CryptoData(std::string_view("<?xml version=\"1.0\"?>")), true, "cannot parse"},
        {"truncated_masked.xml", truncatedMasked, true, "cannot parse"},
        {"three.bin", {'<', 'a', '>'}, true, "cannot parse"},
    };
    for (const Case& c : cases) {
        // Cleared per case, so a line logged for an earlier file cannot satisfy this one.
        m_log.clear();
        std::string file = c.create ? write(c.file, c.bytes) : path(c.file);
        pugi::xml_document doc = loadDoc(file);
        EXPECT_FALSE(doc.first_child()) << c.file;
        EXPECT_TRUE(logged({c.file, c.fault})) << c.file << ": " << (m_log.empty() ? "no log" : m_log.front());
    }
}

TEST_F(ProtectedFiles, BadBytesInMemoryGiveEmptyDocumentAndALogLine)
{
    // With no file involved, the second argument is the name the log line carries.
    pugi::xml_document doc = loadDocFromData(CryptoData(std::string_view("<a><b></a>")), "inline source");
    EXPECT_FALSE(doc.first_child());
    EXPECT_TRUE(logged({"inline source", "cannot parse"}));
    EXPECT_EQ(compact(loadDocFromData(encode(CryptoData(std::string_view("<a><b/></a>")), 0x41), "x")), "<a><b/></a>");
}

TEST_F(ProtectedFiles, SaveDocWritesCompactMaskedFilesThatLoadBack)
{
    pugi::xml_document doc = loadDoc(kData + "plain.xml");
    // The value holds characters that XML must escape in an attribute, so the save and the reload
    // both have to handle them.
    doc.child("levels").append_child("extra").append_attribute("text") = "a < b & \"c\"";
    const std::string expected = compact(doc);

    const std::string first = path("save/first.dat");
    const std::string second = path("save/second.dat");
    std::filesystem::create_directories(m_dir / "save");
    ASSERT_TRUE(saveDoc(first, doc));
    ASSERT_TRUE(saveDoc(second, doc));

    for (const std::string& file : {first, second}) {
        CryptoData stored = readBytes(file);
        ASSERT_TRUE(isEncodedData(stored)) << file;
        // Compares the decoded text, not the stored bytes, since the two saves may carry different
        // masks.
        const std::string text = decode(stored).toString();
        EXPECT_EQ(text, expected);
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(text.find("<?xml"), std::string::npos);
        EXPECT_EQ(compact(loadDoc(file)), expected);
    }

    // Saving again replaces the file rather than growing it.
    pugi::xml_document small;
    small.append_child("tiny");
    ASSERT_TRUE(saveDoc(first, small));
    EXPECT_EQ(compact(loadDoc(first)), "<tiny/>");
}

TEST_F(ProtectedFiles, SaveDocSkipsEmptyAndUnwritablePaths)
{
    pugi::xml_document doc;
    doc.append_child("root");
    EXPECT_FALSE(saveDoc("", doc));
    // A missing folder is not created: the save returns false and leaves nothing behind, which is
    // why the previous test makes its folder first.
    EXPECT_FALSE(saveDoc(path("no/such/folder/file.dat"), doc));
    EXPECT_FALSE(std::filesystem::exists(path("no/such/folder/file.dat")));
}

TEST_F(ProtectedFiles, AppendToFileReplacesContents)
{
    const std::string file = write("data.bin", CryptoData(std::string(100, 'x')));
    ASSERT_TRUE(appendToFile(file, CryptoData(std::string_view("abc"))));
    CryptoData stored = readBytes(file);
    // Despite the function's name the 100 old bytes are gone: 5 header bytes plus the 3 of "abc"
    // make 8, so the data is also masked on the way out.
    EXPECT_EQ(stored.size(), 8u);
    EXPECT_EQ(readFromFile(file).toString(), "abc");
}
