// Saving the user data: the whole save (compact text, mask, temporary file,
// fsync, backup link, rename, directory fsync) against pugixml serialising
// the same document to memory, the baseline. Read the ratio of the real times.
#include "Ratio.h"

#include "progress/store/ProtectedFiles.h"
#include "progress/store/SaveWriter.h"
#include "progress/store/UserDataFile.h"
#include "progress/store/kxUserData.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kKeys = 2000;

// A store of 2,000 keys in a private writable directory, made once.
kxUserData& store()
{
    static std::unique_ptr<kxUserData> instance = [] {
        engine::setLogEcho(false);
        std::string dir = (std::filesystem::temp_directory_path() / "sw_bench_userdata_XXXXXX").string();
        if (!::mkdtemp(dir.data()))
            std::abort();
        engine::FileUtils::shared().setWritablePath(dir);
        static std::string made_dir = dir;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made_dir, ec);
        });
        __userdata::reset();
        auto made = std::make_unique<kxUserData>();
        // The mix of the real save: counters, flags, names and timers.
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "level_" + std::to_string(i) + "mode_" + std::to_string(i % 2) + "scores_";
            switch (i % 4) {
            case 0: made->write(key, i); break;
            case 1: made->write(key, i % 3 == 0); break;
            case 2: made->write(key, static_cast<float>(i) * 0.37f); break;
            default: made->write(key, "name with <markup> & text " + std::to_string(i)); break;
            }
        }
        return made;
    }();
    return *instance;
}

void BM_PugixmlSerialise(benchmark::State& state)
{
    store();
    const std::shared_ptr<pugi::xml_document> doc = __userdata::openDoc();
    size_t bytes = 0;
    for (auto _ : state) {
        std::string text = __userdata::serialize(*doc);
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PugixmlSerialise)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The part of a save that stays in memory: text and mask.
void BM_SerialiseAndMask(benchmark::State& state)
{
    store();
    const std::shared_ptr<pugi::xml_document> doc = __userdata::openDoc();
    for (auto _ : state) {
        CryptoData masked = encode(CryptoData(__userdata::serialize(*doc)));
        benchmark::DoNotOptimize(masked);
    }
}
BENCHMARK(BM_SerialiseAndMask)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UserDataSave(benchmark::State& state)
{
    kxUserData& data = store();
    for (auto _ : state) {
        if (!data.save())
            state.SkipWithError("save failed");
    }
}
// Real time: most of a save is waiting for the disk, which CPU time does not see.
BENCHMARK(BM_UserDataSave)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a battle's tap pays for its save: the snapshot handed to the writer.
// The write itself is waited for outside the timing, so each tap finds the
// writer idle, as taps a frame or more apart do.
void BM_UserDataSaveLater(benchmark::State& state)
{
    kxUserData& data = store();
    for (auto _ : state) {
        if (!data.saveLater())
            state.SkipWithError("save failed");
        state.PauseTiming();
        atomic_file::finishWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UserDataSaveLater)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv,
                                {{"BM_UserDataSave/real_time", "BM_PugixmlSerialise/real_time", 0},
                                 {"BM_UserDataSaveLater/real_time", "BM_UserDataSave/real_time", 0}});
}
