// The OpenGL 3.3 core renderer. It collects what nodes submit during the scene
// walk, sorts it stably by global z-order and draws runs that share texture,
// blend, program and scissor as one call from a dynamic vertex buffer.
// Textures are uploaded on first use from their pixels, which are then dropped
// unless the context can be lost; shader programs are compiled on first use. The frame
// is cleared black and the design area drawn into the view's viewport, so a
// frame with another aspect ratio is letter-boxed.
#pragma once
#include "engine/render/Renderer.h"
#include "engine/resources/Image.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class GLRenderer : public Renderer {
public:
    using ProcLoader = void* (*)(const char* name);
    static constexpr const char* kRecreatedEvent = "event_renderer_recreated";

    // Needs a current OpenGL 3.3 core context. Null, with a log line, when the
    // context lacks an entry point or the built-in programs do not compile.
    static std::unique_ptr<GLRenderer> create(ProcLoader loader);
    ~GLRenderer() override;
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    void beginFrame(Size frameSize, Rect viewport, Size designSize) override;
    void endFrame() override;
    void drawQuads(const DrawState& state, const Quad* quads, size_t count) override;
    void drawTriangles(const DrawState& state, const Vertex* vertices, size_t vertexCount, const uint16_t* indices,
                       size_t indexCount) override;
    void pushScissor(const Rect& worldRect, float globalZ) override;
    void popScissor(float globalZ) override;
    void beginRenderTexture(RenderTexture* target, Color4F clear, bool doClear) override;
    void endRenderTexture() override;

    [[nodiscard]] bool isHeadless() const override { return false; }
    [[nodiscard]] uint32_t drawCallsLastFrame() const override { return m_lastDrawCalls; }
    void prepareTexture(Texture2D* texture) override;

    // Marks the end of a frame and waits until at most `ahead` frames are
    // still being drawn by the GPU. For a surface whose swap never waits.
    void limitFramesAhead(size_t ahead);

    // The last frame drawn (before the buffers are swapped), rows from the top.
    [[nodiscard]] Image readPixels();
    // A render texture's pixels, rows from the top (its world top first).
    [[nodiscard]] Image readPixels(RenderTexture* target);

    [[nodiscard]] static ShaderProgram* defaultProgram();
    [[nodiscard]] static ShaderProgram* grayscaleProgram();

    // Where the platform can take the context away (phones going to the
    // background), textures keep their pixels after upload so that a rebuilt
    // context can upload them again. Off on desktop: the pixels are dropped
    // (a texture asked to keep them still does), and a file texture that is
    // needed again reads its file.
    void setContextCanBeLost(bool canBeLost);

    // Textures larger than this on a side are scaled down on upload (render
    // textures refused); the GPU's own limit when lower. For trying out small GPUs.
    void limitTextureSize(int pixels);

    // What u_time reads; by default the seconds since the renderer was made.
    void setTimeSource(std::function<float()> source) { m_timeSource = std::move(source); }

    // Call with the new context current after the old one was destroyed: every
    // GPU handle is forgotten (textures and programs come back lazily), then
    // "event_renderer_recreated" is dispatched. False when the new context is unusable.
    bool contextRecreated(ProcLoader loader);

    struct Impl;

private:
    GLRenderer();
    bool initContext(ProcLoader loader);

    std::unique_ptr<Impl> m_impl;
    std::function<float()> m_timeSource;
    std::chrono::steady_clock::time_point m_start;
    uint32_t m_drawCalls = 0;
    uint32_t m_lastDrawCalls = 0;
};

} // namespace engine
