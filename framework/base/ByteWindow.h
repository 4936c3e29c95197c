#pragma once
// A window of bytes looked at all at once: each test gives a bit per byte,
// the lowest bit for the first byte. Sixteen bytes where the processor has
// the instructions, else the eight of a machine word.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bytewindow {

// The bytes an XML name may start with and hold; any byte of a multi-byte
// UTF-8 character counts as a letter.
constexpr bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
constexpr bool isNameByte(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }
// The parser's white space.
constexpr bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

class Word {
public:
    static constexpr size_t kSize = 8;
    explicit Word(const char* p) { std::memcpy(m_bytes, p, kSize); }
    [[nodiscard]] uint32_t equal(char c) const
    {
        return each([c](unsigned char b) { return b == static_cast<unsigned char>(c); });
    }
    [[nodiscard]] uint32_t atMost(unsigned char c) const
    {
        return each([c](unsigned char b) { return b <= c; });
    }
    [[nodiscard]] uint32_t nameBytes() const { return each(isNameByte); }
    [[nodiscard]] uint32_t spaces() const { return each(isSpace); }
    // The bytes at most limit or equal to any of the others.
    template <class... Chars>
    [[nodiscard]] uint32_t atMostOrAny(unsigned char limit, Chars... others) const
    {
        return each([=](unsigned char b) { return b <= limit || ((b == static_cast<unsigned char>(others)) || ...); });
    }

private:
    // A loop of fixed length: unrolled, with no branch on the bytes.
    template <class Test>
    [[nodiscard]] uint32_t each(Test test) const
    {
        uint32_t out = 0;
        for (size_t i = 0; i < kSize; ++i)
            out |= static_cast<uint32_t>(test(m_bytes[i])) << i;
        return out;
    }
    unsigned char m_bytes[kSize];
};

#if defined(__SSE2__)
class Sse {
public:
    static constexpr size_t kSize = 16;
    explicit Sse(const char* p) : m_v(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))) {}
    [[nodiscard]] uint32_t equal(char c) const { return mask(_mm_cmpeq_epi8(m_v, _mm_set1_epi8(c))); }
    [[nodiscard]] uint32_t atMost(unsigned char c) const
    {
        return mask(_mm_cmpeq_epi8(_mm_min_epu8(m_v, _mm_set1_epi8(static_cast<char>(c))), m_v));
    }
    [[nodiscard]] uint32_t nameBytes() const
    {
        // Letters of either case fold onto the lower ones; nothing else folds
        // onto them. The high bit of v itself marks the bytes of multi-byte characters.
        const __m128i lower = _mm_or_si128(m_v, _mm_set1_epi8(0x20));
        const __m128i ascii = _mm_or_si128(_mm_or_si128(within(lower, 'a', 'z'), within(m_v, '0', ':')),
                                           _mm_or_si128(within(m_v, '-', '.'), same('_')));
        return mask(_mm_or_si128(ascii, m_v));
    }
    [[nodiscard]] uint32_t spaces() const { return mask(same(' ') | same('\t') | same('\n') | same('\r')); }
    template <class... Chars>
    [[nodiscard]] uint32_t atMostOrAny(unsigned char limit, Chars... others) const
    {
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(m_v, _mm_set1_epi8(static_cast<char>(limit))), m_v);
        return mask((low | ... | same(static_cast<char>(others))));
    }

private:
    static uint32_t mask(__m128i m) { return static_cast<uint32_t>(_mm_movemask_epi8(m)); }
    [[nodiscard]] __m128i same(char c) const { return _mm_cmpeq_epi8(m_v, _mm_set1_epi8(c)); }
    static __m128i within(__m128i v, char lo, char hi)
    {
        const __m128i clamped = _mm_min_epu8(_mm_max_epu8(v, _mm_set1_epi8(lo)), _mm_set1_epi8(hi));
        return _mm_cmpeq_epi8(clamped, v);
    }
    __m128i m_v;
};
#endif

// A block of 64 bytes looked at once: a bit per byte, the lowest for the first.
struct BlockBits {
    uint64_t quotes; // either quote
    uint64_t stops;  // '&' and NUL, which a plain text does not hold
};
constexpr size_t kBlockSize = 64;

// Eight bytes at a time in a machine word, for processors without vectors.
inline BlockBits blockBitsByWords(const char* p)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull, kLows = 0x7F7F7F7F7F7F7F7Full;
    // The high bit of each byte equal to c, exactly: no borrow crosses bytes.
    auto equal = [](uint64_t w, unsigned char c) {
        const uint64_t x = w ^ (kOnes * c);
        return ~(((x & kLows) + kLows) | x | kLows);
    };
    // Gathers the eight high bits into the low byte, the first byte's lowest.
    auto gather = [](uint64_t highs) { return ((highs >> 7) * 0x0102040810204080ull) >> 56; };
    BlockBits out{0, 0};
    for (size_t i = 0; i < kBlockSize; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        if constexpr (std::endian::native == std::endian::big)
            w = __builtin_bswap64(w);
        out.quotes |= gather(equal(w, '"') | equal(w, '\'')) << i;
        out.stops |= gather(equal(w, '&') | equal(w, 0)) << i;
    }
    return out;
}

#if defined(__SSE2__)
inline BlockBits blockBitsBySse(const char* p)
{
    BlockBits out{0, 0};
    for (size_t i = 0; i < kBlockSize; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i quotes =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\'')));
        const __m128i stops =
            _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        out.quotes |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(quotes))) << i;
        out.stops |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(stops))) << i;
    }
    return out;
}
#endif

inline BlockBits blockBits(const char* p)
{
#if defined(__SSE2__)
    return blockBitsBySse(p);
#else
    return blockBitsByWords(p);
#endif
}

} // namespace bytewindow

#if defined(__SSE2__)
using ByteWindow = bytewindow::Sse;
#else
using ByteWindow = bytewindow::Word;
#endif
