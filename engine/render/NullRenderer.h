// The renderer of headless runs: draws nothing, but counts what was submitted
// and the draw calls a batching renderer would need for it (a new call
// whenever texture, blend or program change, or clipping or a render texture
// breaks the batch).
#pragma once
#include "engine/render/Renderer.h"

namespace engine {

class NullRenderer : public Renderer {
public:
    void beginFrame(Size frameSize, Rect viewport, Size designSize) override;
    void endFrame() override;
    void drawQuads(const DrawState& state, const Quad* quads, size_t count) override;
    void drawTriangles(const DrawState& state, const Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount) override;
    void pushScissor(const Rect& worldRect, float globalZ) override { breakBatch(); }
    void popScissor(float globalZ) override { breakBatch(); }
    void beginRenderTexture(RenderTexture* target, Color4F clear, bool doClear) override { breakBatch(); }
    void endRenderTexture() override { breakBatch(); }
    [[nodiscard]] bool isHeadless() const override { return true; }
    [[nodiscard]] uint32_t drawCallsLastFrame() const override { return m_lastDrawCalls; }

private:
    void submit(const DrawState& state);
    void breakBatch() { m_batchOpen = false; }

    DrawState m_batch;
    bool m_batchOpen = false;
    uint32_t m_drawCalls = 0;
    uint32_t m_lastDrawCalls = 0;
};

} // namespace engine
