/*
 * Turns PNG or JPEG bytes into RGBA8 pixels and lets callers read, change and save them. Loading
 * from a file only finds and reads the bytes, then hands them to the memory loader, which checks
 * the size in the header before it decodes. Both memory loaders reset the image first and set its
 * fields only after their checks have passed. The pixel methods rely on the buffer holding exactly
 * width x height x 4 bytes.
 */
#include "engine/resources/Image.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

// The third-party decoders do not build clean under our warning set.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <climits>
#include <cstring>

namespace engine {

bool Image::initWithImageFile(std::string_view path)
{
    std::string full = FileUtils::shared().fullPathForFilename(path);
    if (full.empty()) {
        log("Image: cannot find image file [%.*s]", static_cast<int>(path.size()), path.data());
        return false;
    }
    std::vector<uint8_t> bytes = FileUtils::shared().getDataFromFile(full);
    if (bytes.empty()) {
        log("Image: image file [%s] is empty or unreadable", full.c_str());
        return false;
    }
    return initWithImageData(bytes.data(), bytes.size(), full);
}

// Applies the same limits as initWithImageData(), so a header accepted here is not refused there
// for its size. The outputs may already be written when it returns false.
bool Image::readHeader(const uint8_t* data, size_t size, int& width, int& height, bool& hasAlpha)
{
    int channels = 0;
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX) ||
        !stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels))
        return false;
    hasAlpha = channels == 2 || channels == 4;
    // Both limits matter: 16384 x 16384 passes the side check, but its 268435456 pixels exceed the
    // 67108864 allowed.
    return width > 0 && height > 0 && width <= kMaxDimension && height <= kMaxDimension &&
           int64_t(width) * height <= kMaxPixels;
}

// data and source must not point into this image, because the reset clears its old contents before
// they are read.
bool Image::initWithImageData(const uint8_t* data, size_t size, std::string_view source)
{
    *this = Image();
    const int name = static_cast<int>(source.size());
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        log("Image: no image data in [%.*s]", name, source.data());
        return false;
    }
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        log("Image: [%.*s] is not a readable PNG or JPEG image (%s)", name, source.data(), stbi_failure_reason());
        return false;
    }
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        int64_t(width) * height > kMaxPixels) {
        log("Image: [%.*s] has unsupported size %dx%d", name, source.data(), width, height);
        return false;
    }
    // The final 4 asks for four bytes per pixel whatever the file holds, while channels still
    // receives the file's own count: a grey JPEG gives 1, so m_hasAlpha becomes false.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (!pixels) {
        log("Image: cannot decode [%.*s] (%s)", name, source.data(), stbi_failure_reason());
        return false;
    }
    m_pixels.assign(pixels, pixels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    stbi_image_free(pixels);
    m_width = width;
    m_height = height;
    m_hasAlpha = channels == 2 || channels == 4;
    m_path = std::string(source);
    return true;
}

bool Image::initWithRawData(std::vector<uint8_t> rgba, int width, int height, bool hasAlpha)
{
    *this = Image();
    // The sides are tested before the product, so a negative one is never cast to a huge size_t. A
    // 2 x 3 picture must bring exactly 24 bytes.
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        log("Image: raw pixel data does not match size %dx%d", width, height);
        return false;
    }
    m_pixels = std::move(rgba);
    m_width = width;
    m_height = height;
    m_hasAlpha = hasAlpha;
    return true;
}

Color4B Image::getPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Color4B(0, 0, 0, 0);
    // In a picture 10 wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4];
    return Color4B(p[0], p[1], p[2], p[3]);
}

void Image::setPixel(int x, int y, Color4B color)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

void Image::premultiplyAlpha()
{
    // Adding 127 rounds to nearest: colour 3 at alpha 128 gives (384 + 127) / 255 = 2, where plain
    // division gives 1. The image keeps no mark of this, and a second call would darken it again.
    for (size_t i = 0; i + 3 < m_pixels.size(); i += 4) {
        const unsigned a = m_pixels[i + 3];
        for (size_t c = 0; c < 3; ++c)
            m_pixels[i + c] = static_cast<uint8_t>((m_pixels[i + c] * a + 127) / 255);
    }
}

bool Image::saveToPNG(std::string_view path) const
{
    std::string target(path);
    if (isEmpty()) {
        log("Image: nothing to save to [%s], the image is empty", target.c_str());
        return false;
    }
    if (!stbi_write_png(target.c_str(), m_width, m_height, 4, m_pixels.data(), m_width * 4)) {
        log("Image: cannot write PNG file [%s]", target.c_str());
        return false;
    }
    return true;
}

} // namespace engine
