// One picture inside a texture: its rectangle in texture pixels (y from the top,
// the size as drawn, so a rotated frame covers height x width in the texture),
// and how it sits in the untrimmed original (offset of its centre, original size).
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/base/Ref.h"
#include "engine/resources/Texture2D.h"

namespace engine {

class SpriteFrame : public Ref {
public:
    SpriteFrame() = default;

    // The whole texture as one frame.
    bool init(IntrusivePtr<Texture2D> texture);
    // offset: from the centre of the original picture to the centre of the
    // trimmed one, x right and y up, in pixels.
    bool init(IntrusivePtr<Texture2D> texture, const Rect& rect, bool rotated = false, Vec2 offset = {},
              Size originalSize = {});

    [[nodiscard]] Texture2D* getTexture() const { return m_texture.get(); }
    [[nodiscard]] const Rect& getRect() const { return m_rect; }
    [[nodiscard]] bool isRotated() const { return m_rotated; }
    [[nodiscard]] Vec2 getOffset() const { return m_offset; }
    [[nodiscard]] Size getOriginalSize() const { return m_originalSize; }
    // The rectangle the frame covers in the texture (width and height swapped when rotated).
    [[nodiscard]] Rect getTextureRegion() const;

    void setTexture(IntrusivePtr<Texture2D> texture) { m_texture = std::move(texture); }
    void setRect(const Rect& rect) { m_rect = rect; }
    void setRotated(bool rotated) { m_rotated = rotated; }
    void setOffset(Vec2 offset) { m_offset = offset; }
    void setOriginalSize(Size size) { m_originalSize = size; }

private:
    IntrusivePtr<Texture2D> m_texture;
    Rect m_rect;
    Vec2 m_offset;
    Size m_originalSize;
    bool m_rotated = false;
};

} // namespace engine
