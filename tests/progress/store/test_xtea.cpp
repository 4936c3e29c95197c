/*
 * Tests the XTEA block cipher and the conversion between key text and key words. Fixed vectors pin
 * the results of crypt and decrypt, and a round trip repeats the check with the built-in key. The
 * key tests show text packed into four little-endian words, short text filled up with zeros, and
 * characters after the sixteenth ignored.
 */
#include "progress/store/CryptoKey.h"
#include "progress/store/xtea.h"

#include <gtest/gtest.h>

namespace {
// Words as the published vectors write them: key bytes 00..0f and the
// plaintext bytes read big-endian, four to a word.
const xtea::Key kCountingKey{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f};
const xtea::Key kZeroKey{0, 0, 0, 0};
} // namespace

TEST(Xtea, MatchesPublishedVectors)
{
    struct Case {
        xtea::Key key;
        xtea::Block plain;
        xtea::Block cipher;
    };
    const Case cases[] = {
        {kCountingKey, {0x41424344, 0x45464748}, {0x497df3d0, 0x72612cb5}},
        {kCountingKey, {0x41414141, 0x41414141}, {0xe78f2d13, 0x744341d8}},
        {kCountingKey, {0x5a5b6e27, 0x8948d77f}, {0x41414141, 0x41414141}},
        {kZeroKey, {0x41424344, 0x45464748}, {0xa0390589, 0xf8b8efa5}},
        {kZeroKey, {0x41414141, 0x41414141}, {0xed23375a, 0x821a8c2d}},
        {kZeroKey, {0x70e1225d, 0x6e4e7655}, {0x41414141, 0x41414141}},
    };
    for (const Case& c : cases) {
        // crypt and decrypt work in place, so a copy keeps the table's plain words for the final
        // comparison.
        xtea::Block block = c.plain;
        xtea::crypt(block, c.key);
        EXPECT_EQ(block, c.cipher) << std::hex << c.plain[0] << ' ' << c.plain[1];
        xtea::decrypt(block, c.key);
        EXPECT_EQ(block, c.plain);
    }
}

TEST(Xtea, RoundTripsCounterBlocksUnderTheBuiltInKey)
{
    xtea::Key key{};
    xtea::convertKeyToXtea(cryptoKeyText(), key);
    for (uint32_t value : {0u, 1u, 250u, 99999u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        xtea::Block block{value, 1};
        xtea::crypt(block, key);
        // A crypt that did nothing would pass the round trip, so the block also has to differ in
        // between.
        EXPECT_NE(block, (xtea::Block{value, 1}));
        xtea::decrypt(block, key);
        EXPECT_EQ(block, (xtea::Block{value, 1}));
    }
}

TEST(Xtea, KeyTextIsReadAsLittleEndianWords)
{
    struct Case {
        std::string_view text;
        xtea::Key key;
    };
    // In "ABCDE" the first four characters fill word 0 with 'A' lowest, giving 0x44434241, and 'E'
    // starts word 1. The last row needs unsigned bytes, as a sign-extended 0xff would spill into
    // the upper bits.
    const Case cases[] = {
        {"", {0, 0, 0, 0}},
        {"A", {0x41, 0, 0, 0}},
        {"ABCDE", {0x44434241, 0x45, 0, 0}},
        {"0123456789abcdef", {0x33323130, 0x37363534, 0x62613938, 0x66656463}},
        {"0123456789abcdefIGNORED", {0x33323130, 0x37363534, 0x62613938, 0x66656463}},
        {std::string_view("\xff\x80\x01\x00", 4), {0x000180ff, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Starts from non-zero words, so any word the conversion fails to overwrite shows up.
        xtea::Key key{1, 2, 3, 4};
        xtea::convertKeyToXtea(c.text, key);
        EXPECT_EQ(key, c.key) << c.text;
    }
}

TEST(Xtea, KeyConvertsBackToItsText)
{
    xtea::Key key{};
    xtea::convertKeyToXtea("0123456789abcdefIGNORED", key);
    std::string text = "previous contents";
    xtea::convertKeyFromXtea(text, key);
    EXPECT_EQ(text, "0123456789abcdef");

    xtea::convertKeyToXtea("AB", key);
    // The text has 16 characters even for a short key, zero bytes included. The expected literal
    // needs its explicit length, as it would otherwise end at the first zero.
    xtea::convertKeyFromXtea(text, key);
    EXPECT_EQ(text, std::string("AB\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
}

TEST(Xtea, BuiltInKeyUsesOnlyTheFirstSixteenCharacters)
{
    // Checked first, because with 16 characters or fewer the comparison below would hold
    // trivially.
    ASSERT_EQ(cryptoKeyText().size(), 32u);
    xtea::Key full{};
    xtea::Key head{};
    xtea::convertKeyToXtea(cryptoKeyText(), full);
    xtea::convertKeyToXtea(cryptoKeyText().substr(0, 16), head);
    EXPECT_EQ(full, head);
}
