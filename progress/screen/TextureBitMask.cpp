/*
 * Packs an image's opacity into one bit per pixel and tells whether a pixel, or a point on a
 * sprite cut from that image, is opaque. Both build overloads replace the previous mask. The frame
 * overload of get turns sprite coordinates into atlas pixels and leaves the bounds check to the
 * pixel overload.
 */
#include "progress/screen/TextureBitMask.h"

#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrame.h"

#include <cmath>

void TextureBitMask::build(const engine::Image& image)
{
    m_width = image.getWidth();
    m_height = image.getHeight();
    m_bits.assign((static_cast<size_t>(m_width) * static_cast<size_t>(m_height) + 7) / 8, 0);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (image.getPixel(x, y).a < kAlphaThreshold)
                continue;
            // Rows follow each other without padding: at width 10, pixel (3, 2) is bit 23, which
            // is bit 7 of byte 2. get has to use the same formula.
            const size_t bit = static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
            m_bits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
        }
    }
}

bool TextureBitMask::build(std::string_view path)
{
    engine::Image image;
    if (!image.initWithImageFile(path)) {
        m_width = m_height = 0;
        m_bits.clear();
        return false;
    }
    build(image);
    return true;
}

bool TextureBitMask::get(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    const size_t bit = static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x);
    return (m_bits[bit / 8] >> (bit % 8)) & 1u;
}

bool TextureBitMask::get(const engine::SpriteFrame& frame, float x, float y) const
{
    // A picture 100 wide, trimmed to 60 with offset 5, has its left edge at 25, so x = 30 lies 5
    // pixels into the trimmed rectangle.
    const engine::Rect& rect = frame.getRect();
    const engine::Size original = frame.getOriginalSize();
    // Where the trimmed rectangle sits inside the untrimmed picture, y up.
    const float left = (original.width - rect.size.width) / 2 + frame.getOffset().x;
    const float bottom = (original.height - rect.size.height) / 2 + frame.getOffset().y;
    const float tx = x - left;
    const float ty = y - bottom;
    // The negated test also turns away NaN before the casts to int.
    if (!(tx >= 0 && ty >= 0 && tx < rect.size.width && ty < rect.size.height))
        return false;
    const int column = static_cast<int>(std::floor(rect.origin.x + tx));
    // Atlas rows count from the top.
    const int row = static_cast<int>(rect.origin.y) + static_cast<int>(rect.size.height) - 1 -
                    static_cast<int>(std::floor(ty));
    return get(column, row);
}
