/*
 * Decodes UTF-8 byte by byte into code points for both text measuring and line breaking. Bad input
 * never fails: each broken sequence turns into U+FFFD and decoding goes on behind it.
 */
#include "engine/resources/Font.h"

namespace engine {

std::u32string utf8ToUtf32(std::string_view s)
{
    constexpr char32_t kReplacement = 0xFFFD;
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= extra && i + j < s.size(); ++j) {
            const auto next = static_cast<unsigned char>(s[i + j]);
            if ((next & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (next & 0x3F);
        }
        // The sequence was cut short. Only the lead and its good continuation bytes are skipped,
        // so E2 82 41 gives one U+FFFD and then 'A'.
        if (j <= extra) {
            out.push_back(kReplacement);
            i += j;
            continue;
        }
        // Smallest value allowed for each number of extra bytes; C0 80 decodes to 0, below 0x80,
        // and is replaced.
        static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        const bool overlong = cp < kMinimum[extra];
        const bool invalid = cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
        out.push_back(overlong || invalid ? kReplacement : cp);
        i += extra + 1;
    }
    return out;
}

} // namespace engine
