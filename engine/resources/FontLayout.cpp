/*
 * Lays out text by decoding it to code points, cutting it into paragraphs at newlines and letting
 * Wrapper append the finished lines straight into the result. Wrapping is greedy: a line takes
 * units until the next one no longer fits. Widths come from encoding a candidate line back to
 * UTF-8 and asking the font, so they match what the font reports for the final text.
 */
#include "engine/resources/FontLayout.h"

#include <algorithm>

namespace engine {
namespace {

// 0x3000 is the ideographic space, the full-width blank of CJK text.
bool isBreakingSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

// Scripts written without spaces may break between any two characters.
bool breaksAnywhere(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// Expects valid code points, as utf8ToUtf32() delivers them. U+20AC becomes E2 82 AC.
std::string toUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u32string_view trimTrailingSpaces(std::u32string_view s)
{
    while (!s.empty() && isBreakingSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

class Wrapper {
public:
    Wrapper(const Font& font, float maxWidth, std::vector<TextLine>& out) : m_font(font), m_max(maxWidth), m_out(out) {}

    // At 10 pixels a character and a maximum of 50, "ab cd ef" splits into the units "ab ", "cd "
    // and "ef". The first two fill the line exactly, so the result is "ab cd" and "ef".
    void paragraph(std::u32string_view text)
    {
        if (m_max <= 0) {
            emit(text, false);
            return;
        }
        std::u32string line;
        size_t i = 0;
        while (i < text.size()) {
            // A unit is a word with the spaces after it, or one character of a
            // script that breaks anywhere.
            size_t end = i + 1;
            // Spaces at the start of a paragraph form a unit of their own; later ones are taken in
            // by the unit before them.
            if (!breaksAnywhere(text[i])) {
                while (end < text.size() && !isBreakingSpace(text[end - 1]) && !isBreakingSpace(text[end]) &&
                       !breaksAnywhere(text[end]))
                    ++end;
            }
            while (end < text.size() && isBreakingSpace(text[end]))
                ++end;
            std::u32string_view unit = text.substr(i, end - i);
            i = end;

            std::u32string candidate = line + std::u32string(unit);
            // Trailing spaces are left out of the test, so they may hang over the edge without
            // pushing their word to the next line.
            if (fits(trimTrailingSpaces(candidate))) {
                line = std::move(candidate);
                continue;
            }
            // A line of nothing but leading spaces is not emitted. It is overwritten below, which
            // avoids a blank line before a word that does not fit behind them.
            if (!trimTrailingSpaces(line).empty()) {
                emit(line, true);
                line.clear();
            }
            if (fits(trimTrailingSpaces(unit))) {
                line = std::u32string(unit);
                continue;
            }
            // The rest of the broken word stays open as the current line, so following words can
            // join it.
            line = breakLongWord(unit);
        }
        // The paragraph's last line, empty for an empty paragraph.
        emit(line, true);
    }

private:
    [[nodiscard]] float width(std::u32string_view s) const { return m_font.getTextWidth(toUtf8(s)); }
    // The whole line is measured each time because kerning can change the width where pieces meet.
    // The small allowance keeps float rounding from wrapping text that fits exactly.
    [[nodiscard]] bool fits(std::u32string_view s) const { return width(s) <= m_max + 0.01f; }

    // Emits full lines of the word character by character (at least one
    // character a line) and returns what is left for the current line.
    std::u32string breakLongWord(std::u32string_view word)
    {
        std::u32string line;
        for (char32_t c : word) {
            std::u32string candidate = line + c;
            // An empty line accepts any character, even one wider than the maximum, so the loop
            // always moves on. At 10 pixels a character and a maximum of 35, "abcdefgh" emits
            // "abc" and "def" and returns "gh".
            if (line.empty() || fits(trimTrailingSpaces(candidate))) {
                line = std::move(candidate);
                continue;
            }
            emit(line, true);
            line.assign(1, c);
        }
        return line;
    }

    void emit(std::u32string_view line, bool trim)
    {
        // Unwrapped lines keep their trailing spaces, and these count in the width.
        if (trim)
            line = trimTrailingSpaces(line);
        TextLine out;
        out.text = toUtf8(line);
        out.width = m_font.getTextWidth(out.text);
        m_out.push_back(std::move(out));
    }

    // The font and the output list are only referenced, so both must outlive the Wrapper.
    const Font& m_font;
    float m_max;
    std::vector<TextLine>& m_out;
};

} // namespace

TextLayout layoutText(const Font& font, std::string_view text, float maxWidth)
{
    TextLayout layout;
    layout.lineHeight = font.getLineHeight();
    if (text.empty())
        return layout;
    std::u32string all = utf8ToUtf32(text);
    Wrapper wrapper(font, maxWidth, layout.lines);
    std::u32string_view rest = all;
    while (true) {
        // With no newline left this is npos, and substr() then takes all the rest. Text ending in
        // a newline gives one more, empty line: "a\n" has two.
        size_t newline = rest.find(U'\n');
        std::u32string_view paragraph = rest.substr(0, newline);
        // Takes off the '\r' of a CRLF line end so that it is not measured or drawn.
        if (!paragraph.empty() && paragraph.back() == U'\r')
            paragraph.remove_suffix(1);
        wrapper.paragraph(paragraph);
        if (newline == std::u32string_view::npos)
            break;
        rest.remove_prefix(newline + 1);
    }
    float widest = 0;
    for (const TextLine& line : layout.lines)
        widest = std::max(widest, line.width);
    layout.size = Size(widest, layout.lineHeight * static_cast<float>(layout.lines.size()));
    return layout;
}

} // namespace engine
