// Sprite frames by name, filled from sprite-sheet atlases (property lists of
// formats 0 to 3, rotated and trimmed frames). There is one shared cache, and
// private caches can be made so that atlases with equal frame names never clash.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/resources/PropertyList.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture2D.h"

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine {

class SpriteFrameCache {
public:
    static SpriteFrameCache& shared();
    SpriteFrameCache() = default;
    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    // Loads an atlas file. Its texture is the metadata's textureFileName,
    // relative to the atlas's folder, else the atlas path with ".png". Loading
    // the same file twice does nothing. False (logged) when nothing was loaded.
    bool addSpriteFramesWithFile(std::string_view plist);
    // Loads an atlas file with a texture of the caller's choice.
    bool addSpriteFramesWithFile(std::string_view plist, IntrusivePtr<Texture2D> texture);
    // Loads atlas text; source names it in log lines.
    bool addSpriteFramesWithFileContent(std::string_view text, IntrusivePtr<Texture2D> texture,
                                        std::string_view source = "<memory>");
    // Loads an already parsed atlas.
    bool addSpriteFramesWithDictionary(const PlistValue& atlas, IntrusivePtr<Texture2D> texture,
                                       std::string_view source = "<memory>");

    void addSpriteFrame(IntrusivePtr<SpriteFrame> frame, std::string_view name);
    // The frame of that name (or alias), or null.
    [[nodiscard]] IntrusivePtr<SpriteFrame> getSpriteFrameByName(std::string_view name) const;

    [[nodiscard]] bool isLoaded(std::string_view plist) const;
    // Every frame, in name order.
    [[nodiscard]] const std::map<std::string, IntrusivePtr<SpriteFrame>, std::less<>>& frames() const { return m_frames; }

    void removeSpriteFrames();
    void removeSpriteFrameByName(std::string_view name);
    // Removes the frames that came from that atlas file.
    void removeSpriteFramesFromFile(std::string_view plist);
    // Removes the frames that nothing but this cache holds.
    void removeUnusedSpriteFrames();

private:
    bool addFrames(const PlistValue& atlas, const IntrusivePtr<Texture2D>& texture, std::string_view source,
                   const std::string& fileKey);
    bool loadFile(std::string_view plist, IntrusivePtr<Texture2D> texture);

    std::map<std::string, IntrusivePtr<SpriteFrame>, std::less<>> m_frames;
    std::map<std::string, std::string, std::less<>> m_aliases;
    // Full path of each loaded atlas file -> the frames it gave (identity only, never dereferenced).
    std::map<std::string, std::map<std::string, SpriteFrame*, std::less<>>, std::less<>> m_loadedFiles;
};

} // namespace engine
