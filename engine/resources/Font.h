// What text layout needs of a font, bitmap or TrueType: the distance between
// lines and the width of a line of UTF-8 text, in pixels.
#pragma once
#include "engine/base/Ref.h"

#include <string>
#include <string_view>

namespace engine {

class Font : public Ref {
public:
    [[nodiscard]] virtual float getLineHeight() const = 0;
    // Width of one line (no '\n' handling) in pixels.
    [[nodiscard]] virtual float getTextWidth(std::string_view utf8) const = 0;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::u32string utf8ToUtf32(std::string_view utf8);

} // namespace engine
