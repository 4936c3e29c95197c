/*
 * Tracks a texture's size, alpha kind and pixels until the renderer is done with them. The init
 * methods set the shape through setShape(), which raises one counter shared by all textures when
 * something changes. A pending texture gets its size first and its pixels later, through
 * supplyImage().
 */
#include "engine/resources/Texture2D.h"

#include "engine/base/Log.h"

namespace engine {
namespace {
// Built on first use, so the hook can be set even during static initialisation.
Texture2D::ReleaseHook& releaseHook()
{
    static Texture2D::ReleaseHook hook;
    return hook;
}
} // namespace

Texture2D::~Texture2D()
{
    if (m_glName != 0 && releaseHook())
        releaseHook()(m_glName);
}

void Texture2D::setReleaseHook(ReleaseHook hook) { releaseHook() = std::move(hook); }

namespace {
uint64_t g_shapeChanges = 0;
}

uint64_t Texture2D::shapeChanges() { return g_shapeChanges; }

void Texture2D::setShape(int width, int height, bool premultiplied)
{
    // A new texture starts at 0 x 0, so its first size counts as a change; setting the same shape
    // again does not.
    if (width != m_width || height != m_height || premultiplied != m_premultiplied)
        ++g_shapeChanges;
    m_width = width;
    m_height = height;
    m_premultiplied = premultiplied;
}

void Texture2D::initPending(int width, int height, bool hasAlpha, bool premultiplied)
{
    setShape(width, height, premultiplied);
    m_hasAlpha = hasAlpha;
    m_pending = true;
}

void Texture2D::supplyImage(Image image)
{
    // A size other than the header's (a file changed meanwhile) would misplace
    // every frame cut from it: the renderer reads the file again instead.
    if (image.getWidth() == m_width && image.getHeight() == m_height)
        m_image = std::make_unique<Image>(std::move(image));
}

bool Texture2D::initWithImage(Image image, bool premultiplied)
{
    if (image.isEmpty()) {
        log("Texture2D: cannot make a texture of the empty image [%s]", image.getFilePath().c_str());
        return false;
    }
    // Size and alpha must be read before the image is moved from below.
    setShape(image.getWidth(), image.getHeight(), premultiplied);
    m_hasAlpha = image.hasAlpha();
    // A path set beforehand, such as a cache key, wins over the image's own.
    if (m_path.empty())
        m_path = image.getFilePath();
    m_image = std::make_unique<Image>(std::move(image));
    return true;
}

bool Texture2D::initWithSize(int width, int height)
{
    if (width <= 0 || height <= 0 || width > Image::kMaxDimension || height > Image::kMaxDimension) {
        log("Texture2D: unsupported texture size %dx%d", width, height);
        return false;
    }
    setShape(width, height, m_premultiplied);
    m_hasAlpha = true;
    m_image.reset();
    return true;
}

void Texture2D::discardPixels()
{
    if (!m_keepPixels)
        m_image.reset();
}

} // namespace engine
