/*
 * Loads textures and sprite atlases and creates sprites from frame names or image files. The atlas
 * path tries a protected copy under generated/ first and falls back to the plain file. load_plist
 * fills the top scope of a stack, while spriteFrame searches every scope and sprite() goes on to
 * the shared frame cache and then to a file. onCreate must run before load_plist, since it pushes
 * the bottom scope, and each later push() is undone by one pop().
 */
#include "framework/ImageManager.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "progress/store/ProtectedFiles.h"

namespace {

constexpr std::string_view kProtectedFolder = "generated/";
constexpr std::string_view kPlistExtension = ".plist";

std::string protectedCopy(std::string_view path) { return std::string(kProtectedFolder) + std::string(path); }

// A protected copy holds a masked container; anything else there is not ours.
CryptoData readProtected(std::string_view path)
{
    std::string copy = protectedCopy(path);
    CryptoData bytes = readFileBytes(copy);
    // Empty bytes tell the callers to use the plain path, whether the copy is missing or not
    // encoded.
    if (bytes.empty())
        return {};
    if (!isEncodedData(bytes)) {
        engine::log("ImageManager: [%s] is no protected file; using [%.*s]", copy.c_str(),
                    static_cast<int>(path.size()), path.data());
        return {};
    }
    return decode(bytes);
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

} // namespace

std::string loadPlistDataFromCryptoFile(std::string_view path) { return readProtected(path).toString(); }

engine::IntrusivePtr<engine::Texture2D> loadTextureFromCryptoFile(std::string_view path)
{
    auto& cache = engine::TextureCache::shared();
    // Protected images are cached under the plain path, so a later request skips reading and
    // decoding.
    if (auto cached = cache.getTextureForKey(path))
        return cached;
    CryptoData bytes = readProtected(path);
    if (!bytes.empty()) {
        engine::Image image;
        // If the decoded bytes are no usable image, control falls through to the plain file.
        if (image.initWithImageData(bytes.data(), bytes.size(), protectedCopy(path)))
            return cache.addImage(std::move(image), path);
    }
    return cache.addImage(path);
}

std::string atlasTextureFile(std::string_view plist)
{
    // "ui.plist" gives the stem "ui" and then "ui.png"; a name without the extension is used
    // whole.
    std::string_view stem = endsWith(plist, kPlistExtension) ? plist.substr(0, plist.size() - kPlistExtension.size())
                                                             : plist;
    std::string png = std::string(stem) + ".png";
    auto& files = engine::FileUtils::shared();
    // Shipped atlases may exist only as protected copies.
    if (files.isFileExist(png) || files.isFileExist(protectedCopy(png)))
        return png;
    // The .jpg name is returned without checking that such a file exists.
    return std::string(stem) + ".jpg";
}

void ImageManager::onCreate() { push(); }

void ImageManager::push() { m_scopes.emplace_back(); }

void ImageManager::pop()
{
    // One scope has to remain because load_plist writes to m_scopes.back().
    if (m_scopes.size() <= 1) {
        engine::log("ImageManager: pop() without a matching push(); the bottom scope stays");
        return;
    }
    // The scope goes first: while it holds its textures, the cache could not count them as unused.
    m_scopes.pop_back();
    engine::TextureCache::shared().removeUnusedTextures();
}

void ImageManager::load_plist(std::string_view path, std::string_view name)
{
    Resources& scope = m_scopes.back();
    std::string atlasName(name.empty() ? path : name);
    // Only the top scope is checked, so an atlas held by a lower one is loaded again here. Within
    // a scope, a second plist under the same name is ignored.
    if (scope.atlases.count(atlasName))
        return;

    // A private cache per atlas: equal frame names of different atlases must not clash.
    engine::SpriteFrameCache frames;
    std::string data = loadPlistDataFromCryptoFile(path);
    // Decoded content is handed over together with its texture, which may itself come from a
    // protected copy.
    if (data.empty())
        frames.addSpriteFramesWithFile(path);
    else
        frames.addSpriteFramesWithFileContent(data, loadTextureFromCryptoFile(atlasTextureFile(path)),
                                              protectedCopy(path));

    // The atlas is recorded even if it yielded no frames, so a repeated call in this scope does
    // not retry.
    scope.atlases[atlasName] = std::string(path);
    // Frame "ok" of atlas "ui" is stored as "ui::ok", the full name spriteFrame expects.
    for (const auto& [frameName, frame] : frames.frames())
        scope.frames.emplace(atlasName + "::" + frameName, frame);
    // The first frame's texture stands for the whole atlas.
    if (!frames.frames().empty())
        scope.textures[std::string(path)] = frames.frames().begin()->second->getTexture();
}

engine::IntrusivePtr<engine::SpriteFrame> ImageManager::spriteFrame(std::string_view name) const
{
    // The search runs from the bottom scope up, so the oldest scope wins when full names are
    // equal.
    for (const Resources& scope : m_scopes) {
        if (auto it = scope.frames.find(name); it != scope.frames.end())
            return it->second;
    }
    return nullptr;
}

engine::IntrusivePtr<engine::Sprite> ImageManager::sprite(std::string_view name) const
{
    auto frame = spriteFrame(name);
    // Frames registered in the shared cache are found by the name as given there, with no atlas
    // prefix added.
    if (!frame)
        frame = engine::SpriteFrameCache::shared().getSpriteFrameByName(name);
    if (frame)
        return engine::Sprite::createWithSpriteFrame(frame.get());

    engine::IntrusivePtr<engine::Texture2D> texture;
    // Image files are loaded from the plain path here, without trying a protected copy.
    if (!name.empty() && engine::FileUtils::shared().isFileExist(name))
        texture = engine::TextureCache::shared().addImage(name);
    if (!texture) {
        engine::log("Sprite with resource [%.*s] not created.", static_cast<int>(name.size()), name.data());
        return nullptr;
    }
    return engine::Sprite::createWithTexture(texture.get());
}

engine::IntrusivePtr<engine::Texture2D> ImageManager::texture(std::string_view path)
{
    return engine::TextureCache::shared().addImage(path);
}
