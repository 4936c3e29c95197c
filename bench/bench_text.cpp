// The garage, the shipped screen with the most labels, loaded and shown for a
// frame headless, with the fonts' width memory and without it. Its pictures
// are in the caches after the first load, so what is left is mostly text.
#include "Ratio.h"

#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/FontTrueType.h"
#include "engine/scene/Director.h"
#include "framework/SmartScene.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/screen/GarageButton.h"
#include "progress/screen/UpgradeLayer.h"

#include <cstdlib>
#include <string>

namespace {

void boot()
{
    // The initialiser of a local static runs once per process, so whichever benchmark comes first
    // pays for the setup and later calls return at once. Both callers do this ahead of their timed
    // loop, so it never counts in the results.
    static const bool booted = [] {
        engine::setLogEcho(getenv("SW_BENCH_LOG") != nullptr);
        engine::Director& director = engine::Director::shared();
        director.setRenderer(nullptr);
        director.setView(engine::make_intrusive<engine::View>(engine::Size(1366, 768)).get());
        director.getView()->setDesignResolutionSize(1366, 768);
        auto& files = engine::FileUtils::shared();
        files.setResourceRoot(SW_CONTENT_DIR);
        files.setSearchPaths({""});
        // The writable path moves to a scratch directory before the storages load below, so the
        // run does not work on a player's own save.
        std::string dir = "/tmp/stonewatch_bench_text/";
        files.createDirectory(dir);
        files.setWritablePath(dir);
        DataStorage::shared().load();
        ModelStorage::shared().load();
        ScoreCounter::shared().clear();
        kxObjectFactory::shared().book<UpgradeLayer>("upgradelayer");
        kxObjectFactory::shared().book<GarageButton>("garage_button");
        return true;
    }();
    (void)booted;
}

// One iteration is a whole visit: load the layer, wrap it in a scene, run one frame of 1/60 s and
// tear it all down, so the teardown is part of the time reported.
void loadGarage(benchmark::State& state, bool remember)
{
    boot();
    // The switch is static and shared by all fonts, so it is set before the loop and put back to
    // true after it. A failed load leaves the loop by break and still reaches that reset.
    engine::TrueTypeFont::setWidthCacheEnabled(remember);
    engine::Director& director = engine::Director::shared();
    for (auto _ : state) {
        auto layer = xmlLoader::load_node<UpgradeLayer>(UpgradeLayer::kFile);
        if (!layer) {
            state.SkipWithError("the garage did not load");
            break;
        }
        auto scene = SmartScene::create(layer.get());
        director.runWithScene(scene.get());
        director.step(1.f / 60.f);
        // The scene is dropped and the pool drained in each iteration, otherwise autoreleased
        // objects of earlier rounds would pile up and the next load would not start from the same
        // state.
        director.reset();
        engine::AutoreleasePool::shared().drain();
    }
    engine::TrueTypeFont::setWidthCacheEnabled(true);
}

// The player leafing through the garage: every slot picked in turn, each
// filling the description, price and figures labels.
void browseGarage(benchmark::State& state, bool remember)
{
    boot();
    engine::TrueTypeFont::setWidthCacheEnabled(remember);
    engine::Director& director = engine::Director::shared();
    // Loading and the first frame happen once, ahead of the loop, so only the label updates of the
    // selections are timed.
    auto layer = xmlLoader::load_node<UpgradeLayer>(UpgradeLayer::kFile);
    if (!layer) {
        state.SkipWithError("the garage did not load");
        return;
    }
    auto scene = SmartScene::create(layer.get());
    director.runWithScene(scene.get());
    director.step(1.f / 60.f);
    for (auto _ : state) {
        // One iteration covers all kSlots selections, so the reported time is for a full round and
        // not for one slot.
        for (int slot = 0; slot < UpgradeLayer::kSlots; ++slot)
            layer->selectUpgrade(slot, dynamic_cast<kxMenuItem*>(layer->getChildByPath("upgrades/" + std::to_string(slot))));
    }
    director.reset();
    engine::AutoreleasePool::shared().drain();
    engine::TrueTypeFont::setWidthCacheEnabled(true);
}

void BM_GarageLoadMeasuringEveryWidth(benchmark::State& state) { loadGarage(state, false); }
void BM_GarageLoad(benchmark::State& state) { loadGarage(state, true); }
void BM_GarageBrowseMeasuringEveryWidth(benchmark::State& state) { browseGarage(state, false); }
void BM_GarageBrowse(benchmark::State& state) { browseGarage(state, true); }

BENCHMARK(BM_GarageLoadMeasuringEveryWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarageLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarageBrowseMeasuringEveryWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GarageBrowse)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names must be spelled as the functions registered above. Each entry puts the run with
    // remembered widths first and its measuring twin second.
    return bench::runWithRatios(argc, argv, {{"BM_GarageLoad", "BM_GarageLoadMeasuringEveryWidth", 1.0 / 3},
                                           {"BM_GarageBrowse", "BM_GarageBrowseMeasuringEveryWidth", 1.0 / 3}});
}
