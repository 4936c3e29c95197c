// Pictures by name. Atlases are loaded into a stack of scopes under an atlas
// name, and their frames become "atlas::frame" (title::button.png). A battle
// pushes a scope for its atlases and pops it when it ends, which lets their
// textures go. sprite(name) is how node files and code make pictures.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture2D.h"
#include "framework/base/Singlton.h"

#include <deque>
#include <map>
#include <string>
#include <string_view>

class ImageManager : public Singlton<ImageManager> {
public:
    struct Resources {
        // Full frame name ("atlas::frame") -> frame.
        std::map<std::string, engine::IntrusivePtr<engine::SpriteFrame>, std::less<>> frames;
        // Atlas file path -> the texture of its frames.
        std::map<std::string, engine::IntrusivePtr<engine::Texture2D>, std::less<>> textures;
        // Atlas name -> atlas file path.
        std::map<std::string, std::string, std::less<>> atlases;
    };

    // The bottom scope, which lives for the whole process.
    void onCreate() override;
    void push();
    // Drops the top scope and then every texture nothing uses any more. The
    // bottom scope stays.
    void pop();

    // Loads an atlas into the top scope under name (empty: the path itself). A
    // protected copy under "generated/" is preferred to the plain file. A name
    // already loaded in the top scope is not loaded again.
    void load_plist(std::string_view path, std::string_view name = {});

    // The frame of a full name from the lowest scope that has it, or null.
    [[nodiscard]] engine::IntrusivePtr<engine::SpriteFrame> spriteFrame(std::string_view name) const;
    // A new sprite: a scoped frame, else a frame of the engine's shared cache,
    // else the image file of that name; null (logged) when none exists.
    [[nodiscard]] engine::IntrusivePtr<engine::Sprite> sprite(std::string_view name) const;
    // The engine's texture cache entry for the file, loaded if needed.
    engine::IntrusivePtr<engine::Texture2D> texture(std::string_view path);

    [[nodiscard]] size_t scopeCount() const { return m_scopes.size(); }
    [[nodiscard]] const Resources& top() const { return m_scopes.back(); }

private:
    friend class Singlton<ImageManager>;
    ImageManager() = default;

    std::deque<Resources> m_scopes;
};

// The unmasked content of the protected copy "generated/" + path; empty when
// there is none.
[[nodiscard]] std::string loadPlistDataFromCryptoFile(std::string_view path);
// A texture from the protected copy "generated/" + path, cached under path;
// the plain file's texture when there is no readable protected copy.
engine::IntrusivePtr<engine::Texture2D> loadTextureFromCryptoFile(std::string_view path);
// The texture file of an atlas: its path with ".png" for ".plist", or ".jpg"
// when no ".png" (plain or protected) exists.
[[nodiscard]] std::string atlasTextureFile(std::string_view plist);
