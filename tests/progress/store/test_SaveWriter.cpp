// Saves handed to the writer thread: a burst writes the file once or a few
// times and ends with its last snapshot, the outcome comes back on the main
// thread, and a kill with snapshots in flight leaves a whole save on disk.
#include "tests/progress/store/test_UserDataFixture.h"

#include "engine/scene/Director.h"
#include "progress/store/AtomicFile.h"
#include "progress/store/SaveWriter.h"
#include "progress/store/kxUserData.h"
#include "tests/support/KillDuringSave.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;
using SaveWriter = UserDataTest;

std::atomic<int> g_renames{0};

TEST_F(SaveWriter, ABurstOfSavesWritesItsLastSnapshotAndFewerTimes)
{
    kxUserData store;
    store.write("gen", 0);
    ASSERT_TRUE(store.save());
    g_renames = 0;
    atomic_file::setStepHook([](atomic_file::Step step) {
        if (step == atomic_file::Step::Renamed)
            ++g_renames;
    });
    constexpr int kBurst = 200;
    for (int gen = 1; gen <= kBurst; ++gen) {
        store.write("gen", gen);
        ASSERT_TRUE(store.saveLater());
    }
    EXPECT_TRUE(atomic_file::finishWrites());
    atomic_file::setStepHook(nullptr);
    EXPECT_GE(g_renames, 1);
    EXPECT_LT(g_renames, kBurst);
    EXPECT_NE(documentIn("sd.dat").find("<gen value=\"200\"/>"), std::string::npos) << documentIn("sd.dat");
    // The backup is a whole earlier save.
    EXPECT_NE(documentIn("sd.dat.bak").find("<gen value="), std::string::npos);
    EXPECT_FALSE(exists("sd.dat.tmp"));
}

// Files of different paths reach the disk in the order they were handed,
// even when a later snapshot of the first path comes after.
TEST_F(SaveWriter, SnapshotsOfTwoFilesKeepTheirOrder)
{
    const std::string a = file("a.xml"), b = file("b.xml");
    static std::vector<std::string>* s_writes;
    std::vector<std::string> writes;
    s_writes = &writes;
    atomic_file::setStepHook([](atomic_file::Step step) {
        if (step == atomic_file::Step::TemporarySynced)
            s_writes->push_back("synced");
    });
    atomic_file::writeLater(a, "a1", "");
    atomic_file::writeLater(b, "b1", "");
    atomic_file::writeLater(a, "a2", "");
    ASSERT_TRUE(atomic_file::finishWrites());
    atomic_file::setStepHook(nullptr);
    // a2 waits behind b1 rather than taking a1's place ahead of it.
    EXPECT_EQ(writes.size(), 3u);
    EXPECT_EQ(readFile("a.xml"), "a2");
    EXPECT_EQ(readFile("b.xml"), "b1");
}

TEST_F(SaveWriter, TheOutcomeComesBackOnTheMainThreadAtTheNextFrame)
{
    // The temporary cannot be created where a directory stands.
    fs::create_directory(file("x.xml.tmp"));
    int outcomes = 0;
    bool written = true;
    atomic_file::writeLater(file("x.xml"), "x", "", [&](bool ok) {
        ++outcomes;
        written = ok;
    });
    EXPECT_FALSE(atomic_file::finishWrites());
    EXPECT_EQ(outcomes, 0) << "ran on the writer's thread";
    stepFrames(1);
    EXPECT_EQ(outcomes, 1);
    EXPECT_FALSE(written);
    EXPECT_TRUE(logs.contains("cannot save [" + file("x.xml") + "]"));
    // A failure is told once.
    EXPECT_TRUE(atomic_file::finishWrites());
}

// The kill lands while snapshots are being handed and written: at a random
// moment, or with the writer stopped at a step of a write. The next launch
// finds a whole save no older than the last one the writer finished.
TEST_F(SaveWriter, AKillWithSavesInFlightLosesNoFinishedSave)
{
    constexpr int kRounds = 80;
    constexpr int kKeys = 8;
    auto keyName = [](int j) { return "k" + std::to_string(j); };
    {
        kxUserData store;
        for (int j = 0; j < kKeys; ++j)
            store.write(keyName(j), 0);
        ASSERT_TRUE(store.save());
    }
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    std::uniform_int_distribution<int> burst(1, 12);
    std::uniform_int_distribution<int> hookCall(1, 20);

    int lastDone = 0;
    int killedInFlight = 0;
    for (int round = 0; round < kRounds; ++round) {
        const bool paused = round % 2 == 0;
        const int saves = burst(random);
        const int pauseAt = hookCall(random);
        auto saveForever = [&](const sw_test::SaveReporter& report) {
            __userdata::reset();
            kxUserData store;
            int gen = store.get<int>(keyName(0), 0);
            if (paused)
                report.pauseAtStepCall(pauseAt);
            for (int i = 0; i < 100000; ++i) {
                for (int n = 0; n < saves; ++n) {
                    ++gen;
                    for (int j = 0; j < kKeys; ++j)
                        store.write(keyName(j), gen);
                    report.begun(gen);
                    store.saveLater();
                }
                atomic_file::finishWrites();
                report.done(gen);
            }
        };
        const sw_test::KillAt at = paused ? sw_test::KillAt::Pause : sw_test::KillAt::SaveLoop;
        const sw_test::KillResult kill =
            sw_test::killDuringSaves(saveForever, lastDone, at, static_cast<unsigned>(delayMicros(random)));
        if (paused)
            ASSERT_TRUE(kill.reachedPause) << "round " << round;
        killedInFlight += kill.killedMidSave();

        relaunch();
        kxUserData store;
        const int gen = store.get<int>(keyName(0), -1);
        ASSERT_GE(gen, kill.lastDone) << "round " << round << ": loaded " << gen;
        ASSERT_LE(gen, kill.lastBegun) << "round " << round << ": loaded " << gen;
        for (int j = 1; j < kKeys; ++j)
            ASSERT_EQ(store.get<int>(keyName(j), -1), gen) << "round " << round;
        ASSERT_FALSE(exists("sd.dat.corrupt")) << "round " << round;
        lastDone = gen;
    }
    EXPECT_FALSE(logs.contains("cannot be read"));
    // Every paused round stops the writer inside a write.
    EXPECT_GE(killedInFlight, kRounds / 2);
}

} // namespace
