// "render-test": a fixed picture that exercises the renderer, for screenshots
// in tests. Layout (design 1366x768, origin bottom-left):
//   red square        (100..300, 100..300)
//   grey square       (400..600, 100..300)  a red quad drawn with the grayscale program
//   clipped green     only (700..800, 150..250) of a larger green quad survives the scissor
//   render texture    (900..1100, 100..300) a yellow quad drawn into an offscreen texture
//   200 small quads   a row near the top, all from one texture
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "host/Demos.h"

namespace {
using namespace engine;

// A rectangle of content size, optionally textured.
class QuadNode : public Node {
public:
    static IntrusivePtr<QuadNode> make(Rect rect, Color4B color, Texture2D* texture = nullptr)
    {
        auto node = make_intrusive<QuadNode>();
        node->setPosition(rect.origin);
        node->setContentSize(rect.size);
        node->m_color = color;
        node->m_texture = texture;
        return node;
    }
    void draw(Renderer& renderer, const AffineTransform& world) override
    {
        Quad q = makeRectQuad(world, getContentSize(), m_color);
        DrawState state;
        state.texture = m_texture.get();
        state.program = getShaderProgram();
        state.globalZ = getGlobalZOrder();
        state.blend = BlendFunc::alphaNonPremultiplied();
        renderer.drawQuads(state, &q, 1);
    }

private:
    Color4B m_color;
    IntrusivePtr<Texture2D> m_texture;
};

// Clips its children to its own rectangle.
class ClipNode : public Node {
public:
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) override
    {
        AffineTransform world = getNodeToParentTransform().then(parentToWorld);
        Size s = getContentSize();
        Vec2 a = world.apply(Vec2(0, 0)), b = world.apply(Vec2(s.width, s.height));
        renderer.pushScissor(Rect(a, Size(b.x - a.x, b.y - a.y)), getGlobalZOrder());
        Node::visit(renderer, parentToWorld, parentDirty);
        renderer.popScissor(getGlobalZOrder());
    }
};

Scene* makeRenderTest()
{
    auto scene = Scene::create();
    scene->addChild(QuadNode::make(Rect(0, 0, 1366, 768), Color4B(20, 30, 60, 255)).get());
    scene->addChild(QuadNode::make(Rect(100, 100, 200, 200), Color4B(255, 0, 0, 255)).get());

    auto grey = QuadNode::make(Rect(400, 100, 200, 200), Color4B(255, 0, 0, 255));
    grey->setShaderProgram(ShaderCache::shared().getProgram(ShaderCache::kGrayscale));
    scene->addChild(grey.get());

    auto clip = make_intrusive<ClipNode>();
    clip->setPosition(700, 150);
    clip->setContentSize(Size(100, 100));
    clip->addChild(QuadNode::make(Rect(-100, -100, 300, 300), Color4B(0, 255, 0, 255)).get());
    scene->addChild(clip.get());

    auto rt = RenderTexture::create(200, 200);
    rt->setPosition(1000, 200);
    auto yellow = QuadNode::make(Rect(0, 0, 200, 200), Color4B(255, 255, 0, 255));
    rt->beginWithClear(0, 0, 0, 0);
    yellow->visit(Director::shared().getRenderer(), AffineTransform::identity(), false);
    rt->end();
    scene->addChild(rt.get());

    Image pixels;
    pixels.initWithRawData(std::vector<uint8_t>(8 * 8 * 4, 255), 8, 8);
    auto texture = make_intrusive<Texture2D>();
    texture->initWithImage(std::move(pixels));
    for (int i = 0; i < 200; ++i)
        scene->addChild(QuadNode::make(Rect(20.f + i * 6.5f, 600, 5, 40), Color4B(0, 200, 255, 255), texture.get()).get());
    return scene.detach();
}

host::DemoRegistration registration("render-test", makeRenderTest);

} // namespace
