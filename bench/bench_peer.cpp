// The same frame of sprite-sized quads from one texture drawn by our OpenGL
// renderer and by SDL2's own SDL_Renderer (its OpenGL driver), both on the
// offscreen video driver, each waiting for its whole frame to be read back.
// The ratio is ours in the peer's: at most 1 means ours costs no more.
#include "Ratio.h"
#include "SpriteScene.h"

#include <SDL2/SDL.h>

#include <vector>

namespace {
using namespace engine;
using namespace bench;

// Each 32x32 picture is drawn at 24x24, so both renderers scale it down by the same amount.
constexpr int kSide = 24;
constexpr int kTextureSide = 32;

IntrusivePtr<Texture2D> ourTexture()
{
    Image image;
    // 32 * 32 * 4 = 4096 bytes, all 200. Alpha is 200 as well, so the quads are translucent and
    // have to be blended where they overlap.
    image.initWithRawData(std::vector<uint8_t>(kTextureSide * kTextureSide * 4, 200), kTextureSide, kTextureSide);
    auto texture = make_intrusive<Texture2D>();
    texture->initWithImage(std::move(image));
    return texture;
}

// SDL_Renderer on a window of its own, its texture the same 32x32 picture.
struct Peer {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    // Set last, and each failure before it returns early, so a null texture also stands for a
    // missing window or renderer. The benchmark checks this one field.
    SDL_Texture* texture = nullptr;

    Peer()
    {
        gl(); // SDL started, on the offscreen driver
        // Both hints must be set before SDL_CreateRenderer, which reads them. SDL2 turns batching
        // off by default when a driver is asked for by name, so it is turned on again here;
        // without it the peer would be slowed unfairly.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        window = SDL_CreateWindow("peer", 0, 0, static_cast<int>(kFrame.width), static_cast<int>(kFrame.height),
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window)
            return;
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (!renderer)
            return;
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, kTextureSide,
                                    kTextureSide);
        std::vector<uint8_t> pixels(kTextureSide * kTextureSide * 4, 200);
        // The last argument is the length of a row in bytes: 32 * 4 = 128.
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kTextureSide * 4);
        // Straight alpha blending, the kind submitQuads asks of our renderer.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
};

Peer& peer()
{
    static Peer p;
    return p;
}

void BM_PeerSdlRenderer(benchmark::State& state)
{
    Peer& p = peer();
    if (!p.texture) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<SDL_Rect> rects(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const Vec2 at = placeOf(i);
        // The places are whole numbers, so the casts lose nothing: i = 40 gives 1480 % 1340 = 140
        // and 2120 % 740 = 640, the same corner our quad gets.
        rects[static_cast<size_t>(i)] = {static_cast<int>(at.x), static_cast<int>(at.y), kSide, kSide};
    }
    // 1366 * 768 * 4 = 4,196,352 bytes, allocated once outside the timed loop.
    std::vector<uint8_t> frame(static_cast<size_t>(kFrame.width * kFrame.height * 4));
    for (auto _ : state) {
        SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
        SDL_RenderClear(p.renderer);
        for (const SDL_Rect& r : rects)
            SDL_RenderCopy(p.renderer, p.texture, nullptr, &r);
        // Reading the target forces the queued copies out and waits for them, so the iteration
        // ends with a finished frame though nothing is presented.
        SDL_RenderReadPixels(p.renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, frame.data(),
                             static_cast<int>(kFrame.width) * 4);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_OurGLRenderer(benchmark::State& state)
{
    GLSetup& setup = gl();
    if (!setup.renderer) {
        state.SkipWithError("no OpenGL 3.3 context (set SDL_VIDEODRIVER=offscreen)");
        return;
    }
    // Creating the peer's renderer makes its own context current, and the runs are shuffled by
    // default, so ours is made current again before any GL call.
    SDL_GL_MakeCurrent(setup.window, setup.context);
    auto texture = ourTexture();
    auto quads = squareQuads(static_cast<int>(state.range(0)), kSide);
    for (auto _ : state) {
        submitQuads(*setup.renderer, texture.get(), quads);
        // Waits for the drawing to finish, the counterpart of the peer's read-back.
        benchmark::DoNotOptimize(setup.renderer->readPixels().getWidth());
    }
    state.counters["draw_calls"] = setup.renderer->drawCallsLastFrame();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PeerSdlRenderer)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
// The arguments become part of the names, as in BM_OurGLRenderer/5000, which the ratios in main
// rely on. Both benchmarks need the same counts to be paired.
BENCHMARK(BM_OurGLRenderer)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The limit is tested on the unrounded ratio: 1.004 prints as 1.00 and is still marked OVER.
    // The mark does not change the exit code.
    return bench::runWithRatios(argc, argv,
                                {{"BM_OurGLRenderer/5000", "BM_PeerSdlRenderer/5000", 1.0},
                                 {"BM_OurGLRenderer/20000", "BM_PeerSdlRenderer/20000", 1.0}});
}
