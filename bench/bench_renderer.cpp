// Frame cost of many sprite-sized quads from one texture on the OpenGL
// renderer (offscreen, Mesa's software rasteriser here), next to the same
// submissions to the null renderer as the baseline. Each quad is submitted on
// its own, the way sprites do; the draw-call count shows the batching.
#include "engine/backend/GLRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/resources/Texture2D.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {
using namespace engine;

constexpr Size kFrame(1366, 768);

std::vector<Quad> makeQuads(int count)
{
    std::vector<Quad> quads(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        float x = static_cast<float>((i * 37) % 1340), y = static_cast<float>((i * 53) % 740);
        Color4B c(255, 255, 255, 255);
        quads[static_cast<size_t>(i)] = {{Vec2(x, y), c, 0, 1}, {Vec2(x + 24, y), c, 1, 1},
                                         {Vec2(x, y + 24), c, 0, 0}, {Vec2(x + 24, y + 24), c, 1, 0}};
    }
    return quads;
}

IntrusivePtr<Texture2D> makeTexture()
{
    Image image;
    image.initWithRawData(std::vector<uint8_t>(32 * 32 * 4, 200), 32, 32);
    auto texture = make_intrusive<Texture2D>();
    texture->initWithImage(std::move(image));
    return texture;
}

[[gnu::noinline]] void submitFrame(Renderer& renderer, Texture2D* texture, const std::vector<Quad>& quads)
{
    DrawState state;
    state.texture = texture;
    state.blend = BlendFunc::alphaNonPremultiplied();
    renderer.beginFrame(kFrame, Rect(Vec2(), kFrame), kFrame);
    for (const Quad& q : quads)
        renderer.drawQuads(state, &q, 1);
    renderer.endFrame();
}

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

void BM_NullRenderer(benchmark::State& state)
{
    NullRenderer null;
    // Through a volatile pointer: the calls stay virtual, as they are for real nodes.
    Renderer* volatile target = &null;
    Renderer& renderer = *target;
    auto texture = makeTexture();
    auto quads = makeQuads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        submitFrame(renderer, texture.get(), quads);
        benchmark::ClobberMemory();
    }
    state.counters["draw_calls"] = renderer.drawCallsLastFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GLRenderer(benchmark::State& state)
{
    GLSetup& setup = gl();
    if (!setup.renderer) {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    auto texture = makeTexture();
    auto quads = makeQuads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        submitFrame(*setup.renderer, texture.get(), quads);
        // Wait for the GPU so the time is the whole frame, not just the submission.
        benchmark::DoNotOptimize(setup.renderer->readPixels().getWidth());
    }
    state.counters["draw_calls"] = setup.renderer->drawCallsLastFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_NullRenderer)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLRenderer)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
