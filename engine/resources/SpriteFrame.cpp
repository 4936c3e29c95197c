/*
 * Describes one picture inside a texture: init stores the placement, and getTextureRegion turns
 * the drawn size into the area covered.
 */
#include "engine/resources/SpriteFrame.h"

namespace engine {

bool SpriteFrame::init(IntrusivePtr<Texture2D> texture)
{
    if (!texture)
        return false;
    // Worked out before the move below empties texture.
    Rect whole(Vec2(), texture->getContentSize());
    return init(std::move(texture), whole, false, {}, whole.size);
}

bool SpriteFrame::init(IntrusivePtr<Texture2D> texture, const Rect& rect, bool rotated, Vec2 offset, Size originalSize)
{
    m_texture = std::move(texture);
    m_rect = rect;
    m_rotated = rotated;
    m_offset = offset;
    m_originalSize = originalSize.isZero() ? rect.size : originalSize;
    return true;
}

Rect SpriteFrame::getTextureRegion() const
{
    if (!m_rotated)
        return m_rect;
    // Drawn as 30x50, a rotated frame covers 50x30.
    return Rect(m_rect.origin, Size(m_rect.size.height, m_rect.size.width));
}

} // namespace engine
