/*
 * Turns a node into a drawing target by bracketing the renderer's output between begin and end,
 * then shows the resulting texture as one quad. The node holds a reference to itself for the
 * length of the bracket, and m_drawing keeps the two calls paired. Releasing the framebuffer is
 * left to one hook shared by all instances.
 */
#include "engine/render/RenderTexture.h"

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {
RenderTexture::ReleaseHook& releaseHook()
{
    static RenderTexture::ReleaseHook hook;
    return hook;
}
} // namespace

void RenderTexture::setReleaseHook(ReleaseHook hook) { releaseHook() = std::move(hook); }

IntrusivePtr<RenderTexture> RenderTexture::create(int width, int height)
{
    auto rt = make_intrusive<RenderTexture>();
    if (!rt->initWithSize(width, height))
        return nullptr;
    return rt;
}

RenderTexture::~RenderTexture()
{
    // A handle of 0 means there is no framebuffer to give back. The hook is tested too, since
    // calling an empty std::function throws.
    if (glFramebuffer != 0 && releaseHook())
        releaseHook()(this);
}

bool RenderTexture::initWithSize(int width, int height)
{
    if (!Node::init())
        return false;
    auto texture = make_intrusive<Texture2D>();
    if (!texture->initWithSize(width, height))
        return false;
    m_texture = texture;
    setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void RenderTexture::begin() { beginDrawing(m_clearColor, false); }

void RenderTexture::beginWithClear(float r, float g, float b, float a) { beginDrawing(Color4F(r, g, b, a), true); }

void RenderTexture::beginDrawing(Color4F clear, bool doClear)
{
    if (m_drawing) {
        log("RenderTexture: begin called twice without end");
        return;
    }
    m_drawing = true;
    // A begin without clearing leaves the last clear colour in place for getClearColor.
    if (doClear)
        m_clearColor = clear;
    // Keeps the texture alive even if the node is released while drawing.
    retain();
    Director::shared().getRenderer().beginRenderTexture(this, clear, doClear);
}

void RenderTexture::end()
{
    if (!m_drawing) {
        log("RenderTexture: end called without begin");
        return;
    }
    Director::shared().getRenderer().endRenderTexture();
    m_drawing = false;
    ++m_drawCount;
    // Gives back the reference taken in beginDrawing. It has to come last: if no other reference
    // is left, the node is destroyed here and no member may be touched afterwards.
    release();
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (!m_texture)
        return;
    Color3B c = getDisplayedColor();
    uint8_t opacity = getDisplayedOpacity();
    Color4B color(c.r, c.g, c.b, opacity);
    // With opacity 128, a red of 200 becomes 200 * 128 / 255 = 100. Other blend functions get the
    // colour unscaled.
    if (m_blend == BlendFunc::alphaPremultiplied()) {
        // Premultiplied content needs a premultiplied tint.
        color = Color4B(static_cast<uint8_t>(c.r * opacity / 255), static_cast<uint8_t>(c.g * opacity / 255),
                        static_cast<uint8_t>(c.b * opacity / 255), opacity);
    }
    Quad q = makeRectQuad(nodeToWorld, getContentSize(), color, TextureRows::BottomFirst);
    renderer.drawQuads(drawState(m_texture.get(), m_blend), &q, 1);
}

} // namespace engine
