// TrueTypeFont over SDL2_ttf: kept in engine/platform so SDL stays out of the resource code.
#include "engine/resources/FontTrueType.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

// Loads TrueType fonts through SDL2_ttf, measures lines of text and renders them into RGBA images.
// A request for a font name or path is resolved to a full path, then looked up in a cache of fonts
// keyed by path and size; on a miss, init opens the size over file bytes that all sizes of that
// file share. Measured widths are remembered inside each font. The caches and the width switch are
// process-wide and shared by all fonts, and purgeCache drops the font and file caches together
// with the record of logged names.
constexpr const char* kSystemFontFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kDefaultSystemFont = "DejaVuSans";

// Which bundled file stands in for each system font name the content uses.
struct SystemFont {
    std::string_view name;
    std::string_view file;
};
// Names are compared exactly, case included, so "arial" finds no row and falls to the default
// font. The file column has no folder or extension; systemFontPath adds both.
constexpr SystemFont kSystemFonts[] = {
    {"Arial", "DejaVuSans"},
    {"Arial Bold", "DejaVuSans-Bold"},
    {"Arial-BoldMT", "DejaVuSans-Bold"},
    {"Helvetica", "DejaVuSans"},
    {"Helvetica-Bold", "DejaVuSans-Bold"},
    {"Tahoma", "DejaVuSans"},
    {"Tahoma Bold", "DejaVuSans-Bold"},
    {"Verdana", "DejaVuSans"},
    {"Marker Felt", "DejaVuSans-Bold"},
    {"Times New Roman", "DejaVuSerif"},
    {"Georgia", "DejaVuSerif"},
    {"Courier", "DejaVuSansMono"},
    {"Courier New", "DejaVuSansMono"},
};

// The static initialiser runs once, so a failed start is remembered too: later calls return false
// without trying again or logging another line.
bool ensureTtf()
{
    static const bool ready = [] {
        if (TTF_WasInit() || TTF_Init() == 0)
            return true;
        log("TrueTypeFont: cannot start the font renderer: %s", TTF_GetError());
        return false;
    }();
    return ready;
}

// Keys are the full path, a '#' and the size, as in "/data/a.ttf#24". The map holds a reference,
// so a font stays open between uses until purgeCache.
std::map<std::string, IntrusivePtr<TrueTypeFont>, std::less<>>& fontCache()
{
    static std::map<std::string, IntrusivePtr<TrueTypeFont>, std::less<>> cache;
    return cache;
}

// A font file's bytes, read once for all its sizes: SDL_ttf reads from them
// for the life of every size opened over them.
using FontBytes = std::shared_ptr<const std::vector<uint8_t>>;

std::map<std::string, FontBytes, std::less<>>& fontFiles()
{
    static std::map<std::string, FontBytes, std::less<>> files;
    return files;
}

// Fonts hold these bytes through a shared pointer, so clearing the file map never pulls them from
// under an open font.
FontBytes fontFileBytes(const std::string& full)
{
    auto& files = fontFiles();
    if (auto it = files.find(full); it != files.end())
        return it->second;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(FileUtils::shared().getDataFromFile(full));
    if (bytes->empty())
        return bytes; // not kept: the file may appear later
    files.emplace(full, bytes);
    return bytes;
}

// One switch for all fonts. While it is off, getTextWidth measures on each call and stores
// nothing.
bool widthCacheEnabled = true;

// Shaping a line costs thousands of instructions, and layout asks for the same
// lines again at every relayout and every wrap attempt. A label that counts
// (a score, a timer) makes new texts forever, hence the bound.
constexpr size_t kMaxCachedWidths = 4096;

// The is_transparent tag, with std::equal_to<>, lets the width map be searched by string_view, so
// a hit builds no std::string.
struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

std::set<std::string, std::less<>>& fallbackLogged()
{
    static std::set<std::string, std::less<>> names;
    return names;
}

} // namespace

struct TrueTypeFont::Impl {
    FontBytes data; // SDL_ttf reads from it for the font's life
    TTF_Font* font = nullptr;
    mutable std::unordered_map<std::string, float, StringHash, std::equal_to<>> widths;
};

TrueTypeFont::TrueTypeFont() : m_impl(std::make_unique<Impl>()) {}

// The font closes in the body, before m_impl is destroyed and lets go of the bytes the font reads
// from.
TrueTypeFont::~TrueTypeFont()
{
    if (m_impl->font)
        TTF_CloseFont(m_impl->font);
}

// Returns the shared font for this file and size, opening it on first use, or null when it cannot
// be opened. Failures are not cached, so a later call tries again.
IntrusivePtr<TrueTypeFont> TrueTypeFont::get(std::string_view path, int size)
{
    // Labels ask for resolved paths again and again: those need no lookup.
    if (!path.empty() && path.front() == '/') {
        auto& cache = fontCache();
        if (auto it = cache.find(std::string(path) + "#" + std::to_string(size)); it != cache.end())
            return it->second;
    }
    std::string full = FileUtils::shared().fullPathForFilename(path);
    if (full.empty()) {
        log("TrueTypeFont: cannot find font file [%.*s]", static_cast<int>(path.size()), path.data());
        return nullptr;
    }
    // Built from the resolved path, so a relative name and its absolute path share one font, and
    // the shortcut above finds it under the same key.
    std::string key = full + "#" + std::to_string(size);
    auto& cache = fontCache();
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    auto font = make_intrusive<TrueTypeFont>();
    if (!font->init(full, size))
        return nullptr;
    cache.emplace(std::move(key), font);
    return font;
}

IntrusivePtr<TrueTypeFont> TrueTypeFont::getSystemFont(std::string_view name, int size)
{
    return get(systemFontPath(name), size);
}

// Tries the bundled file first, then the system folder, then the default font. "Arial Bold" gives
// "fonts/DejaVuSans-Bold.ttf", then DejaVuSans-Bold.ttf in the system folder. The last resort is
// returned without checking that it exists; get reports it if it does not.
std::string TrueTypeFont::systemFontPath(std::string_view name)
{
    std::string_view file;
    for (const SystemFont& entry : kSystemFonts) {
        if (entry.name == name) {
            file = entry.file;
            break;
        }
    }
    // The default font's own name has no row in the table but still counts as known, so asking for
    // it logs no fallback.
    const bool known = !file.empty() || name == kDefaultSystemFont;
    if (file.empty())
        file = kDefaultSystemFont;
    const std::string bundled = "fonts/" + std::string(file) + ".ttf";
    std::string full = FileUtils::shared().fullPathForFilename(bundled);
    if (full.empty()) {
        const std::string system = kSystemFontFolder + std::string(file) + ".ttf";
        if (FileUtils::shared().isFileExist(system))
            full = system;
    }
    // Labels ask again at every size; one line per name is enough.
    const bool fallsBack = !known || (full.empty() && file != kDefaultSystemFont);
    if (fallsBack && fallbackLogged().emplace(name).second) {
        if (!known)
            log("TrueTypeFont: no font file stands for the name [%.*s]; using the default [%s]",
                static_cast<int>(name.size()), name.data(), kDefaultSystemFont);
        else
            log("TrueTypeFont: font [%.*s] has no file [%s] in the content or the system; using the default [%s]",
                static_cast<int>(name.size()), name.data(), bundled.c_str(), kDefaultSystemFont);
    }
    if (!full.empty())
        return full;
    return kSystemFontFolder + std::string(kDefaultSystemFont) + ".ttf";
}

void TrueTypeFont::purgeCache()
{
    fontCache().clear();
    fontFiles().clear();
    fallbackLogged().clear();
}

// Every check and the opening come before any member changes, so a failed call on a font already
// in use leaves it as it was.
bool TrueTypeFont::init(std::string_view path, int size)
{
    std::string full = FileUtils::shared().fullPathForFilename(path);
    if (full.empty()) {
        log("TrueTypeFont: cannot find font file [%.*s]", static_cast<int>(path.size()), path.data());
        return false;
    }
    if (size <= 0 || size > kMaxSize) {
        log("TrueTypeFont: [%s] unsupported size %d", full.c_str(), size);
        return false;
    }
    if (!ensureTtf())
        return false;
    FontBytes data = fontFileBytes(full);
    if (data->empty()) {
        log("TrueTypeFont: font file [%s] is empty or unreadable", full.c_str());
        return false;
    }
    // The stream only points into data and copies nothing. The 1 passed to TTF_OpenFontRW hands
    // the stream over to SDL_ttf, which closes it even when opening fails.
    SDL_RWops* stream = SDL_RWFromConstMem(data->data(), static_cast<int>(data->size()));
    TTF_Font* font = stream ? TTF_OpenFontRW(stream, 1, size) : nullptr;
    if (!font) {
        log("TrueTypeFont: [%s] is not a readable TrueType font: %s", full.c_str(), TTF_GetError());
        return false;
    }
    // The old font must close before data is replaced below, since that may free the bytes it
    // reads from. Widths belong to the old face and size, so they go too.
    if (m_impl->font)
        TTF_CloseFont(m_impl->font);
    m_impl->font = font;
    m_impl->data = std::move(data);
    m_impl->widths.clear();
    m_path = full;
    m_size = size;
    return true;
}

float TrueTypeFont::getLineHeight() const
{
    return m_impl->font ? static_cast<float>(TTF_FontLineSkip(m_impl->font)) : 0.f;
}

float TrueTypeFont::getAscent() const { return m_impl->font ? static_cast<float>(TTF_FontAscent(m_impl->font)) : 0.f; }

// SDL_ttf reports the descent as a negative offset from the baseline; the sign is turned, so -5
// comes back as 5.
float TrueTypeFont::getDescent() const
{
    return m_impl->font ? static_cast<float>(-TTF_FontDescent(m_impl->font)) : 0.f;
}

float TrueTypeFont::getTextWidth(std::string_view utf8) const
{
    if (!m_impl->font || utf8.empty())
        return 0;
    auto& widths = m_impl->widths;
    if (widthCacheEnabled) {
        if (auto it = widths.find(utf8); it != widths.end())
            return it->second;
    }
    int w = 0, h = 0;
    std::string text(utf8);
    const float width = TTF_SizeUTF8(m_impl->font, text.c_str(), &w, &h) == 0 ? static_cast<float>(w) : 0.f;
    if (widthCacheEnabled) {
        // A full map is emptied whole rather than entry by entry: the 4097th distinct text clears
        // it and becomes its only entry.
        if (widths.size() >= kMaxCachedWidths)
            widths.clear();
        widths.emplace(std::move(text), width);
    }
    return width;
}

void TrueTypeFont::setWidthCacheEnabled(bool enabled)
{
    widthCacheEnabled = enabled;
    if (!enabled) {
        for (auto& [key, font] : fontCache())
            font->m_impl->widths.clear();
    }
}

// Counts files, not sizes: one file open at three sizes counts once.
size_t TrueTypeFont::openFontFiles() { return fontFiles().size(); }

bool TrueTypeFont::renderLine(std::string_view utf8, Image& out, Color4B color) const
{
    if (!m_impl->font || utf8.empty())
        return false;
    std::string text(utf8);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(m_impl->font, text.c_str(), SDL_Color{color.r, color.g, color.b, color.a});
    if (!rendered) {
        log("TrueTypeFont: [%s] cannot render text: %s", m_path.c_str(), TTF_GetError());
        return false;
    }
    // RGBA32 means the bytes R, G, B, A in memory on either byte order, which is the layout copied
    // out below.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) {
        log("TrueTypeFont: [%s] cannot convert rendered text: %s", m_path.c_str(), SDL_GetError());
        return false;
    }
    const auto width = static_cast<size_t>(rgba->w), height = static_cast<size_t>(rgba->h);
    // The image is tightly packed while surface rows may be padded to pitch, hence the copy row by
    // row. At width 5 and height 2 the buffer has 40 bytes and the second row starts at 20,
    // wherever the surface keeps it.
    std::vector<uint8_t> pixels(width * height * 4);
    SDL_LockSurface(rgba);
    for (size_t y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba->pixels) + y * static_cast<size_t>(rgba->pitch);
        std::copy(row, row + width * 4, pixels.begin() + static_cast<std::ptrdiff_t>(y * width * 4));
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return out.initWithRawData(std::move(pixels), static_cast<int>(width), static_cast<int>(height));
}

} // namespace engine
