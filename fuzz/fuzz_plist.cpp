// Property-list text through the reader and, when it parses, through the
// sprite-sheet atlas loader with a stand-in texture.
#include "engine/base/Log.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/SpriteFrameCache.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (engine::setLogEcho(false), true);
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto root = engine::PropertyList::parse(text, "fuzz.plist");
    if (!root)
        return 0;
    // Touch the conversions on every top-level entry.
    for (const auto& [key, value] : root->entries()) {
        (void)value.asInt();
        (void)value.asReal();
        (void)value.asBool();
        (void)value.asString();
    }
    auto texture = engine::make_intrusive<engine::Texture2D>();
    texture->initWithSize(64, 64);
    engine::SpriteFrameCache cache;
    cache.addSpriteFramesWithDictionary(*root, texture, "fuzz.plist");
    for (const auto& [name, frame] : cache.frames())
        (void)frame->getTextureRegion();
    return 0;
}
