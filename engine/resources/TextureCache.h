// Textures by file, loaded once and shared. A file is cached under its full path
// (so a changed search path finds the new file) and under the name it was asked
// for; pictures made in memory are cached under a key of the caller's choice.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/resources/Image.h"
#include "engine/resources/Texture2D.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class TextureCache {
public:
    static TextureCache& shared();
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of an image file, loaded on first use; null (with a log line
    // naming the file) when the file is missing or no readable image.
    IntrusivePtr<Texture2D> addImage(std::string_view path);
    // Makes a texture from a decoded image and caches it under key (replacing
    // an earlier entry of that key).
    IntrusivePtr<Texture2D> addImage(Image image, std::string_view key);

    // A cached texture, by the key it was added under or by the file's full path.
    [[nodiscard]] IntrusivePtr<Texture2D> getTextureForKey(std::string_view key) const;

    void removeTexture(Texture2D* texture);
    void removeTextureForKey(std::string_view key);
    // Drops every texture that nothing but this cache holds.
    void removeUnusedTextures();
    void removeAll();

    [[nodiscard]] size_t textureCount() const;

    // Premultiply colour by alpha when loading files (off by default).
    void setPremultiplyOnLoad(bool premultiply) { m_premultiply = premultiply; }

    // Files decoded on worker threads (off by default, so that tests and
    // scripted runs see every picture at once): addImage() then returns a
    // pending texture of the header's size at once.
    void setDecodeOffThread(bool enabled);
    [[nodiscard]] bool isDecodingOffThread() const { return m_offThread; }
    // Once a frame on the main thread: the textures decoded since, to be
    // uploaded and marked ready by the caller.
    [[nodiscard]] std::vector<IntrusivePtr<Texture2D>> takeDecoded();
    // Pictures still being decoded.
    [[nodiscard]] size_t decodesInFlight() const { return m_inFlight.size(); }

    ~TextureCache();

private:
    [[nodiscard]] Texture2D* find(const std::string& key) const;
    IntrusivePtr<Texture2D> decodeLater(const std::string& full, std::vector<uint8_t> bytes);

    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
    bool m_offThread = false;
    // Held here until decoded: the worker knows them only by number.
    std::unordered_map<uint64_t, IntrusivePtr<Texture2D>> m_inFlight;
    uint64_t m_nextJob = 0;

    // A texture may stand under several keys; each entry holds one reference.
    std::unordered_map<std::string, IntrusivePtr<Texture2D>> m_entries;
    bool m_premultiply = false;
};

} // namespace engine
