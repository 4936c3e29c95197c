// Breaks text into lines for a label: at each '\n', and with a maximum width
// also between words (or between CJK characters, or inside a word too long for
// a line). Gives each line's text and width and the size of the whole block.
#pragma once
#include "engine/base/Math.h"
#include "engine/resources/Font.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextLine {
    std::string text;
    float width = 0;
};

struct TextLayout {
    std::vector<TextLine> lines;
    float lineHeight = 0;
    Size size; // widest line x (lines x line height)
};

// maxWidth 0 (or less) means no wrapping. Empty text gives no lines.
TextLayout layoutText(const Font& font, std::string_view text, float maxWidth = 0);

} // namespace engine
