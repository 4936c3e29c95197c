// 20,000 sprites from one atlas drawn through real Sprite nodes, against the
// same number of quads handed to the renderer directly. Both on the null
// renderer, so the figure is the nodes' own cost; the GL runs show batching.
#include "Ratio.h"

#include "engine/nodes/Sprite.h"
#include "engine/backend/GLRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/Texture2D.h"
#include "engine/scene/Node.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {
std::atomic<size_t> g_allocations{0};
}

void* operator new(size_t size)
{
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {
using namespace engine;

constexpr int kSprites = 20000;
constexpr Size kFrame(1366, 768);

IntrusivePtr<SpriteFrame> atlasFrame()
{
    static IntrusivePtr<SpriteFrame> frame = [] {
        auto& fu = FileUtils::shared();
        fu.setResourceRoot(SW_CONTENT_DIR);
        fu.setSearchPaths({""});
        SpriteFrameCache::shared().addSpriteFramesWithFile("atlases/title.plist");
        return IntrusivePtr<SpriteFrame>(SpriteFrameCache::shared().getSpriteFrameByName("button_round.png"));
    }();
    return frame;
}

Vec2 placeOf(int i)
{
    return Vec2(static_cast<float>((i * 37) % 1340), static_cast<float>((i * 53) % 740));
}

IntrusivePtr<Node> spriteTree()
{
    auto root = Node::create();
    SpriteFrame* frame = atlasFrame().get();
    for (int i = 0; i < kSprites; ++i) {
        auto sprite = Sprite::createWithSpriteFrame(frame);
        sprite->setPosition(placeOf(i));
        root->addChild(sprite);
    }
    return root;
}

// The quads the sprites above come to, built once.
std::vector<Quad> rawQuads()
{
    auto probe = Sprite::createWithSpriteFrame(atlasFrame().get());
    std::vector<Quad> quads;
    quads.reserve(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        probe->setPosition(placeOf(i));
        AffineTransform world = probe->getNodeToParentTransform();
        Quad q = probe->buildQuads().front();
        for (Vertex* v : {&q.bl, &q.br, &q.tl, &q.tr})
            v->pos = world.apply(v->pos);
        quads.push_back(q);
    }
    return quads;
}

[[gnu::noinline]] void submitRaw(Renderer& renderer, Texture2D* texture, const std::vector<Quad>& quads)
{
    DrawState state;
    state.texture = texture;
    state.blend = BlendFunc::alphaNonPremultiplied();
    renderer.beginFrame(kFrame, Rect(Vec2(), kFrame), kFrame);
    for (const Quad& q : quads)
        renderer.drawQuads(state, &q, 1);
    renderer.endFrame();
}

[[gnu::noinline]] void drawTree(Renderer& renderer, Node* root)
{
    renderer.beginFrame(kFrame, Rect(Vec2(), kFrame), kFrame);
    root->visit(renderer, AffineTransform::identity(), false);
    renderer.endFrame();
}

std::unique_ptr<Renderer> nullRenderer() { return std::make_unique<NullRenderer>(); }

void BM_RawQuadsNull(benchmark::State& state)
{
    auto renderer = nullRenderer();
    Renderer* volatile target = renderer.get();
    auto quads = rawQuads();
    Texture2D* texture = atlasFrame()->getTexture();
    for (auto _ : state) {
        submitRaw(*target, texture, quads);
        benchmark::ClobberMemory();
    }
    state.counters["draw_calls"] = target->drawCallsLastFrame();
}
BENCHMARK(BM_RawQuadsNull)->Unit(benchmark::kMillisecond);

void BM_SpriteNodesNull(benchmark::State& state)
{
    auto renderer = nullRenderer();
    Renderer* volatile target = renderer.get();
    auto root = spriteTree();
    drawTree(*target, root.get());
    size_t allocations = 0, frames = 0;
    for (auto _ : state) {
        size_t before = g_allocations.load(std::memory_order_relaxed);
        drawTree(*target, root.get());
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    state.counters["draw_calls"] = target->drawCallsLastFrame();
    state.counters["allocs_per_sprite"] = static_cast<double>(allocations) / static_cast<double>(frames * kSprites);
}
BENCHMARK(BM_SpriteNodesNull)->Unit(benchmark::kMillisecond);

struct GLSetup {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GLRenderer> renderer;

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
            renderer = GLRenderer::create(reinterpret_cast<GLRenderer::ProcLoader>(SDL_GL_GetProcAddress));
    }
};

GLSetup& gl()
{
    static GLSetup setup;
    return setup;
}

// On a real renderer: one atlas, so one draw call however many sprites.
void BM_SpriteNodesGL(benchmark::State& state)
{
    GLSetup& setup = gl();
    if (!setup.renderer) {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    auto root = spriteTree();
    for (auto _ : state) {
        drawTree(*setup.renderer, root.get());
        benchmark::DoNotOptimize(setup.renderer->readPixels().getWidth());
    }
    state.counters["draw_calls"] = setup.renderer->drawCallsLastFrame();
}
BENCHMARK(BM_SpriteNodesGL)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv, {{"BM_SpriteNodesNull", "BM_RawQuadsNull", 3}});
}
