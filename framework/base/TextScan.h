#pragma once
// Measuring the terminated names and values the XML parser hands over, a word
// at a time. Most are under eight bytes, so one load and a few bit operations
// replace a loop whose exit depends on every byte.
//
// A word is read whole only where it cannot reach into the next page, so a
// read past the terminator stays in memory that is mapped; the sanitizers,
// which check every byte read, get the byte loops instead (a memory checker
// that runs the program unchanged will report those reads).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_HWADDRESS__)
#define SW_TEXTSCAN_BYTES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(hwaddress_sanitizer) || __has_feature(memory_sanitizer)
#define SW_TEXTSCAN_BYTES 1
#endif
#endif

namespace textscan {

struct Measured {
    size_t size = 0;
    bool mark = false; // whether "##" occurs in the text
};

namespace detail {

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;
constexpr uint64_t kHashes = kOnes * static_cast<unsigned char>('#');
constexpr bool kWords = std::endian::native == std::endian::little
#if defined(SW_TEXTSCAN_BYTES)
    && false
#endif
    ;

// The high bit of each zero byte. Bytes above the first zero may be marked
// falsely (a borrow), the first never is, so only the lowest mark is exact.
constexpr uint64_t zeroBytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }

inline bool wordFits(const char* p) { return (reinterpret_cast<uintptr_t>(p) & 4095u) <= 4096u - 8u; }

inline uint64_t load(const char* p)
{
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

inline Measured bytewise(const char* s)
{
    Measured m;
    const char* end = s;
    while (*end && *end != '#')
        ++end;
    for (; *end; ++end)
        m.mark = m.mark || (end[0] == '#' && end[1] == '#');
    m.size = static_cast<size_t>(end - s);
    return m;
}

} // namespace detail

// A terminated text's size and whether it holds "##".
inline Measured measure(const char* s)
{
    using namespace detail;
    if constexpr (kWords) {
        for (size_t n = 0; wordFits(s + n); n += 8) {
            const uint64_t w = load(s + n);
            const uint64_t zero = zeroBytes(w);
            const uint64_t hash = zeroBytes(w ^ kHashes);
            if (zero) {
                // Marks below the first zero: a false '#' mark needs a true '#' under it.
                const uint64_t before = (zero ^ (zero - 1)) >> 1;
                if (hash & before)
                    return bytewise(s);
                return {n + static_cast<size_t>(std::countr_zero(zero) >> 3), false};
            }
            if (hash)
                return bytewise(s);
        }
    }
    return bytewise(s);
}

// Whether size bytes from p, which may reach past the text, can be read at
// once: they stay in p's page. Never under the sanitizers.
inline bool windowFits(const char* p, size_t size)
{
    return detail::kWords && (reinterpret_cast<uintptr_t>(p) & 4095u) <= 4096u - size;
}

// The first up to eight bytes of a terminated name, packed low byte first,
// and the name's size.
struct Head {
    uint64_t prefix = 0;
    size_t size = 0;
};

inline Head head(const char* s)
{
    using namespace detail;
    if constexpr (kWords) {
        if (wordFits(s)) {
            const uint64_t w = load(s);
            const uint64_t zero = zeroBytes(w);
            if (zero) {
                const int bytes = std::countr_zero(zero) >> 3; // at most 7
                return {w & ((uint64_t{1} << (8 * bytes)) - 1), static_cast<size_t>(bytes)};
            }
            size_t n = 8;
            while (s[n])
                ++n;
            return {w, n};
        }
    }
    Head h;
    size_t n = 0;
    for (; n < 8 && s[n]; ++n)
        h.prefix |= static_cast<uint64_t>(static_cast<unsigned char>(s[n])) << (8 * n);
    while (s[n])
        ++n;
    h.size = n;
    return h;
}

// Whether two short texts (names, mostly) are equal: a loop the compiler
// keeps inline is quicker on them than the library's call.
inline bool equalShort(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The first up to eight bytes of any text, packed as head() packs them: a
// whole word is read only where it stays in the text's page.
inline uint64_t prefix(std::string_view s)
{
    using namespace detail;
    const size_t n = s.size() < 8 ? s.size() : 8;
    if (n > 0 && windowFits(s.data(), 8))
        return n == 8 ? load(s.data()) : load(s.data()) & ((uint64_t{1} << (8 * n)) - 1);
    uint64_t p = 0;
    for (size_t i = 0; i < n; ++i)
        p |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return p;
}

// The first up to eight bytes of a text, packed as head() packs them. The
// text lies in a buffer readable up to limit: a whole word is read only
// where it ends there.
inline uint64_t prefix(std::string_view s, const char* limit)
{
    using namespace detail;
    const size_t n = s.size() < 8 ? s.size() : 8;
    if constexpr (kWords) {
        if (n > 0 && limit - s.data() >= 8)
            return n == 8 ? load(s.data()) : load(s.data()) & ((uint64_t{1} << (8 * n)) - 1);
    }
    uint64_t p = 0;
    for (size_t i = 0; i < n; ++i)
        p |= static_cast<uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return p;
}

} // namespace textscan
