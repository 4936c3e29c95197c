/*
 * Loads text .fnt fonts and answers width, glyph and kerning queries from hash maps.
 * BitmapFont::get() resolves the path, looks in a process-wide cache and otherwise runs init(),
 * which has parse() fill the tables from the text and then loads a texture for each page. Parsing
 * tolerates damaged glyph and kerning lines, dropping and counting them, but a bad page id or a
 * missing common line rejects the file. Page textures are stricter: one that cannot be loaded
 * fails the whole font, and failed fonts never enter the cache.
 */
#include "engine/resources/FontBitmap.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"

#include <charconv>
#include <initializer_list>
#include <map>
#include <optional>

namespace engine {
namespace {

// One line of a .fnt file: a tag and its key=value pairs (values may be quoted).
struct FntLine {
    // The tag, keys and values are views into the parsed text, so a FntLine must not outlive it.
    std::string_view tag;
    std::vector<std::pair<std::string_view, std::string_view>> values;

    [[nodiscard]] std::string_view get(std::string_view key) const
    {
        for (const auto& [k, v] : values) {
            if (k == key)
                return v;
        }
        return {};
    }
    // Lenient read: "12abc" gives 12, while a missing key, a value with no leading number or one
    // too big for int gives the fallback. Use number() where trailing rubbish must count as an
    // error.
    [[nodiscard]] int getInt(std::string_view key, int fallback = 0) const
    {
        std::string_view v = get(key);
        int out = fallback;
        // The first number of a list such as "padding=1,2,3,4".
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
        return ec == std::errc() ? out : fallback;
    }
    // The whole value as a number; nothing when absent or not a number.
    [[nodiscard]] std::optional<int> number(std::string_view key) const
    {
        for (const auto& [k, v] : values) {
            if (k != key)
                continue;
            int out = 0;
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
            if (ec != std::errc() || end != v.data() + v.size())
                return std::nullopt;
            return out;
        }
        return std::nullopt;
    }
    // A line cut short or damaged lacks a field every writer puts there, or
    // holds one that is not a number.
    [[nodiscard]] bool complete(std::initializer_list<std::string_view> required,
        std::initializer_list<std::string_view> optional) const
    {
        // Required keys must be present and wholly numeric. Optional ones may be absent, and
        // getInt() then supplies 0, but one that is present and malformed still condemns the line.
        for (std::string_view key : required)
            if (!number(key))
                return false;
        for (std::string_view key : optional)
            if (has(key) && !number(key))
                return false;
        return true;
    }
    [[nodiscard]] bool has(std::string_view key) const
    {
        for (const auto& [k, v] : values) {
            if (k == key)
                return true;
        }
        return false;
    }
};

// Counting '\r' as space lets files with CRLF line ends parse without a stray character on the
// last value.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits on spaces outside quotes: page id=0 file="a b.png" gives the tag page, id with 0 and file
// with a b.png. A key without '=' gets an empty value. Repeated keys are all kept, and the lookups
// take the first.
FntLine splitLine(std::string_view line)
{
    FntLine out;
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < line.size() && isSpace(line[i]))
            ++i;
    };
    skipSpaces();
    size_t start = i;
    while (i < line.size() && !isSpace(line[i]))
        ++i;
    out.tag = line.substr(start, i - start);
    // Each pass starts on a non-space character and consumes at least that one, either as part of
    // a key or as a bare '=', so the loop ends on any input.
    while (true) {
        skipSpaces();
        if (i >= line.size())
            break;
        start = i;
        while (i < line.size() && !isSpace(line[i]) && line[i] != '=')
            ++i;
        std::string_view key = line.substr(start, i - start);
        std::string_view value;
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                size_t close = line.find('"', i + 1);
                // An unclosed quote takes the rest of the line as its value.
                if (close == std::string_view::npos)
                    close = line.size();
                value = line.substr(i + 1, close - i - 1);
                i = close < line.size() ? close + 1 : close;
            } else {
                start = i;
                while (i < line.size() && !isSpace(line[i]))
                    ++i;
                value = line.substr(start, i - start);
            }
        }
        out.values.emplace_back(key, value);
    }
    return out;
}

// Packs the pair in order, first in the high 32 bits, so the kerning of A before V is kept apart
// from that of V before A.
uint64_t kerningKey(char32_t first, char32_t second) { return (uint64_t(first) << 32) | uint64_t(second); }

// Holds a reference to each loaded font, keyed by full path, which keeps fonts alive between uses
// until purgeCache(). There is no lock around it, so callers must not load or purge from several
// threads at once.
std::map<std::string, IntrusivePtr<BitmapFont>, std::less<>>& fontCache()
{
    static std::map<std::string, IntrusivePtr<BitmapFont>, std::less<>> cache;
    return cache;
}

} // namespace

IntrusivePtr<BitmapFont> BitmapFont::get(std::string_view path)
{
    std::string full = FileUtils::shared().fullPathForFilename(path);
    if (full.empty()) {
        log("BitmapFont: cannot find font file [%.*s]", static_cast<int>(path.size()), path.data());
        return nullptr;
    }
    // Looking up by resolved path lets different relative names that lead to the same full path
    // share one font.
    auto& cache = fontCache();
    if (auto it = cache.find(full); it != cache.end())
        return it->second;
    // The font is cached only after init() succeeds, so a failed load is tried again on the next
    // call.
    auto font = make_intrusive<BitmapFont>();
    if (!font->init(full))
        return nullptr;
    cache.emplace(full, font);
    return font;
}

// Drops only the cache's own references. A later get() of the same path builds a new font object,
// even if somebody still holds the old one.
void BitmapFont::purgeCache() { fontCache().clear(); }

bool BitmapFont::init(std::string_view path)
{
    std::string full = FileUtils::shared().fullPathForFilename(path);
    if (full.empty()) {
        log("BitmapFont: cannot find font file [%.*s]", static_cast<int>(path.size()), path.data());
        return false;
    }
    std::string text = FileUtils::shared().getStringFromFile(full);
    if (!parse(text, full))
        return false;
    m_path = full;
    // Keeps the trailing slash: /data/fonts/a.fnt gives /data/fonts/. With no slash at all,
    // find_last_of() returns npos, adding 1 wraps to 0 and the folder is empty.
    const std::string folder = full.substr(0, full.find_last_of('/') + 1);
    for (size_t i = 0; i < m_pages.size(); ++i) {
        Page& page = m_pages[i];
        // Page ids may leave gaps. A file naming pages 0 and 2 gets an unnamed slot 1 here, and
        // the font is refused.
        if (page.file.empty()) {
            log("BitmapFont: [%s] names no file for page %zu", full.c_str(), i);
            return false;
        }
        std::string pagePath = page.file.front() == '/' ? page.file : folder + page.file;
        page.texture = TextureCache::shared().addImage(pagePath);
        if (!page.texture) {
            log("BitmapFont: [%s] page %zu texture [%s] not loaded", full.c_str(), i, pagePath.c_str());
            return false;
        }
    }
    return true;
}

// Makes one pass over the lines, then checks the result as a whole. A true result can still mean a
// partly loaded font, with the losses logged; unknown tags are ignored.
bool BitmapFont::parse(std::string_view text, std::string_view source)
{
    const int name = static_cast<int>(source.size());
    // Starting from empty tables keeps glyphs of an earlier parse from mixing with the new ones.
    clear();
    if (text.substr(0, 3) == "BMF" || text.substr(0, 5) == "<?xml") {
        log("BitmapFont: [%.*s] is a binary or XML font; only the text .fnt format is read", name, source.data());
        return false;
    }
    bool haveCommon = false;
    size_t droppedGlyphs = 0;
    size_t droppedKernings = 0;
    size_t glyphLines = 0, kerningLines = 0;
    // What the file says it holds, to tell a file cut short from a small one.
    int declaredGlyphs = -1, declaredKernings = -1, declaredPages = -1;
    size_t lineStart = 0;
    while (lineStart < text.size()) {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        FntLine line = splitLine(text.substr(lineStart, lineEnd - lineStart));
        // Steps past the newline. When the last line has none, this lands beyond the end of the
        // text and stops the loop.
        lineStart = lineEnd + 1;

        if (line.tag == "info") {
            m_face = std::string(line.get("face"));
            m_size = line.getInt("size");
        } else if (line.tag == "common") {
            haveCommon = true;
            // A missing or negative height becomes 0, so line heights are never negative.
            m_lineHeight = static_cast<float>(std::max(0, line.getInt("lineHeight")));
            m_base = static_cast<float>(std::max(0, line.getInt("base")));
            declaredPages = line.getInt("pages", -1);
        } else if (line.tag == "page") {
            int id = line.getInt("id", -1);
            // A missing or unreadable id arrives as -1 and fails here too. The check must come
            // before the resize below, since it bounds how far a file can grow the page list.
            if (id < 0 || id >= kMaxPages) {
                log("BitmapFont: [%.*s] page id %d out of range", name, source.data(), id);
                return false;
            }
            // Pages may be listed in any order; the list grows to the highest id seen, and the
            // slots between stay unnamed until their own line comes.
            if (m_pages.size() <= static_cast<size_t>(id))
                m_pages.resize(static_cast<size_t>(id) + 1);
            m_pages[static_cast<size_t>(id)].file = std::string(line.get("file"));
        } else if (line.tag == "chars") {
            declaredGlyphs = line.getInt("count", -1);
        } else if (line.tag == "kernings") {
            declaredKernings = line.getInt("count", -1);
        } else if (line.tag == "char") {
            // Counted before the checks, so a broken line is reported as skipped and not a second
            // time as missing from the declared count.
            ++glyphLines;
            if (!line.complete({"id", "x", "y", "width", "height", "xadvance"}, {"xoffset", "yoffset", "page"})) {
                ++droppedGlyphs;
                continue;
            }
            int id = line.getInt("id", -1);
            BitmapGlyph glyph;
            glyph.rect = Rect(static_cast<float>(line.getInt("x")), static_cast<float>(line.getInt("y")),
                              static_cast<float>(line.getInt("width")), static_cast<float>(line.getInt("height")));
            glyph.offset = Vec2(static_cast<float>(line.getInt("xoffset")), static_cast<float>(line.getInt("yoffset")));
            glyph.xAdvance = static_cast<float>(line.getInt("xadvance"));
            glyph.page = line.getInt("page");
            // A line can be complete and still hold values no glyph may have, such as a negative
            // size or an id above 0x10FFFF. Offsets and advances may be negative.
            if (id < 0 || id > 0x10FFFF || glyph.rect.size.width < 0 || glyph.rect.size.height < 0 ||
                glyph.rect.origin.x < 0 || glyph.rect.origin.y < 0 || glyph.page < 0 || glyph.page >= kMaxPages) {
                ++droppedGlyphs;
                continue;
            }
            // A repeated id replaces the earlier glyph.
            m_glyphs[static_cast<char32_t>(id)] = glyph;
        } else if (line.tag == "kerning") {
            ++kerningLines;
            int first = line.getInt("first", -1), second = line.getInt("second", -1);
            if (!line.complete({"first", "second", "amount"}, {}) || first < 0 || second < 0) {
                ++droppedKernings;
                continue;
            }
            m_kerning[kerningKey(static_cast<char32_t>(first), static_cast<char32_t>(second))] = line.getInt("amount");
        }
    }
    if (!haveCommon) {
        log("BitmapFont: [%.*s] is not a text .fnt font (no common line)", name, source.data());
        clear();
        return false;
    }
    // Glyphs on pages the file does not name would draw from no texture.
    for (auto it = m_glyphs.begin(); it != m_glyphs.end();) {
        // Done after the loop because a char line may come before the page line it refers to. An
        // id inside a gap passes this test, but init() refuses such a font.
        if (static_cast<size_t>(it->second.page) >= m_pages.size()) {
            it = m_glyphs.erase(it);
            ++droppedGlyphs;
        } else {
            ++it;
        }
    }
    // One line for all that is wrong, so a damaged file is reported once.
    std::string faults;
    auto fault = [&](const std::string& text) { faults += (faults.empty() ? "" : ", ") + text; };
    if (droppedGlyphs)
        fault(std::to_string(droppedGlyphs) + " broken glyph lines skipped");
    if (droppedKernings)
        fault(std::to_string(droppedKernings) + " broken kerning lines skipped");
    // Only a shortfall is reported: count=95 with 60 char lines gives "declares 95 glyphs but
    // holds 60". Without a usable count the value stays -1 and nothing is compared.
    if (declaredGlyphs >= 0 && glyphLines < static_cast<size_t>(declaredGlyphs))
        fault("declares " + std::to_string(declaredGlyphs) + " glyphs but holds " + std::to_string(glyphLines));
    if (declaredKernings >= 0 && kerningLines < static_cast<size_t>(declaredKernings))
        fault("declares " + std::to_string(declaredKernings) + " kerning pairs but holds " +
            std::to_string(kerningLines));
    if (declaredPages >= 0 && m_pages.size() < static_cast<size_t>(declaredPages))
        fault("declares " + std::to_string(declaredPages) + " pages but names " + std::to_string(m_pages.size()));
    if (!faults.empty())
        log("BitmapFont: [%.*s] is damaged or cut short, loaded in part: %s", name, source.data(), faults.c_str());
    return true;
}

void BitmapFont::clear()
{
    m_face.clear();
    m_size = 0;
    m_lineHeight = 0;
    m_base = 0;
    m_pages.clear();
    m_glyphs.clear();
    m_kerning.clear();
}

// Adds advances plus the kerning with the character before: with A 10 wide, V 9 and a pair amount
// of -2, "AV" measures 17.
float BitmapFont::getTextWidth(std::string_view utf8) const
{
    float width = 0;
    char32_t previous = 0;
    for (char32_t c : utf8ToUtf32(utf8)) {
        if (const BitmapGlyph* glyph = getGlyph(c))
            width += glyph->xAdvance + static_cast<float>(getKerning(previous, c));
        // Updated even when the character has no glyph. Such a character adds no width, but it
        // still separates its neighbours, so no kerning applies across it.
        previous = c;
    }
    return width;
}

// The pointer leads into the glyph table and is good only until the font is parsed again or
// destroyed.
const BitmapGlyph* BitmapFont::getGlyph(char32_t codePoint) const
{
    auto it = m_glyphs.find(codePoint);
    return it == m_glyphs.end() ? nullptr : &it->second;
}

int BitmapFont::getKerning(char32_t first, char32_t second) const
{
    if (m_kerning.empty())
        return 0;
    auto it = m_kerning.find(kerningKey(first, second));
    return it == m_kerning.end() ? 0 : it->second;
}

const std::string& BitmapFont::getPageFile(size_t page) const
{
    // A static string, so the reference returned for an unknown page stays valid.
    static const std::string none;
    return page < m_pages.size() ? m_pages[page].file : none;
}

// The font keeps ownership; the raw pointer must not be used after the font has let its pages go.
Texture2D* BitmapFont::getPageTexture(size_t page) const
{
    return page < m_pages.size() ? m_pages[page].texture.get() : nullptr;
}

} // namespace engine
