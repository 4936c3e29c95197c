/*
 * Turns a picture name into a sprite frame, and a frame into textured quads in world space. load()
 * wraps a plain image file in a frame of its own, so the drawing code deals only with frames.
 * draw() picks colour and blending to suit the texture, lets appendQuads() build one quad or up to
 * nine, and sends them in one call.
 */
#include "engine/ui/Picture.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <tuple>

namespace engine::ui {

bool Picture::load(std::string_view name, TextureResType type, std::string_view owner)
{
    // Clearing first means a failed load leaves no trace of the previous picture.
    clear();
    if (name.empty())
        return true;
    IntrusivePtr<SpriteFrame> frame;
    if (type == TextureResType::Plist) {
        frame = SpriteFrameCache::shared().getSpriteFrameByName(name);
    } else if (auto texture = TextureCache::shared().addImage(name)) {
        frame = make_intrusive<SpriteFrame>();
        frame->init(texture);
    }
    if (!frame) {
        // The lengths are passed because a string_view need not end in a null character.
        log("%.*s: cannot load picture \"%.*s\" (%s)", static_cast<int>(owner.size()), owner.data(),
            static_cast<int>(name.size()), name.data(), type == TextureResType::Plist ? "sprite frame" : "file");
        return false;
    }
    setFrame(std::move(frame), std::string(name));
    return true;
}

void Picture::setFrame(IntrusivePtr<SpriteFrame> frame, std::string name)
{
    m_frame = std::move(frame);
    m_name = std::move(name);
}

void Picture::clear()
{
    m_frame = nullptr;
    m_name.clear();
}

Size Picture::getOriginalSize() const { return m_frame ? m_frame->getOriginalSize() : Size(); }

namespace {

struct FrameMapper {
    const SpriteFrame& frame;
    float texW, texH;

    // fx right and fy down from the frame's top-left corner, in frame pixels.
    [[nodiscard]] std::pair<float, float> uv(float fx, float fy) const
    {
        // The rectangle holds the unrotated width and height, so a rotated frame covers height by
        // width in the atlas. For a 30 by 50 frame at (10, 20), the top-left corner maps to (60,
        // 20) and the bottom-left one to (10, 20): going down the picture runs left in the atlas.
        const Rect& r = frame.getRect();
        // Rotated frames lie turned a quarter clockwise in the atlas.
        if (frame.isRotated())
            return {(r.origin.x + r.size.height - fy) / texW, (r.origin.y + fx) / texH};
        return {(r.origin.x + fx) / texW, (r.origin.y + fy) / texH};
    }

    // dst in node space (y up); src columns fx0..fx1 and rows fyTop..fyBottom.
    void emit(std::vector<Quad>& out, const AffineTransform& world, Color4B color, float x0, float y0, float x1,
              float y1, float fx0, float fyBottom, float fx1, float fyTop) const
    {
        // Drops empty cells, such as the centre of a nine-slice whose caps fill the target.
        if (x1 <= x0 || y1 <= y0)
            return;
        Quad q;
        auto corner = [&](Vertex& v, float x, float y, float fx, float fy) {
            v.pos = world.apply(Vec2(x, y));
            v.color = color;
            std::tie(v.u, v.v) = uv(fx, fy);
        };
        corner(q.bl, x0, y0, fx0, fyBottom);
        corner(q.br, x1, y0, fx1, fyBottom);
        corner(q.tl, x0, y1, fx0, fyTop);
        corner(q.tr, x1, y1, fx1, fyTop);
        out.push_back(q);
    }
};

// Splits a target length into the two caps and the centre, shrinking the caps
// proportionally when the target is shorter than both together.
void splitAxis(float target, float lowCap, float highCap, float out[4])
{
    // Caps of 20 and 40 cut a target of 100 at 0, 20, 60 and 100. For a target of 30, k is 0.5 and
    // the cuts are 0, 10, 10 and 30, which leaves an empty centre.
    float k = lowCap + highCap > target && lowCap + highCap > 0 ? target / (lowCap + highCap) : 1.f;
    out[0] = 0;
    out[1] = lowCap * k;
    out[2] = target - highCap * k;
    out[3] = target;
}

} // namespace

void Picture::appendQuads(std::vector<Quad>& out, const Rect& target, const AffineTransform& nodeToWorld,
                          Color4B color, float crop) const
{
    if (!m_frame || !m_frame->getTexture())
        return;
    crop = clampf(crop, 0, 1);
    const Texture2D& texture = *m_frame->getTexture();
    // The floor of 1 keeps uv() from dividing by zero.
    FrameMapper map{*m_frame, std::max(1.f, float(texture.getPixelsWide())), std::max(1.f, float(texture.getPixelsHigh()))};
    float w = m_frame->getRect().size.width, h = m_frame->getRect().size.height;
    float ox = target.origin.x, oy = target.origin.y;

    if (!m_scale9) {
        Size original = m_frame->getOriginalSize();
        float sx = original.width > 0 ? target.size.width / original.width : 1;
        float sy = original.height > 0 ? target.size.height / original.height : 1;
        // A trimmed frame sits inside its original by its offset (x right, y up).
        float tx = (original.width - w) / 2 + m_frame->getOffset().x;
        float ty = (original.height - h) / 2 + m_frame->getOffset().y;
        // A frame 60 wide, trimmed from 100 with an offset of 5, has tx = 20 + 5 = 25; over a
        // target of 200 sx is 2, so it is drawn from 50 to 170.
        float x0 = ox + tx * sx, y0 = oy + ty * sy;
        // Crop shortens the quad and its source columns by the same factor, so the visible part is
        // not stretched.
        map.emit(out, nodeToWorld, color, x0, y0, x0 + w * crop * sx, y0 + h * sy, 0, h, w * crop, 0);
        return;
    }

    Rect insets = m_capInsets;
    if (insets.size.width <= 0 || insets.size.height <= 0)
        insets = Rect(w / 3, h / 3, w / 3, h / 3);
    float left = clampf(insets.origin.x, 0, w), top = clampf(insets.origin.y, 0, h);
    // Insets that reach past the frame leave a cap of zero rather than a negative one.
    float right = std::max(0.f, w - left - insets.size.width), bottom = std::max(0.f, h - top - insets.size.height);
    float xs[4], ys[4];
    // Here crop shortens the target before the split, so the caps keep their size while there is
    // room and the centre gives way.
    splitAxis(target.size.width * crop, left, right, xs);
    splitAxis(target.size.height, bottom, top, ys);
    const float fxs[4] = {0, left, w - right, w};
    const float fys[4] = {h, h - bottom, top, 0}; // from the bottom row up, in frame rows from the top
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            map.emit(out, nodeToWorld, color, ox + xs[col], oy + ys[row], ox + xs[col + 1], oy + ys[row + 1], fxs[col],
                     fys[row], fxs[col + 1], fys[row + 1]);
}

void Picture::draw(Renderer& renderer, const Rect& target, const AffineTransform& nodeToWorld, const Node& owner,
                   float crop) const
{
    if (!m_frame)
        return;
    Color3B c = owner.getDisplayedColor();
    Color4B color(c, owner.getDisplayedOpacity());
    // Premultiplied blending does not apply alpha to the colour again, so the tint must carry it:
    // 200 at alpha 128 becomes 100.
    if (m_frame->getTexture() && m_frame->getTexture()->hasPremultipliedAlpha())
        color = Color4B(static_cast<uint8_t>(c.r * color.a / 255), static_cast<uint8_t>(c.g * color.a / 255),
                        static_cast<uint8_t>(c.b * color.a / 255), color.a);
    std::vector<Quad> quads;
    appendQuads(quads, target, nodeToWorld, color, crop);
    if (quads.empty())
        return;
    Texture2D* texture = m_frame->getTexture();
    const BlendFunc blend = texture && texture->hasPremultipliedAlpha() ? BlendFunc::alphaPremultiplied()
                                                                        : BlendFunc::alphaNonPremultiplied();
    renderer.drawQuads(owner.drawState(texture, blend), quads.data(), quads.size());
}

} // namespace engine::ui
