#include "framework/base/TextScan.h"

#include "tests/support/GuardedPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each text is measured where it starts, at every place near the end of a
// page that is followed by one that cannot be read, and away from it.
TEST(TextScan, MeasuresSizesMarksAndHeadsWhereverTheTextLies)
{
    struct Case {
        const char* text;
        bool mark;
    };
    const Case cases[] = {
        {"", false},
        {"x", false},
        {"pos", false},
        {"1234567", false},
        {"12345678", false},
        {"123456789abcdefgh", false},
        {"#", false},
        {"a#b#c", false},
        {"##", true},
        {"1x##col##", true},
        {"1234567##", true},
        {"abcdefgh#", false},
        {"abcdefg#", false},
        {"abcdefg#h#", false},
        {"\xC3\xA9t\xC3\xA9", false},
    };
    // The page after the first may not be read at all: a word read across
    // into it would fault.
    const sw_test::GuardedPage page;
    ASSERT_NE(page.bytes(), nullptr);
    const size_t kPage = page.size();
    for (const Case& c : cases) {
        const size_t size = std::strlen(c.text);
        for (size_t back = size + 1; back <= 24; ++back) {
            const size_t offsets[] = {kPage - back, 16 + back};
            for (size_t at : offsets) {
                // What follows the terminator must not be read as the text.
                std::memset(page.bytes(), '#', kPage);
                char* s = page.bytes() + at;
                std::memcpy(s, c.text, size + 1);
                const textscan::Measured m = textscan::measure(s);
                EXPECT_EQ(m.size, size) << c.text << " at " << at;
                EXPECT_EQ(m.mark, c.mark) << c.text << " at " << at;
                const textscan::Head h = textscan::head(s);
                uint64_t prefix = 0;
                for (size_t i = 0; i < size && i < 8; ++i)
                    prefix |= static_cast<uint64_t>(static_cast<unsigned char>(c.text[i])) << (8 * i);
                EXPECT_EQ(h.size, size) << c.text << " at " << at;
                EXPECT_EQ(h.prefix, prefix) << c.text << " at " << at;
                EXPECT_EQ(textscan::prefix(std::string_view(s, size), s + size), prefix) << c.text << " at " << at;
                EXPECT_EQ(textscan::prefix(std::string_view(s, size), page.bytes() + kPage), prefix)
                    << c.text << " at " << at;
                EXPECT_EQ(textscan::prefix(std::string_view(s, size)), prefix) << c.text << " at " << at;
            }
        }
    }
}

} // namespace
