// Plain data shared by nodes and renderers: vertices in world (design) space,
// quads, and blend factors with OpenGL's numeric values (no GL header needed).
#pragma once
#include "engine/base/Math.h"

#include <cstdint>

namespace engine {

struct BlendFunc {
    uint32_t src = 0x0001; // one
    uint32_t dst = 0x0303; // one minus source alpha
    constexpr bool operator==(const BlendFunc&) const = default;

    static constexpr uint32_t kZero = 0, kOne = 1, kSrcAlpha = 0x0302, kOneMinusSrcAlpha = 0x0303;
    static constexpr BlendFunc disable() { return {kOne, kZero}; }
    static constexpr BlendFunc additive() { return {kSrcAlpha, kOne}; }
    static constexpr BlendFunc alphaPremultiplied() { return {kOne, kOneMinusSrcAlpha}; }
    static constexpr BlendFunc alphaNonPremultiplied() { return {kSrcAlpha, kOneMinusSrcAlpha}; }
};

struct Vertex {
    Vec2 pos;
    Color4B color;
    float u = 0, v = 0;
};

// Corners of a textured rectangle, already transformed to world space.
struct Quad {
    Vertex bl, br, tl, tr;
};

// The rectangle (0,0)-size of a node's space in world space, in one colour, the
// whole texture on it. Picture rows run from the top (v = 0 at the top edge);
// framebuffer rows from the bottom, hence the choice.
enum class TextureRows { TopFirst, BottomFirst };
inline Quad makeRectQuad(const AffineTransform& nodeToWorld, Size size, Color4B color,
                         TextureRows rows = TextureRows::TopFirst)
{
    const float top = rows == TextureRows::TopFirst ? 0.f : 1.f, bottom = 1.f - top;
    Quad q;
    q.bl = {nodeToWorld.apply(Vec2(0, 0)), color, 0, bottom};
    q.br = {nodeToWorld.apply(Vec2(size.width, 0)), color, 1, bottom};
    q.tl = {nodeToWorld.apply(Vec2(0, size.height)), color, 0, top};
    q.tr = {nodeToWorld.apply(Vec2(size.width, size.height)), color, 1, top};
    return q;
}

} // namespace engine
