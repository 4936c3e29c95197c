// Small nodes and helpers shared by the renderer tests.
#pragma once
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <cstdlib>
#include <ostream>
#include <vector>

namespace sw_test {

// A rectangle of content size in one colour, optionally textured (image top at the top).
class QuadNode : public engine::Node {
public:
    // The rectangle is split into position and content size, so draw builds its quad from the size
    // alone and takes the place from the world transform.
    static engine::IntrusivePtr<QuadNode> make(engine::Rect rect, engine::Color4B color,
                                               engine::Texture2D* texture = nullptr)
    {
        auto node = engine::make_intrusive<QuadNode>();
        node->setPosition(rect.origin);
        node->setContentSize(rect.size);
        node->color = color;
        node->texture = texture;
        return node;
    }
    void draw(engine::Renderer& renderer, const engine::AffineTransform& world) override
    {
        engine::Quad q = engine::makeRectQuad(world, getContentSize(), color);
        engine::DrawState state;
        // Passed as a bare pointer, null for a plain coloured quad; the node's own IntrusivePtr
        // holds the reference.
        state.texture = texture.get();
        state.program = getShaderProgram();
        state.globalZ = getGlobalZOrder();
        state.blend = blend;
        renderer.drawQuads(state, &q, 1);
    }

    engine::Color4B color;
    engine::IntrusivePtr<engine::Texture2D> texture;
    engine::BlendFunc blend = engine::BlendFunc::alphaNonPremultiplied();
};

// Clips its children to its own rectangle (in world space).
class ClipNode : public engine::Node {
public:
    static engine::IntrusivePtr<ClipNode> make(engine::Rect rect)
    {
        auto node = engine::make_intrusive<ClipNode>();
        node->setPosition(rect.origin);
        node->setContentSize(rect.size);
        return node;
    }
    // The scissor is pushed before the children are visited and popped after them, both with this
    // node's global Z. The two calls must stay paired, or the clip would reach nodes outside this
    // subtree.
    void visit(engine::Renderer& renderer, const engine::AffineTransform& parentToWorld, bool parentDirty) override
    {
        engine::AffineTransform world = getNodeToParentTransform().then(parentToWorld);
        engine::Size s = getContentSize();
        // Two opposite corners are enough as long as the transform neither rotates nor mirrors. A
        // world that only moves by (10, 20) turns a 30x40 node into a = (10, 20) and b = (40, 60),
        // so the clip is again 30x40.
        engine::Vec2 a = world.apply(engine::Vec2(0, 0)), b = world.apply(engine::Vec2(s.width, s.height));
        renderer.pushScissor(engine::Rect(a, engine::Size(b.x - a.x, b.y - a.y)), getGlobalZOrder());
        Node::visit(renderer, parentToWorld, parentDirty);
        renderer.popScissor(getGlobalZOrder());
    }
};

// Expects w * h colours, row by row with the top row first; the count is not checked here. For 2x2
// the first two entries are the top row, which pixelAt reads at y = 1.
inline engine::IntrusivePtr<engine::Texture2D> makeTexture(int w, int h, const std::vector<engine::Color4B>& rowsFromTop)
{
    std::vector<uint8_t> rgba;
    for (const auto& c : rowsFromTop)
        rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    engine::Image image;
    image.initWithRawData(std::move(rgba), w, h);
    auto texture = engine::make_intrusive<engine::Texture2D>();
    texture->initWithImage(std::move(image));
    return texture;
}

// Pixel at (x, y) with y counted from the bottom, as design coordinates are.
inline engine::Color4B pixelAt(const engine::Image& image, int x, int y) { return image.getPixel(x, image.getHeight() - 1 - y); }

// Alpha is not compared. The tolerance holds for each channel by itself: with 2, a red of 250
// matches 252 but not 253.
inline bool near(engine::Color4B a, engine::Color4B b, int tolerance = 2)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

} // namespace sw_test

namespace engine {
// Lives in the colour's own namespace so that GoogleTest finds it by argument-dependent lookup
// when it prints a failed comparison. The int casts make the channels print as numbers instead of
// characters.
inline std::ostream& operator<<(std::ostream& out, const Color4B& c)
{
    return out << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a) << ")";
}
} // namespace engine
