// One bit per pixel of a picture: set where the pixel is opaque enough to
// count as hit. The world map tests taps on its locations against the mask of
// the atlas they are drawn from, so a tap between two locations opens nothing.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class Image;
class SpriteFrame;
} // namespace engine

class TextureBitMask {
public:
    static constexpr uint8_t kAlphaThreshold = 50;

    void build(const engine::Image& image);
    // Decodes the picture file; false (and an empty mask) when it does not load.
    bool build(std::string_view path);
    // Rows from the picture's top row; outside is clear.
    [[nodiscard]] bool get(int x, int y) const;
    // A point in the frame's sprite (y up, untrimmed size) tested against the
    // frame's pixels in the atlas this mask was built from.
    [[nodiscard]] bool get(const engine::SpriteFrame& frame, float x, float y) const;
    [[nodiscard]] int getWidth() const { return m_width; }
    [[nodiscard]] int getHeigth() const { return m_height; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_bits;
};
