// The scene the sprite and renderer benchmarks draw: sprite-sized quads from
// one texture spread over a 1366x768 frame, either as Sprite nodes or as the
// raw quads they come to, and an offscreen OpenGL context to draw them on.
#pragma once
#include "engine/backend/GLRenderer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace bench {

constexpr engine::Size kFrame(1366, 768);

// Where the i-th sprite or quad goes: spread over the frame, overlapping.
inline engine::Vec2 placeOf(int i)
{
    return engine::Vec2(static_cast<float>((i * 37) % 1340), static_cast<float>((i * 53) % 740));
}

// Squares of the given side at the places above, the whole texture on each.
inline std::vector<engine::Quad> squareQuads(int count, float side)
{
    using namespace engine;
    std::vector<Quad> quads(static_cast<size_t>(count));
    const Color4B c(255, 255, 255, 255);
    for (int i = 0; i < count; ++i) {
        const Vec2 p = placeOf(i);
        quads[static_cast<size_t>(i)] = {{p, c, 0, 1}, {Vec2(p.x + side, p.y), c, 1, 1},
                                         {Vec2(p.x, p.y + side), c, 0, 0}, {Vec2(p.x + side, p.y + side), c, 1, 0}};
    }
    return quads;
}

// A frame of the title atlas, loaded once.
inline engine::SpriteFrame* atlasFrame()
{
    using namespace engine;
    static IntrusivePtr<SpriteFrame> frame = [] {
        auto& fu = FileUtils::shared();
        fu.setResourceRoot(SW_CONTENT_DIR);
        fu.setSearchPaths({""});
        SpriteFrameCache::shared().addSpriteFramesWithFile("atlases/title.plist");
        return IntrusivePtr<SpriteFrame>(SpriteFrameCache::shared().getSpriteFrameByName("button_round.png"));
    }();
    return frame.get();
}

// count sprites of the atlas frame at the places above, children of one node.
inline engine::IntrusivePtr<engine::Node> spriteTree(int count)
{
    using namespace engine;
    auto root = Node::create();
    for (int i = 0; i < count; ++i) {
        auto sprite = Sprite::createWithSpriteFrame(atlasFrame());
        sprite->setPosition(placeOf(i));
        root->addChild(sprite);
    }
    return root;
}

// The world-space quads the sprite tree above comes to, built once.
inline std::vector<engine::Quad> spriteQuads(int count)
{
    using namespace engine;
    auto probe = Sprite::createWithSpriteFrame(atlasFrame());
    std::vector<Quad> quads;
    quads.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        probe->setPosition(placeOf(i));
        const AffineTransform world = probe->getNodeToParentTransform();
        Quad q = probe->buildQuads().front();
        for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr})
            v->pos = world.apply(v->pos);
        quads.push_back(q);
    }
    return quads;
}

// One frame of raw submissions: each quad on its own, the way sprites submit.
[[gnu::noinline]] inline void submitQuads(engine::Renderer& renderer, engine::Texture2D* texture,
                                          const std::vector<engine::Quad>& quads)
{
    engine::DrawState state;
    state.texture = texture;
    state.blend = engine::BlendFunc::alphaNonPremultiplied();
    renderer.beginFrame(kFrame, engine::Rect(engine::Vec2(), kFrame), kFrame);
    for (const engine::Quad& q : quads)
        renderer.drawQuads(state, &q, 1);
    renderer.endFrame();
}

// One frame of the tree.
[[gnu::noinline]] inline void drawTree(engine::Renderer& renderer, engine::Node* root)
{
    renderer.beginFrame(kFrame, engine::Rect(engine::Vec2(), kFrame), kFrame);
    root->visit(renderer, engine::AffineTransform::identity(), false);
    renderer.endFrame();
}

// An OpenGL 3.3 renderer on a hidden offscreen window; no renderer when there is no context.
struct GLSetup {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<engine::GLRenderer> renderer;

    GLSetup()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("bench", 0, 0, 1366, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (context)
            renderer = engine::GLRenderer::create(
                reinterpret_cast<engine::GLRenderer::ProcLoader>(SDL_GL_GetProcAddress));
    }
};

inline GLSetup& gl()
{
    static GLSetup setup;
    return setup;
}

} // namespace bench
