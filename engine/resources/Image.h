// A decoded picture in memory: RGBA8 pixels, rows from the top. Loaded from PNG
// or JPEG bytes (a file through FileUtils, or memory), read pixel by pixel for
// hit masks, written back as PNG for screenshots.
#pragma once
#include "engine/base/Math.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Image {
public:
    // Decodes a PNG or JPEG file found along the search paths. On failure logs a
    // line naming the file and returns false; the image stays empty.
    bool initWithImageFile(std::string_view path);
    // Decodes PNG or JPEG bytes; source names the data in log lines.
    bool initWithImageData(const uint8_t* data, size_t size, std::string_view source = "<memory>");
    // The size and alpha of PNG or JPEG bytes from their header alone, without
    // decoding; false for anything the decoder would refuse.
    static bool readHeader(const uint8_t* data, size_t size, int& width, int& height, bool& hasAlpha);
    // Takes width * height * 4 bytes of RGBA8 pixels.
    bool initWithRawData(std::vector<uint8_t> rgba, int width, int height, bool hasAlpha = true);

    [[nodiscard]] bool isEmpty() const { return m_width == 0 || m_height == 0; }
    [[nodiscard]] int getWidth() const { return m_width; }
    [[nodiscard]] int getHeight() const { return m_height; }
    [[nodiscard]] Size getSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    // Whether the source had an alpha channel (PNG with alpha or transparency chunk).
    [[nodiscard]] bool hasAlpha() const { return m_hasAlpha; }
    [[nodiscard]] const std::vector<uint8_t>& getData() const { return m_pixels; }
    [[nodiscard]] std::vector<uint8_t>& getData() { return m_pixels; }
    // The file the image was decoded from (full path), or the source name given.
    [[nodiscard]] const std::string& getFilePath() const { return m_path; }

    // Pixel (x, y), y from the top row. Outside the image: transparent black.
    [[nodiscard]] Color4B getPixel(int x, int y) const;
    void setPixel(int x, int y, Color4B color);

    // Multiplies colour by alpha in place (for textures blended as premultiplied).
    void premultiplyAlpha();

    // Writes the image as PNG; logs and returns false when it cannot.
    bool saveToPNG(std::string_view path) const;

    // Larger pictures are refused: no texture of ours needs them and a forged
    // header must not make us allocate gigabytes.
    static constexpr int kMaxDimension = 16384;
    static constexpr int64_t kMaxPixels = int64_t(8192) * 8192;

private:
    std::vector<uint8_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    std::string m_path;
};

} // namespace engine
