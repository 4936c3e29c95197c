// A picture on screen: a texture, a rectangle of one, or a sprite frame from an
// atlas (rotated and trimmed frames included). The content size is the frame's
// untrimmed size; setting another size stretches the picture, or, with a
// nine-slice centre rectangle, keeps the corners and stretches the rest.
// Texture coordinates submitted to the renderer are 0..1 with v = 0 at the
// image's top row.
#pragma once
#include "engine/actions/ActionAnimate.h"
#include "engine/render/RenderTypes.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Sprites are what frame animations (Animate) play on.
class Sprite : public Node, public AnimationTarget {
public:
    // An empty sprite: no texture, size zero.
    static IntrusivePtr<Sprite> create();
    // A texture file through the texture cache. A missing file is logged and
    // gives a sprite without texture (never null).
    static IntrusivePtr<Sprite> create(std::string_view file);
    static IntrusivePtr<Sprite> create(std::string_view file, const Rect& rect);
    static IntrusivePtr<Sprite> createWithTexture(Texture2D* texture);
    static IntrusivePtr<Sprite> createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static IntrusivePtr<Sprite> createWithSpriteFrame(SpriteFrame* frame);
    // A frame of the shared sprite-frame cache; an unknown name is logged.
    static IntrusivePtr<Sprite> createWithSpriteFrameName(std::string_view name);

    Sprite();
    ~Sprite() override;

    bool init() override;
    bool initWithFile(std::string_view file);
    bool initWithFile(std::string_view file, const Rect& rect);
    bool initWithTexture(Texture2D* texture);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    bool initWithSpriteFrame(SpriteFrame* frame);
    bool initWithSpriteFrameName(std::string_view name);

    // --- picture ---
    // Shows the whole texture of a file (logged and cleared when it cannot load).
    void setTexture(std::string_view file);
    // Shows the whole texture; null clears the picture (the size stays).
    void setTexture(Texture2D* texture);
    [[nodiscard]] Texture2D* getTexture() const { return m_texture.get(); }
    // rect in texture pixels, y from the top, size as drawn; the content size
    // becomes untrimmedSize (rect's size when zero).
    void setTextureRect(const Rect& rect, bool rotated = false, Size untrimmedSize = {});
    [[nodiscard]] const Rect& getTextureRect() const { return m_rect; }
    [[nodiscard]] bool isTextureRectRotated() const { return m_rotated; }
    // Centre offset of the trimmed picture within the untrimmed one (x right, y up).
    [[nodiscard]] Vec2 getOffsetPosition() const { return m_frameOffset; }

    void setSpriteFrame(SpriteFrame* frame) override;
    // A frame of the shared cache; an unknown name is logged and changes nothing.
    void setSpriteFrame(std::string_view name);
    // The frame shown (made from the texture and rectangle when none was set).
    [[nodiscard]] SpriteFrame* getSpriteFrame() const override;
    [[nodiscard]] bool isFrameDisplayed(const SpriteFrame* frame) const;

    // --- appearance ---
    // Until set, the blend function follows the texture's alpha kind.
    void setBlendFunc(const BlendFunc& blend);
    [[nodiscard]] const BlendFunc& getBlendFunc() const { return m_blend; }
    void setFlippedX(bool flipped);
    void setFlippedY(bool flipped);
    [[nodiscard]] bool isFlippedX() const { return m_flipX; }
    [[nodiscard]] bool isFlippedY() const { return m_flipY; }

    // Nine-slice: the stretchable centre as a fraction of the texture rectangle
    // (origin top-left, y down). (0, 0, 1, 1) turns slicing off.
    void setCenterRectNormalized(const Rect& rect);
    [[nodiscard]] const Rect& getCenterRectNormalized() const { return m_centerRect; }
    // The same in texture-rectangle pixels (origin top-left).
    void setCenterRect(const Rect& pixels);
    [[nodiscard]] bool isNineSlice() const;

    // A parent draws a plain Sprite without children itself, from what the
    // sprite keeps (Node::visitChild): a visit override here would not be called.
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    // A kind that draws otherwise (its own draw or visit) says no.
    [[nodiscard]] bool drawsAsLeaf() const override { return true; }
    void setContentSize(const Size& size) override;

    // The geometry draw() would submit, in node space (for subclasses and
    // tests); plain gives the one stretched quad even for a nine-slice sprite.
    [[nodiscard]] std::vector<Quad> buildQuads(bool plain = false) const;
    // The colour every vertex gets: displayed colour and opacity, premultiplied
    // when the texture is.
    [[nodiscard]] Color4B vertexColor() const;

    // Texture coordinates of a point of the picture given in texture-rectangle
    // pixels (origin top-left of the picture as drawn, y down).
    [[nodiscard]] Vec2 texCoordAt(float px, float py) const;

private:
    // What a draw submitted: nothing, the one kept world quad, or pieces built on the spot.
    enum class Drawn : uint8_t { Nothing, KeptQuad, Pieces };
    Drawn drawSprite(Renderer& renderer, const AffineTransform& nodeToWorld);
    Drawn drawPlaced(Renderer& renderer, const AffineTransform& nodeToWorld, Color4B color);
    // The parent's visit when the kept draw does not serve: draws and keeps
    // what was drawn under the parent's epoch.
    void drawAsLeaf(Renderer& renderer, const AffineTransform& parentToWorld, uint64_t epoch) override;
    void drawKept(Renderer& renderer) override;
    void geometryChanged()
    {
        m_quadValid = false;
        forgetKeptDraw();
    }
    void applyFrame(SpriteFrame* frame);
    void updateDefaultBlend();
    static constexpr size_t kMaxQuads = 9;
    // buildQuads into out (room for kMaxQuads); how many it wrote.
    size_t fillQuads(Quad* out, bool plain) const;
    void appendQuad(Quad* out, size_t& count, Rect node, Rect pixels, Color4B color) const;

    // What draw() reads every frame first, to share few cache lines.
    IntrusivePtr<Texture2D> m_texture;
    BlendFunc m_blend = BlendFunc::alphaNonPremultiplied();
    Rect m_centerRect{0, 0, 1, 1};
    bool m_quadValid = false;
    // The kept world quad below, valid while neither place nor colour moves.
    bool m_worldQuadValid = false;
    uint8_t m_quadCount = 0;
    Color4B m_worldQuadColor;
    int m_quadTexW = 0, m_quadTexH = 0;
    AffineTransform m_worldQuadFrom;
    Quad m_worldQuad;
    // draw()'s node-space quad, valid until the geometry changes.
    Quad m_quad;

    // What was set, or made on request from a bare texture (dropped when the texture changes).
    mutable IntrusivePtr<SpriteFrame> m_frame;
    Rect m_rect;
    bool m_rotated = false;
    Vec2 m_frameOffset;
    Size m_originalSize; // the untrimmed picture's size
    bool m_blendSet = false;
    bool m_flipX = false;
    bool m_flipY = false;
};

} // namespace engine
