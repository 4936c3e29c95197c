// What nodes draw into. Nodes transform their geometry to world space and
// submit it during the scene walk; a renderer may batch, sort by global
// z-order (stable, so equal values keep the walk's order) and draw. The null
// renderer (headless) only counts.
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
    Texture2D* texture = nullptr; // none: untextured (colour only)
    BlendFunc blend;
    ShaderProgram* program = nullptr; // none: the default textured-and-coloured program
    float globalZ = 0;
};

class Renderer {
public:
    virtual ~Renderer() = default;

    // frameSize: pixels of the target; viewport: where the design area lands.
    virtual void beginFrame(Size frameSize, Rect viewport, Size designSize) {}
    virtual void endFrame() {}

    virtual void drawQuads(const DrawState& state, const Quad* quads, size_t count) { m_submitted += count; }
    virtual void drawTriangles(const DrawState& state, const Vertex* vertices, size_t vertexCount,
                               const uint16_t* indices, size_t indexCount)
    {
        m_submitted += indexCount / 3;
    }
    // Clipping in world space; nested rectangles intersect.
    virtual void pushScissor(const Rect& worldRect, float globalZ) {}
    virtual void popScissor(float globalZ) {}

    // Everything drawn between begin and end goes into the render texture.
    virtual void beginRenderTexture(RenderTexture* target, Color4F clear, bool doClear) {}
    virtual void endRenderTexture() {}

    [[nodiscard]] virtual bool isHeadless() const { return true; }
    [[nodiscard]] virtual uint32_t drawCallsLastFrame() const { return 0; }
    [[nodiscard]] size_t primitivesSubmitted() const { return m_submitted; }

protected:
    size_t m_submitted = 0;
};

// A rectangle of one colour in node space, drawn untextured with ordinary alpha blending.
inline void drawSolidRect(Renderer& renderer, const AffineTransform& nodeToWorld, Size size, Color4B color,
                          float globalZ, ShaderProgram* program)
{
    Quad q = makeRectQuad(nodeToWorld, size, color);
    DrawState state;
    state.blend = BlendFunc::alphaNonPremultiplied();
    state.globalZ = globalZ;
    state.program = program;
    renderer.drawQuads(state, &q, 1);
}

} // namespace engine
