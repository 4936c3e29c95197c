#pragma once
// The short forms nearly every value in a node file takes ("1.5", "0.5x0.5",
// "200", "FFCC00"), read inline where they are applied. Each gives exactly
// what the general parser in ValueFormats gives for the same text, which
// tries these first; false, the result untouched, for any other text.
#include "engine/base/Math.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace shortvalues {

constexpr int kNoStop = 256;

// A plain decimal of up to seven digits ("3", "-0.5", "120"): digits that fit
// a float exactly over an exact power of ten, so the one division rounds as
// from_chars does. Read from p up to the first stop byte or the end, and p
// moved there.
[[gnu::always_inline]] inline bool readDecimal(const char*& p, const char* end, int stop, float& value)
{
    static constexpr float kTens[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
    const char* q = p;
    const bool negative = q < end && *q == '-';
    q += negative ? 1 : 0;
    // The whole digits, then the fraction's: two tight loops rather than one
    // that asks of every byte which part it is in.
    uint32_t digits = 0;
    const char* const whole = q;
    for (unsigned d; q < end && (d = static_cast<unsigned char>(*q) - 48u) < 10; ++q)
        digits = digits * 10 + d;
    ptrdiff_t count = q - whole;
    ptrdiff_t fraction = 0;
    if (q < end && *q == '.') {
        const char* const part = ++q;
        for (unsigned d; q < end && (d = static_cast<unsigned char>(*q) - 48u) < 10; ++q)
            digits = digits * 10 + d;
        fraction = q - part;
        count += fraction;
    }
    if (count == 0 || count > 7 || (q < end && static_cast<unsigned char>(*q) != stop))
        return false;
    // Whole numbers need no division: the digits are exact in a float.
    value = fraction > 0 ? static_cast<float>(digits) / kTens[fraction] : static_cast<float>(digits);
    if (negative)
        value = -value;
    p = q;
    return true;
}

[[gnu::always_inline]] inline bool decimal(std::string_view text, float& value)
{
    const char* p = text.data();
    return readDecimal(p, p + text.size(), kNoStop, value);
}

// "XxY", both plain decimals.
[[gnu::always_inline]] inline bool point(std::string_view text, engine::Vec2& value)
{
    const char* p = text.data();
    const char* end = p + text.size();
    engine::Vec2 read;
    if (!readDecimal(p, end, 'x', read.x) || p == end || !readDecimal(++p, end, kNoStop, read.y))
        return false;
    value = read;
    return true;
}

// Up to nine digits, perhaps after a '-'.
[[gnu::always_inline]] inline bool integer(std::string_view text, int& value)
{
    const bool negative = !text.empty() && text[0] == '-';
    const size_t from = negative ? 1 : 0;
    if (text.size() <= from || text.size() - from > 9)
        return false;
    int read = 0;
    for (size_t i = from; i < text.size(); ++i) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(text[i])) - '0';
        if (digit >= 10)
            return false;
        read = read * 10 + static_cast<int>(digit);
    }
    value = negative ? -read : read;
    return true;
}

} // namespace shortvalues
