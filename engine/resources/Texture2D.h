// A picture as the renderer sees it: its size in pixels, its pixels until the
// renderer has uploaded them (or for good, for hit masks), and a slot for the
// GPU handle. Nothing here talks to the GPU; the renderer fills glName in.
#pragma once
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/resources/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Texture2D : public Ref {
public:
    Texture2D() = default;
    ~Texture2D() override;

    // Takes the image's pixels. premultiplied says whether the colour is already
    // multiplied by alpha (it is not for freshly decoded files).
    bool initWithImage(Image image, bool premultiplied = false);
    // A texture with no pixels of its own (render targets).
    bool initWithSize(int width, int height);
    // A texture whose pixels are still being decoded elsewhere: its size and
    // alpha are known from the file's header, and nothing draws it until
    // supplyImage() and the upload have made it ready.
    void initPending(int width, int height, bool hasAlpha, bool premultiplied);
    void supplyImage(Image image);
    [[nodiscard]] bool isPending() const { return m_pending; }
    void setReady() { m_pending = false; }

    [[nodiscard]] int getPixelsWide() const { return m_width; }
    [[nodiscard]] int getPixelsHigh() const { return m_height; }
    [[nodiscard]] Size getContentSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    [[nodiscard]] bool hasPremultipliedAlpha() const { return m_premultiplied; }
    [[nodiscard]] bool hasAlpha() const { return m_hasAlpha; }

    // The pixels, or null once discarded (or for a texture made by size).
    [[nodiscard]] const Image* getImage() const { return m_image.get(); }
    // Keep the pixels after upload, for hit masks or a lost GPU context.
    void setKeepPixels(bool keep) { m_keepPixels = keep; }
    [[nodiscard]] bool isKeepingPixels() const { return m_keepPixels; }
    // Called by the renderer after upload; does nothing while pixels are kept.
    void discardPixels();

    // Full path or cache key the texture was made from (for reloads and logs).
    [[nodiscard]] const std::string& getPath() const { return m_path; }
    void setPath(std::string path) { m_path = std::move(path); }

    // The GPU handle, 0 until the renderer has uploaded the pixels.
    [[nodiscard]] uint32_t getGLName() const { return m_glName; }
    void setGLName(uint32_t name) { m_glName = name; }

    // The renderer frees GPU handles here when a texture dies.
    using ReleaseHook = std::function<void(uint32_t glName)>;
    static void setReleaseHook(ReleaseHook hook);

    // Grows whenever any texture's size or alpha kind changes (a reload, a
    // render target resized): geometry placed from textures before may be stale.
    [[nodiscard]] static uint64_t shapeChanges();

private:
    void setShape(int width, int height, bool premultiplied);

    std::unique_ptr<Image> m_image;
    std::string m_path;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_glName = 0;
    bool m_premultiplied = false;
    bool m_hasAlpha = false;
    bool m_keepPixels = false;
    bool m_pending = false;
};

} // namespace engine
