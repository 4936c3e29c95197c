// AngelCode text font bytes through the parser (no page files needed), then
// width measurement and wrapped layout with whatever glyphs it produced.
#include "engine/base/Log.h"
#include "engine/resources/FontBitmap.h"
#include "engine/resources/FontLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto font = engine::make_intrusive<engine::BitmapFont>();
    if (!font->parse(text, "fuzz.fnt"))
        return 0;
    // The input doubles as the text to lay out, so odd UTF-8 reaches the layout too.
    std::string_view sample = text.substr(0, 256);
    (void)font->getTextWidth(sample);
    (void)engine::layoutText(*font, sample, 40);
    (void)engine::layoutText(*font, "AB AB\nA\xE4\xB8\xAD\xE6\x96\x87", 15);
    return 0;
}
