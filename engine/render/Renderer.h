// What nodes draw into. Nodes transform their geometry to world space and
// submit it during the scene walk; a renderer may batch, sort by global
// z-order (stable, so equal values keep the walk's order) and draw.
// NullRenderer (headless) only counts.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/render/RenderTypes.h"

#include <cstddef>
#include <cstdint>

namespace engine {

class Texture2D;
class ShaderProgram;
class RenderTexture;

struct DrawState {
    DrawState() = default;
    DrawState(Texture2D* texture, BlendFunc blend, ShaderProgram* program, float globalZ)
        : texture(texture), blend(blend), program(program), globalZ(globalZ)
    {
    }

    Texture2D* texture = nullptr; // none: untextured (colour only)
    BlendFunc blend;
    ShaderProgram* program = nullptr; // none: the default textured-and-coloured program
    float globalZ = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // frameSize: pixels of the target; viewport: where the design area lands.
    virtual void beginFrame(Size frameSize, Rect viewport, Size designSize) = 0;
    virtual void endFrame() = 0;

    virtual void drawQuads(const DrawState& state, const Quad* quads, size_t count) = 0;
    virtual void drawTriangles(const DrawState& state, const Vertex* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount) = 0;
    // Clipping in world space; nested rectangles intersect.
    virtual void pushScissor(const Rect& worldRect, float globalZ) = 0;
    virtual void popScissor(float globalZ) = 0;

    // Everything drawn between begin and end goes into the render texture.
    virtual void beginRenderTexture(RenderTexture* target, Color4F clear, bool doClear) = 0;
    virtual void endRenderTexture() = 0;

    // Uploads a texture's pixels now rather than at its first draw, so that a
    // frame's uploads can be bounded. Quads of a pending texture are not drawn.
    virtual void prepareTexture(Texture2D* /*texture*/) {}

    [[nodiscard]] virtual bool isHeadless() const = 0;
    [[nodiscard]] virtual uint32_t drawCallsLastFrame() const = 0;
    // Quads and triangles handed in so far.
    [[nodiscard]] size_t primitivesSubmitted() const { return m_submitted; }

protected:
    size_t m_submitted = 0;
};

// A rectangle of one colour in node space, drawn untextured with ordinary alpha blending.
inline void drawSolidRect(Renderer& renderer, const AffineTransform& nodeToWorld, Size size, Color4B color,
                          float globalZ, ShaderProgram* program)
{
    Quad q = makeRectQuad(nodeToWorld, size, color);
    renderer.drawQuads(DrawState(nullptr, BlendFunc::alphaNonPremultiplied(), program, globalZ), &q, 1);
}

} // namespace engine
