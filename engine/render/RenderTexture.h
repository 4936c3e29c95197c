// An offscreen picture that nodes can be drawn into: begin() (or
// beginWithClear), visit the nodes, end(). One world unit is one texture
// pixel, origin bottom-left. As a node it shows its texture at its content
// size. Headless there are no pixels; the texture, its size and the drawing
// bookkeeping are still real.
#pragma once
#include "engine/render/RenderTypes.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <functional>

namespace engine {

class RenderTexture : public Node {
public:
    static IntrusivePtr<RenderTexture> create(int width, int height);
    ~RenderTexture() override;
    bool initWithSize(int width, int height);

    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    // Fills the texture with one colour (a begin with clear and an end).
    void clear(float r, float g, float b, float a);

    [[nodiscard]] Texture2D* getTexture() const { return m_texture.get(); }
    [[nodiscard]] int getPixelsWide() const { return m_texture ? m_texture->getPixelsWide() : 0; }
    [[nodiscard]] int getPixelsHigh() const { return m_texture ? m_texture->getPixelsHigh() : 0; }
    [[nodiscard]] bool isDrawing() const { return m_drawing; }
    // How often begin/end ran, and the last clear colour: what headless tests can check.
    [[nodiscard]] unsigned getDrawCount() const { return m_drawCount; }
    [[nodiscard]] Color4F getClearColor() const { return m_clearColor; }

    void setBlendFunc(BlendFunc blend) { m_blend = blend; }
    [[nodiscard]] BlendFunc getBlendFunc() const { return m_blend; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

    // Renderer-owned framebuffer handle (0 until first drawn into).
    uint32_t glFramebuffer = 0;
    // The renderer frees its framebuffer here when a render texture dies.
    using ReleaseHook = std::function<void(RenderTexture*)>;
    static void setReleaseHook(ReleaseHook hook);

private:
    void beginDrawing(Color4F clear, bool doClear);

    IntrusivePtr<Texture2D> m_texture;
    BlendFunc m_blend = BlendFunc::alphaPremultiplied();
    Color4F m_clearColor{0, 0, 0, 0};
    unsigned m_drawCount = 0;
    bool m_drawing = false;
};

} // namespace engine
