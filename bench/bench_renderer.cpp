// Frame cost of many sprite-sized quads from one texture on the OpenGL
// renderer (offscreen, Mesa's software rasteriser here), next to the same
// submissions to the null renderer as the baseline. Each quad is submitted on
// its own, the way sprites do; the draw-call count shows the batching.
#include "SpriteScene.h"

#include "engine/render/NullRenderer.h"
#include "engine/resources/Texture2D.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {
using namespace engine;
using namespace bench;

IntrusivePtr<Texture2D> makeTexture()
{
    Image image;
    image.initWithRawData(std::vector<uint8_t>(32 * 32 * 4, 200), 32, 32);
    auto texture = make_intrusive<Texture2D>();
    texture->initWithImage(std::move(image));
    return texture;
}

void BM_NullRenderer(benchmark::State& state)
{
    NullRenderer null;
    // Through a volatile pointer: the calls stay virtual, as they are for real nodes.
    Renderer* volatile target = &null;
    Renderer& renderer = *target;
    auto texture = makeTexture();
    auto quads = squareQuads(static_cast<int>(state.range(0)), 24);
    for (auto _ : state) {
        submitQuads(renderer, texture.get(), quads);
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
    auto quads = squareQuads(static_cast<int>(state.range(0)), 24);
    for (auto _ : state) {
        submitQuads(*setup.renderer, texture.get(), quads);
        // Wait for the GPU so the time is the whole frame, not just the submission.
        benchmark::DoNotOptimize(setup.renderer->readPixels().getWidth());
    }
    state.counters["draw_calls"] = setup.renderer->drawCallsLastFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_NullRenderer)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GLRenderer)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
