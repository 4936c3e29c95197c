// Bitmap fonts in the AngelCode text .fnt format: glyph rectangles on page
// textures, offsets, advances and kerning. Fonts are shared through a cache by
// full path; parse() reads the text alone, without loading any page.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/resources/Font.h"
#include "engine/resources/Texture2D.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

struct BitmapGlyph {
    Rect rect;      // in page pixels, y from the top
    Vec2 offset;    // from the pen position to the rectangle's top left, y down
    float xAdvance = 0;
    int page = 0;
};

class BitmapFont : public Font {
public:
    // The font of a .fnt file, loaded with its pages on first use; null when the
    // file or one of its pages cannot be loaded (logged).
    static IntrusivePtr<BitmapFont> get(std::string_view path);
    static void purgeCache();

    BitmapFont() = default;
    // Reads the file and loads its page textures (relative to the file's folder).
    bool init(std::string_view path);
    // Reads .fnt text only; source names it in log lines.
    bool parse(std::string_view text, std::string_view source = "<memory>");

    [[nodiscard]] float getLineHeight() const override { return m_lineHeight; }
    [[nodiscard]] float getTextWidth(std::string_view utf8) const override;
    // Distance from the top of a line to the baseline.
    [[nodiscard]] float getBase() const { return m_base; }
    [[nodiscard]] int getFontSize() const { return m_size; }
    [[nodiscard]] const std::string& getFace() const { return m_face; }
    [[nodiscard]] const std::string& getPath() const { return m_path; }

    [[nodiscard]] const BitmapGlyph* getGlyph(char32_t codePoint) const;
    [[nodiscard]] int getKerning(char32_t first, char32_t second) const;
    [[nodiscard]] size_t glyphCount() const { return m_glyphs.size(); }

    [[nodiscard]] size_t pageCount() const { return m_pages.size(); }
    [[nodiscard]] const std::string& getPageFile(size_t page) const;
    // Null before init() or for a page the file does not name.
    [[nodiscard]] Texture2D* getPageTexture(size_t page) const;

    // More pages than this are taken as a broken file.
    static constexpr int kMaxPages = 64;

private:
    struct Page {
        std::string file;
        IntrusivePtr<Texture2D> texture;
    };

    void clear();

    std::string m_path;
    std::string m_face;
    int m_size = 0;
    float m_lineHeight = 0;
    float m_base = 0;
    std::vector<Page> m_pages;
    std::unordered_map<char32_t, BitmapGlyph> m_glyphs;
    std::unordered_map<uint64_t, int> m_kerning;
};

} // namespace engine
