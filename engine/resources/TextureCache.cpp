/*
 * Turns image files and in-memory images into textures and hands out the same texture on later
 * requests. addImage() by path looks under the normalised full path before it loads anything,
 * while getTextureForKey() tries the given name first. Each key in the map holds one reference,
 * and the removal methods work by texture, so all keys of a texture go together.
 */
#include "engine/resources/TextureCache.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace engine {

TextureCache& TextureCache::shared()
{
    static TextureCache instance;
    return instance;
}

Texture2D* TextureCache::find(const std::string& key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.get();
}

IntrusivePtr<Texture2D> TextureCache::addImage(std::string_view path)
{
    std::string key(path);
    // "a/../b.png" and "b.png" are one file and must be one texture.
    std::string full = std::filesystem::path(FileUtils::shared().fullPathForFilename(path)).lexically_normal().string();
    if (full.empty()) {
        // Pictures made in memory have no file behind their key.
        if (Texture2D* cached = find(key))
            return cached;
        log("TextureCache: cannot find image file [%s]", key.c_str());
        return nullptr;
    }
    if (Texture2D* cached = find(full)) {
        if (!find(key))
            m_entries.emplace(key, cached);
        return cached;
    }
    Image image;
    if (!image.initWithImageFile(full))
        return nullptr;
    if (m_premultiply)
        image.premultiplyAlpha();
    auto texture = make_intrusive<Texture2D>();
    texture->setPath(full);
    // The flag has to match what was just done to the pixels, as the texture only records it and
    // converts nothing.
    if (!texture->initWithImage(std::move(image), m_premultiply))
        return nullptr;
    m_entries[full] = texture;
    m_entries[key] = texture;
    return texture;
}

IntrusivePtr<Texture2D> TextureCache::addImage(Image image, std::string_view key)
{
    std::string name(key);
    auto texture = make_intrusive<Texture2D>();
    texture->setPath(name);
    if (!texture->initWithImage(std::move(image)))
        return nullptr;
    m_entries[name] = texture;
    return texture;
}

IntrusivePtr<Texture2D> TextureCache::getTextureForKey(std::string_view key) const
{
    std::string name(key);
    if (Texture2D* cached = find(name))
        return cached;
    std::string full = std::filesystem::path(FileUtils::shared().fullPathForFilename(key)).lexically_normal().string();
    return full.empty() ? nullptr : find(full);
}

void TextureCache::removeTexture(Texture2D* texture)
{
    if (!texture)
        return;
    std::erase_if(m_entries, [texture](const auto& entry) { return entry.second.get() == texture; });
}

void TextureCache::removeTextureForKey(std::string_view key)
{
    // The temporary pointer holds the texture until the call returns, so it cannot die while its
    // entries are being erased.
    removeTexture(getTextureForKey(key).get());
}

void TextureCache::removeUnusedTextures()
{
    // Only the cache holds a texture when its count equals its number of entries.
    std::unordered_map<Texture2D*, uint32_t> entriesPerTexture;
    for (const auto& [key, texture] : m_entries)
        ++entriesPerTexture[texture.get()];
    // Decided for all textures before anything is erased, since each erased entry lowers the count
    // being compared.
    std::unordered_set<Texture2D*> unused;
    for (const auto& [texture, entries] : entriesPerTexture) {
        // A texture under two keys with a count of 2 is unused; a count of 3 means one holder
        // outside the cache. Raw pointers are not counted.
        if (texture->referenceCount() == entries)
            unused.insert(texture);
    }
    std::erase_if(m_entries, [&](const auto& entry) { return unused.count(entry.second.get()) != 0; });
}

void TextureCache::removeAll() { m_entries.clear(); }

size_t TextureCache::textureCount() const
{
    std::unordered_set<Texture2D*> distinct;
    for (const auto& [key, texture] : m_entries)
        distinct.insert(texture.get());
    return distinct.size();
}

} // namespace engine
