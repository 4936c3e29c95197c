/*
 * Keeps a texture region with its trim and rotation data and turns it into quads for the renderer.
 * The setters store the picture and call geometryChanged, which drops the quads kept from earlier
 * draws. fillQuads then builds one stretched quad or up to nine slices, mirrored if flipped. For a
 * plain sprite, drawSprite reuses work in two stages, a node-space quad and a world-space quad,
 * and drawAsLeaf records the latter so that drawKept can submit it again without any checks.
 */
#include "engine/nodes/Sprite.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"

#include <array>
#include <cstring>
#include <utility>

namespace engine {

// The qualified name is needed, because inside the class create would find the member overloads
// first.
IntrusivePtr<Sprite> Sprite::create() { return engine::create<Sprite>(); }

IntrusivePtr<Sprite> Sprite::create(std::string_view file)
{
    auto sprite = make_intrusive<Sprite>();
    sprite->initWithFile(file);
    return sprite;
}

IntrusivePtr<Sprite> Sprite::create(std::string_view file, const Rect& rect)
{
    auto sprite = make_intrusive<Sprite>();
    sprite->initWithFile(file, rect);
    return sprite;
}

IntrusivePtr<Sprite> Sprite::createWithTexture(Texture2D* texture)
{
    auto sprite = make_intrusive<Sprite>();
    sprite->initWithTexture(texture);
    return sprite;
}

IntrusivePtr<Sprite> Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    auto sprite = make_intrusive<Sprite>();
    sprite->initWithTexture(texture, rect, rotated);
    return sprite;
}

IntrusivePtr<Sprite> Sprite::createWithSpriteFrame(SpriteFrame* frame)
{
    auto sprite = make_intrusive<Sprite>();
    sprite->initWithSpriteFrame(frame);
    return sprite;
}

IntrusivePtr<Sprite> Sprite::createWithSpriteFrameName(std::string_view name)
{
    auto sprite = make_intrusive<Sprite>();
    sprite->initWithSpriteFrameName(name);
    return sprite;
}

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite::~Sprite() = default;

bool Sprite::init()
{
    setTexture(static_cast<Texture2D*>(nullptr));
    return true;
}

bool Sprite::initWithFile(std::string_view file)
{
    setTexture(file);
    return true;
}

bool Sprite::initWithFile(std::string_view file, const Rect& rect)
{
    setTexture(file);
    // When the file did not load, the rectangle is dropped and the size stays as it was. The
    // texture overload below applies its rectangle even to a null texture.
    if (m_texture)
        setTextureRect(rect);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    setTexture(texture);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    // This order matters: setTexture selects the whole texture, and setTextureRect then narrows
    // it.
    setTexture(texture);
    setTextureRect(rect, rotated);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame)
{
    if (!frame) {
        log("Sprite: no sprite frame given");
        return true;
    }
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithSpriteFrameName(std::string_view name)
{
    setSpriteFrame(name);
    return true;
}

void Sprite::setTexture(std::string_view file)
{
    // An empty name skips the cache but is still logged, and the null result clears the picture
    // below.
    IntrusivePtr<Texture2D> texture = file.empty() ? nullptr : TextureCache::shared().addImage(file);
    if (!texture)
        log("Sprite: cannot load texture: [%.*s]", static_cast<int>(file.size()), file.data());
    setTexture(texture.get());
}

void Sprite::setTexture(Texture2D* texture)
{
    // The new texture is stored before m_frame is released, since that frame may be what holds it,
    // and before updateDefaultBlend, which reads m_texture. With null, the old rectangle and size
    // remain, but drawSprite stops at the missing texture.
    m_texture = texture;
    geometryChanged();
    m_frame = nullptr;
    updateDefaultBlend();
    if (texture)
        setTextureRect(Rect(Vec2(), texture->getContentSize()));
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, Size untrimmedSize)
{
    // The frame described the old region; getSpriteFrame makes a new one when asked.
    m_frame = nullptr;
    geometryChanged();
    m_rect = rect;
    m_rotated = rotated;
    m_frameOffset = Vec2();
    m_originalSize = untrimmedSize.isZero() ? rect.size : untrimmedSize;
    // The qualified call bypasses a subclass's override of setContentSize. A size set earlier to
    // stretch the picture is replaced here.
    Sprite::setContentSize(m_originalSize);
}

void Sprite::applyFrame(SpriteFrame* frame)
{
    // The texture has to be in place before updateDefaultBlend looks at its alpha kind. m_frame is
    // left to setSpriteFrame.
    m_texture = frame->getTexture();
    geometryChanged();
    updateDefaultBlend();
    m_rect = frame->getRect();
    m_rotated = frame->isRotated();
    m_frameOffset = frame->getOffset();
    m_originalSize = frame->getOriginalSize();
    Sprite::setContentSize(m_originalSize);
}

void Sprite::setSpriteFrame(SpriteFrame* frame)
{
    if (!frame)
        return;
    // Holds the frame while the sprite's fields are replaced, and is moved into m_frame at the
    // end. The size and slicing state are read first because applyFrame overwrites the size.
    IntrusivePtr<SpriteFrame> keep(frame);
    Size before = getContentSize();
    bool nineSlice = isNineSlice();
    applyFrame(frame);
    // A nine-slice sprite keeps the size it was given.
    if (nineSlice && !before.isZero())
        Sprite::setContentSize(before);
    m_frame = std::move(keep);
}

void Sprite::setSpriteFrame(std::string_view name)
{
    IntrusivePtr<SpriteFrame> frame = SpriteFrameCache::shared().getSpriteFrameByName(name);
    if (!frame) {
        log("Sprite: unknown sprite frame [%.*s]", static_cast<int>(name.size()), name.data());
        return;
    }
    setSpriteFrame(frame.get());
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    if (m_frame || !m_texture)
        return m_frame.get();
    // Made once and kept in the mutable m_frame, so repeated calls return the same object until
    // the texture or rectangle is set again. The sprite holds the reference; callers get a plain
    // pointer.
    m_frame = make_intrusive<SpriteFrame>();
    m_frame->init(m_texture, m_rect, m_rotated, m_frameOffset, m_originalSize);
    return m_frame.get();
}

bool Sprite::isFrameDisplayed(const SpriteFrame* frame) const
{
    if (!frame)
        return false;
    if (frame == m_frame.get())
        return true;
    // Distinct frame objects match when they show the same region; trim offset and original size
    // are not compared.
    return frame->getTexture() == m_texture.get() && frame->getRect() == m_rect && frame->isRotated() == m_rotated;
}

void Sprite::setBlendFunc(const BlendFunc& blend)
{
    m_blend = blend;
    // From here on updateDefaultBlend leaves the blend alone, even when the texture changes. The
    // quads stay valid because they hold no blend, but the draw state kept for the parent does, so
    // that is forgotten.
    m_blendSet = true;
    forgetKeptDraw();
}

void Sprite::updateDefaultBlend()
{
    if (m_blendSet)
        return;
    m_blend = m_texture && m_texture->hasPremultipliedAlpha() ? BlendFunc::alphaPremultiplied()
                                                              : BlendFunc::alphaNonPremultiplied();
}

void Sprite::setFlippedX(bool flipped)
{
    // Flips are baked into the quads by fillQuads, so the kept ones must be rebuilt.
    m_flipX = flipped;
    geometryChanged();
}
void Sprite::setFlippedY(bool flipped)
{
    m_flipY = flipped;
    geometryChanged();
}

void Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    geometryChanged();
}

void Sprite::setCenterRectNormalized(const Rect& rect)
{
    // Keep the centre inside the picture; a broken value must not fold the pieces over.
    float x = clampf(rect.origin.x, 0, 1), y = clampf(rect.origin.y, 0, 1);
    // The size is limited to what the origin leaves: x 0.75 with width 0.5 becomes width 0.25.
    float w = clampf(rect.size.width, 0, 1 - x), h = clampf(rect.size.height, 0, 1 - y);
    m_centerRect = Rect(x, y, w, h);
    geometryChanged();
}

void Sprite::setCenterRect(const Rect& pixels)
{
    // The pixels are turned into fractions of the current rectangle, so set the rectangle first.
    // In a 40 by 40 region, (10, 10, 20, 20) becomes (0.25, 0.25, 0.5, 0.5).
    float w = m_rect.size.width, h = m_rect.size.height;
    if (w <= 0 || h <= 0)
        return;
    setCenterRectNormalized(
        Rect(pixels.origin.x / w, pixels.origin.y / h, pixels.size.width / w, pixels.size.height / h));
}

bool Sprite::isNineSlice() const { return !(m_centerRect == Rect(0, 0, 1, 1)); }

Vec2 Sprite::texCoordAt(float px, float py) const
{
    if (!m_texture || m_texture->getPixelsWide() == 0 || m_texture->getPixelsHigh() == 0)
        return Vec2();
    float tw = static_cast<float>(m_texture->getPixelsWide());
    float th = static_cast<float>(m_texture->getPixelsHigh());
    // m_rect holds the size as drawn, so a rotated 20 by 10 picture at (100, 50) covers 10 by 20
    // texels. Its top-left (0, 0) maps to texel (110, 50) and its bottom-left (0, 10) to (100,
    // 50).
    if (!m_rotated)
        return Vec2((m_rect.origin.x + px) / tw, (m_rect.origin.y + py) / th);
    // Rotated frames are stored turned a quarter clockwise: the picture's left
    // edge runs along the region's top, its top along the region's right.
    return Vec2((m_rect.origin.x + m_rect.size.height - py) / tw, (m_rect.origin.y + px) / th);
}

Color4B Sprite::vertexColor() const
{
    Color3B c = getDisplayedColor();
    uint8_t a = getDisplayedOpacity();
    // Colour is scaled by alpha to match the texture's own premultiplied texels: 200 at alpha 128
    // becomes 100. Alpha itself is passed on unchanged.
    if (m_texture && m_texture->hasPremultipliedAlpha())
        return Color4B(static_cast<uint8_t>(c.r * a / 255), static_cast<uint8_t>(c.g * a / 255),
                       static_cast<uint8_t>(c.b * a / 255), a);
    return Color4B(c, a);
}

// node: where the piece goes, in node space (y up); pixels: the part of the
// picture it shows (origin top-left, y down).
void Sprite::appendQuad(Quad* out, size_t& count, Rect node, Rect pixels, Color4B color) const
{
    // Zero-width borders and a squeezed-out centre end here, so a nine-slice sprite may give fewer
    // than nine quads.
    if (node.size.width <= 0 || node.size.height <= 0)
        return;
    auto vertex = [&](float x, float y, float px, float py) {
        Vec2 uv = texCoordAt(px, py);
        return Vertex{Vec2(x, y), color, uv.x, uv.y};
    };
    float px0 = pixels.origin.x, py0 = pixels.origin.y;
    float px1 = px0 + pixels.size.width, py1 = py0 + pixels.size.height;
    Quad q;
    // The bottom corners take py1 because node y points up while picture y points down.
    q.bl = vertex(node.getMinX(), node.getMinY(), px0, py1);
    q.br = vertex(node.getMaxX(), node.getMinY(), px1, py1);
    q.tl = vertex(node.getMinX(), node.getMaxY(), px0, py0);
    q.tr = vertex(node.getMaxX(), node.getMaxY(), px1, py0);
    // Nothing checks the room left in out; callers provide kMaxQuads entries.
    out[count++] = q;
}

std::vector<Quad> Sprite::buildQuads(bool plain) const
{
    std::array<Quad, kMaxQuads> quads;
    size_t count = fillQuads(quads.data(), plain);
    return std::vector<Quad>(quads.begin(), quads.begin() + static_cast<std::ptrdiff_t>(count));
}

size_t Sprite::fillQuads(Quad* quads, bool plain) const
{
    size_t count = 0;
    Size size = getContentSize();
    float w = m_rect.size.width, h = m_rect.size.height;
    if (w <= 0 || h <= 0 || size.width <= 0 || size.height <= 0)
        return count;
    const Color4B color = vertexColor();

    if (plain || !isNineSlice()) {
        // The stretch is measured against the untrimmed size, so the transparent margin scales
        // with the picture. With original width 100, trimmed width 60 and offset 5, x0 is 25; at
        // content width 200 the quad runs from 50 to 170.
        float sx = m_originalSize.width > 0 ? size.width / m_originalSize.width : 1;
        float sy = m_originalSize.height > 0 ? size.height / m_originalSize.height : 1;
        float x0 = (m_originalSize.width - w) / 2 + m_frameOffset.x;
        float y0 = (m_originalSize.height - h) / 2 + m_frameOffset.y;
        appendQuad(quads, count, Rect(x0 * sx, y0 * sy, w * sx, h * sy), Rect(0, 0, w, h), color);
    } else {
        const Rect& c = m_centerRect;
        float px[4] = {0, c.origin.x * w, (c.origin.x + c.size.width) * w, w};
        float py[4] = {0, c.origin.y * h, (c.origin.y + c.size.height) * h, h}; // from the top
        // Borders keep their pixel size and the centre takes the rest. A region 40 wide with
        // centre x 0.25 and width 0.5 has borders of 10 and 10; on a node 100 wide the cuts lie at
        // 0, 10, 90 and 100.
        float left = px[1], right = w - px[2], top = py[1], bottom = h - py[2];
        // Borders wider than the node shrink together rather than overlap.
        if (left + right > size.width) {
            // With borders of 10 and 10 on a node 10 wide, k is 0.5, both become 5 and the centre
            // column vanishes.
            float k = size.width / (left + right);
            left *= k;
            right *= k;
        }
        if (top + bottom > size.height) {
            float k = size.height / (top + bottom);
            top *= k;
            bottom *= k;
        }
        float nx[4] = {0, left, size.width - right, size.width};
        float ny[4] = {0, bottom, size.height - top, size.height}; // from the bottom
        for (int row = 0; row < 3; ++row) {
            // Node row 0 (bottom) shows picture rows 2 (bottom band).
            int pr = 2 - row;
            for (int col = 0; col < 3; ++col) {
                Rect node(nx[col], ny[row], nx[col + 1] - nx[col], ny[row + 1] - ny[row]);
                Rect pixels(px[col], py[pr], px[col + 1] - px[col], py[pr + 1] - py[pr]);
                appendQuad(quads, count, node, pixels, color);
            }
        }
    }

    // Mirroring about the middle of the content size moves a trimmed picture's margin to the other
    // side too: at width 100, a quad from 25 to 85 lands on 15 to 75. Each vertex carries its
    // texture coordinates along, which is what mirrors the image.
    if (m_flipX || m_flipY) {
        for (size_t i = 0; i < count; ++i) {
            Quad& q = quads[i];
            for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr}) {
                if (m_flipX)
                    v->pos.x = size.width - v->pos.x;
                if (m_flipY)
                    v->pos.y = size.height - v->pos.y;
            }
            // Keep the corner names true to where the corners now are.
            if (m_flipX) {
                std::swap(q.bl, q.br);
                std::swap(q.tl, q.tr);
            }
            if (m_flipY) {
                std::swap(q.bl, q.tl);
                std::swap(q.br, q.tr);
            }
        }
    }
    return count;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) { drawSprite(renderer, nodeToWorld); }

Sprite::Drawn Sprite::drawSprite(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (!m_texture)
        return Drawn::Nothing;
    const Color4B color = vertexColor();
    if (color.a == 0)
        return Drawn::Nothing;
    // Most sprites stand still from frame to frame: hand over the quad placed
    // last time. Bitwise, so that it is exactly what placing it again gives.
    if (m_quadValid && m_worldQuadValid && color == m_worldQuadColor &&
        m_texture->getPixelsWide() == m_quadTexW && m_texture->getPixelsHigh() == m_quadTexH &&
        std::memcmp(&nodeToWorld, &m_worldQuadFrom, sizeof nodeToWorld) == 0) {
        // geometryChanged clears just m_quadValid, so the world quad counts as current only when
        // both flags hold. The blend is not part of the test, as it is passed afresh here.
        renderer.drawQuads(drawState(m_texture.get(), m_blend), &m_worldQuad, 1);
        return Drawn::KeptQuad;
    }
    return drawPlaced(renderer, nodeToWorld, color);
}

// Out of line, so that the common path above stays short.
[[gnu::noinline]] Sprite::Drawn Sprite::drawPlaced(Renderer& renderer, const AffineTransform& nodeToWorld,
                                                   Color4B color)
{
    // The kept world quad changes or goes: the parent must not hand over the old one.
    forgetKeptDraw();
    if (!isNineSlice()) {
        // The one quad in node space is kept until the geometry changes.
        const int tw = m_texture->getPixelsWide(), th = m_texture->getPixelsHigh();
        if (!m_quadValid || tw != m_quadTexW || th != m_quadTexH) {
            // The colour stored in m_quad goes unused: place() below puts in the current one, so a
            // colour change does not rebuild this quad.
            m_quadCount = static_cast<uint8_t>(fillQuads(&m_quad, true));
            m_quadTexW = tw;
            m_quadTexH = th;
            m_quadValid = true;
        }
        // Cleared before the early return, so that an empty picture cannot leave an older world
        // quad marked as valid.
        m_worldQuadValid = false;
        if (m_quadCount == 0)
            return Drawn::Nothing;
        // Built straight from the kept quad: copying it first and reading the
        // copy back stalls on store forwarding.
        auto place = [&](const Vertex& v) { return Vertex{nodeToWorld.apply(v.pos), color, v.u, v.v}; };
        m_worldQuad = Quad{place(m_quad.bl), place(m_quad.br), place(m_quad.tl), place(m_quad.tr)};
        // The transform and colour are the keys drawSprite compares on the next draw; they must be
        // stored together with the quad.
        m_worldQuadFrom = nodeToWorld;
        m_worldQuadColor = color;
        m_worldQuadValid = true;
        renderer.drawQuads(drawState(m_texture.get(), m_blend), &m_worldQuad, 1);
        return Drawn::KeptQuad;
    }
    // On the stack: drawing thousands of sprites a frame allocates nothing.
    std::array<Quad, kMaxQuads> quads;
    const size_t count = fillQuads(quads.data(), false);
    if (count == 0)
        return Drawn::Nothing;
    for (size_t i = 0; i < count; ++i)
        for (Vertex* v : {&quads[i].bl, &quads[i].br, &quads[i].tl, &quads[i].tr})
            v->pos = nodeToWorld.apply(v->pos);
    renderer.drawQuads(drawState(m_texture.get(), m_blend), quads.data(), count);
    return Drawn::Pieces;
}

void Sprite::drawAsLeaf(Renderer& renderer, const AffineTransform& parentToWorld, uint64_t epoch)
{
    // The sprite's own transform applies first, then the parent's. The kept fields are written
    // after this call because drawPlaced forgets them on its way.
    const Drawn drawn = drawSprite(renderer, getNodeToParentTransform().then(parentToWorld));
    if (drawn == Drawn::Pieces)
        return; // nine-slice pieces are built each time
    // A draw that submitted nothing is recorded as well, with m_keptDraws false, under the same
    // epoch.
    m_keptDraws = drawn == Drawn::KeptQuad;
    if (m_keptDraws)
        m_keptState = drawState(m_texture.get(), m_blend);
    m_keptFor = epoch;
}

// Valid only while m_keptState and m_worldQuad still stem from the last drawAsLeaf; the caller has
// to establish that.
void Sprite::drawKept(Renderer& renderer) { renderer.drawQuads(m_keptState, &m_worldQuad, 1); }

} // namespace engine
