// 20,000 sprites from one atlas drawn through real Sprite nodes, against the
// same number of quads handed to the renderer directly. Both on the null
// renderer, so the figure is the nodes' own cost; the GL runs show batching.
#include "Ratio.h"
#include "SpriteScene.h"

#include "engine/render/NullRenderer.h"

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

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
using namespace bench;

constexpr int kSprites = 20000;

std::unique_ptr<Renderer> nullRenderer() { return std::make_unique<NullRenderer>(); }

void BM_RawQuadsNull(benchmark::State& state)
{
    auto renderer = nullRenderer();
    Renderer* volatile target = renderer.get();
    auto quads = spriteQuads(kSprites);
    Texture2D* texture = atlasFrame()->getTexture();
    for (auto _ : state) {
        submitQuads(*target, texture, quads);
        benchmark::ClobberMemory();
    }
    state.counters["draw_calls"] = target->drawCallsLastFrame();
}
BENCHMARK(BM_RawQuadsNull)->Unit(benchmark::kMillisecond);

void BM_SpriteNodesNull(benchmark::State& state)
{
    auto renderer = nullRenderer();
    Renderer* volatile target = renderer.get();
    auto root = spriteTree(kSprites);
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

// On a real renderer: one atlas, so one draw call however many sprites.
void BM_SpriteNodesGL(benchmark::State& state)
{
    GLSetup& setup = gl();
    if (!setup.renderer) {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    auto root = spriteTree(kSprites);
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
