// TrueType fonts at a pixel size, through SDL2_ttf (no window needed): metrics
// for layout and a line of text rendered into an RGBA image for the renderer.
// Named system fonts ("Arial", "Tahoma", ...) map to bundled TrueType files.
// The SDL2_ttf side lives with the other platform code, in engine/platform/FontTrueTypeSdl.cpp.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/resources/Font.h"
#include "engine/resources/Image.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class TrueTypeFont : public Font {
public:
    // The font of a file at a size, opened on first use and cached by full path
    // and size; null when the file is missing or no font (logged).
    static IntrusivePtr<TrueTypeFont> get(std::string_view path, int size);
    // A system font name, mapped through systemFontPath().
    static IntrusivePtr<TrueTypeFont> getSystemFont(std::string_view name, int size);
    // The TrueType file standing in for a system font name: "fonts/<file>.ttf"
    // along the search paths, else the system's DejaVu fonts.
    static std::string systemFontPath(std::string_view name);
    static void purgeCache();
    // Widths are remembered per font and text unless turned off (to measure
    // what the memory saves).
    static void setWidthCacheEnabled(bool enabled);
    // Font files read so far: each is read once for all its sizes.
    [[nodiscard]] static size_t openFontFiles();

    TrueTypeFont();
    ~TrueTypeFont() override;
    bool init(std::string_view path, int size);

    [[nodiscard]] float getLineHeight() const override;
    [[nodiscard]] float getTextWidth(std::string_view utf8) const override;
    [[nodiscard]] float getAscent() const;
    // Below the baseline, as a positive distance.
    [[nodiscard]] float getDescent() const;
    [[nodiscard]] int getSize() const { return m_size; }
    [[nodiscard]] const std::string& getPath() const { return m_path; }

    // Renders one line in the colour given; the image is getTextWidth() wide and
    // one font height high. False for empty text or when rendering fails.
    bool renderLine(std::string_view utf8, Image& out, Color4B color = Color4B(255, 255, 255, 255)) const;

    static constexpr int kMaxSize = 512;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_path;
    int m_size = 0;
};

} // namespace engine
