/*
 * Compares byte tests that work on a whole word or SSE vector with a plain loop over single bytes.
 * Answers are bit masks in which bit i stands for byte i. Both tests put every byte value in every
 * place of a buffer, then go on to random bytes, and hand each buffer to a helper template that
 * checks one implementation. The SSE versions are checked only where the build defines __SSE2__.
 */
#include "framework/base/ByteWindow.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// What each test must say of a byte, one byte at a time.
struct Reference {
    // Borrowed, and must stay readable for size bytes.
    const unsigned char* bytes;
    // At most 32, since each() gives every byte one bit of a 32-bit mask.
    size_t size;
    template <class Test>
    uint32_t each(Test test) const
    {
        // For the bytes "a=b=" and a test for '=', bits 1 and 3 are set, so the result is 2 + 8 =
        // 10.
        uint32_t out = 0;
        for (size_t i = 0; i < size; ++i)
            out |= static_cast<uint32_t>(test(bytes[i])) << i;
        return out;
    }
};

template <class Window>
void expectLikeReference(const unsigned char* bytes, const std::string& label)
{
    const Window w(reinterpret_cast<const char*>(bytes));
    const Reference ref{bytes, Window::kSize};
    // Where char is signed, '\x80' and '\xFF' are negative, so without the cast to unsigned char
    // the reference would never find them.
    for (char c : {'=', '"', '\'', '#', '<', '/', '>', '_', '\0', '\x80', '\xFF'})
        EXPECT_EQ(w.equal(c), ref.each([c](unsigned char b) { return b == static_cast<unsigned char>(c); }))
            << label << " equal " << int(static_cast<unsigned char>(c));
    // 0x7F and 0x80 lie on either side of the sign bit, where a signed byte comparison would give
    // the wrong order.
    for (unsigned char c : {0x00, 0x1F, 0x20, 0x7F, 0x80, 0xFF})
        EXPECT_EQ(w.atMost(c), ref.each([c](unsigned char b) { return b <= c; })) << label << " atMost " << int(c);
    EXPECT_EQ(w.nameBytes(), ref.each(bytewindow::isNameByte)) << label;
    EXPECT_EQ(w.spaces(), ref.each(bytewindow::isSpace)) << label;
    EXPECT_EQ(w.atMostOrAny(0x1F, '"', '#'), ref.each([](unsigned char b) { return b <= 0x1F || b == '"' || b == '#'; }))
        << label;
}

// Every byte value in every place, then random windows: the word's and the
// vector's answers match the byte-at-a-time ones.
TEST(ByteWindow, AnswersAsByteAtATime)
{
    // Must hold at least the largest window's kSize bytes, because the windows read straight from
    // it.
    unsigned char bytes[16];
    for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < 16; ++at) {
            // Refilled each time with 'a' to 'p', so the byte under test is the only one that can
            // differ.
            for (size_t i = 0; i < 16; ++i)
                bytes[i] = static_cast<unsigned char>('a' + i);
            bytes[at] = static_cast<unsigned char>(value);
            const std::string label = "byte " + std::to_string(value) + " at " + std::to_string(at);
            expectLikeReference<bytewindow::Word>(bytes, label);
#if defined(__SSE2__)
            expectLikeReference<bytewindow::Sse>(bytes, label);
#endif
        }
    }
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(random());
        expectLikeReference<bytewindow::Word>(bytes, "random");
#if defined(__SSE2__)
        expectLikeReference<bytewindow::Sse>(bytes, "random");
#endif
    }
}

// The function under test is a template argument, so both implementations go through the same
// checks.
template <bytewindow::BlockBits (*Bits)(const char*)>
void expectBlockLikeReference(const unsigned char* bytes, const std::string& label)
{
    uint64_t quotes = 0, stops = 0;
    for (size_t i = 0; i < bytewindow::kBlockSize; ++i) {
        // The cast comes before the shift: a bool would be promoted to int, too narrow for the
        // upper places of a block.
        quotes |= static_cast<uint64_t>(bytes[i] == '"' || bytes[i] == '\'') << i;
        stops |= static_cast<uint64_t>(bytes[i] == '&' || bytes[i] == 0) << i;
    }
    const bytewindow::BlockBits bits = Bits(reinterpret_cast<const char*>(bytes));
    EXPECT_EQ(bits.quotes, quotes) << label;
    EXPECT_EQ(bits.stops, stops) << label;
}

// A block's bits, by words and by vectors, match the byte-at-a-time ones,
// with each byte value in each place of the block and in crowded blocks.
TEST(ByteWindow, BlockBitsAnswerAsByteAtATime)
{
    unsigned char bytes[bytewindow::kBlockSize];
    auto both = [&bytes](const std::string& label) {
        expectBlockLikeReference<bytewindow::blockBitsByWords>(bytes, label);
#if defined(__SSE2__)
        expectBlockLikeReference<bytewindow::blockBitsBySse>(bytes, label);
#endif
    };
    for (int value = 0; value < 256; ++value) {
        for (size_t at = 0; at < bytewindow::kBlockSize; ++at) {
            for (size_t i = 0; i < bytewindow::kBlockSize; ++i)
                bytes[i] = static_cast<unsigned char>('a' + i % 26);
            bytes[at] = static_cast<unsigned char>(value);
            both("byte " + std::to_string(value) + " at " + std::to_string(at));
        }
    }
    // Neighbouring marks must not borrow from one another.
    const unsigned char crowd[] = {'"', '\'', '&', 0, 0x01, 0x21, 0x26, 0x27, 0xA2};
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        // Odd rounds draw only from crowd, so marks sit side by side with near misses: 0x21 is one
        // below the double quote, and 0xA2 is the double quote with its top bit set. Even rounds
        // use arbitrary bytes.
        for (unsigned char& b : bytes)
            b = round % 2 ? crowd[random() % sizeof crowd] : static_cast<unsigned char>(random());
        both("random " + std::to_string(round));
    }
}

} // namespace
