// A kill while "model.xml" is being saved must never cost a learned upgrade
// that an earlier save completed.
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/store/AtomicFile.h"
#include "progress/store/SaveWriter.h"

#include "tests/support/Headless.h"
#include "tests/support/KillDuringSave.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int countLearned(const tz::Model& model)
{
    int learned = 0;
    for (const auto& [name, unit] : model.units)
        for (const auto& [upgrade, entry] : unit->upgrades)
            learned += entry && entry->is_learn;
    return learned;
}

class ModelCrash : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        DataStorage::shared().load();
        ModelStorage::shared().load();
    }

    // The next launch: what the files on disk give.
    static int learnedAfterRelaunch()
    {
        ModelStorage& model = ModelStorage::shared();
        model.load();
        return countLearned(model);
    }

    [[nodiscard]] bool exists(const std::string& name) const { return fs::exists(writableDir() + name); }

    // In a child: learns one more upgrade and saves, over and over.
    static void learnAndSaveForever(const sw_test::SaveReporter& report)
    {
        ModelStorage& model = ModelStorage::shared();
        model.load();
        int learned = countLearned(model);
        for (int i = 0; i < 100000; ++i) {
            ++learned;
            model.learn("scorp", "learned" + std::to_string(learned));
            report.begun(learned);
            model.save();
            report.done(learned);
        }
    }
};

TEST_F(ModelCrash, AKillAtAnyMomentLosesNoCompletedSave)
{
    constexpr int kRounds = 150;
    std::random_device device;
    const unsigned seed = device();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 4000);

    int lastDone = 0;
    int killedMidSave = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Every other round the kill lands in the save loop rather than in the start-up.
        const sw_test::KillAt at = round % 2 == 1 ? sw_test::KillAt::SaveLoop : sw_test::KillAt::Startup;
        const sw_test::KillResult kill = sw_test::killDuringSaves(
            learnAndSaveForever, lastDone, at, static_cast<unsigned>(delayMicros(random)));
        killedMidSave += kill.killedMidSave();
        const int lastBegun = kill.lastBegun;
        lastDone = kill.lastDone;

        const int learned = learnedAfterRelaunch();
        ASSERT_GE(learned, lastDone) << "round " << round;
        ASSERT_LE(learned, lastBegun) << "round " << round;
        ASSERT_FALSE(exists("model.xml.corrupt")) << "round " << round;
        lastDone = learned;
    }
    EXPECT_FALSE(logs.contains("is not a model"));
    std::printf("kills during a model save: %d of %d\n", killedMidSave, kRounds);
    // Most of the loop's time is spent saving; far fewer would mean the kills missed.
    EXPECT_GE(killedMidSave, kRounds / 5);
}

// The same, with the kill placed at each step of the write, with and without hard links.
TEST_F(ModelCrash, AKillAtEachStepOfTheWriteLosesNoCompletedSave)
{
    using atomic_file::Step;
    struct Case {
        Step step;
        bool hardLinks;
    };
    const Case cases[] = {
        {Step::PartlyWritten, true}, {Step::TemporarySynced, true}, {Step::BackupKept, true}, {Step::Renamed, true},
        {Step::PartlyWritten, false}, {Step::TemporarySynced, false}, {Step::BackupKept, false},
        {Step::Renamed, false},
    };
    static Step s_killAt;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + (c.hardLinks ? " with links" : " without links"));
        const int before = learnedAfterRelaunch();
        s_killAt = c.step;
        // A write still in flight here would land over the child's while we wait.
        atomic_file::finishWrites();
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            atomic_file::setHardLinksForTesting(c.hardLinks);
            atomic_file::setStepHook([](Step step) {
                if (step == s_killAt)
                    ::raise(SIGKILL);
            });
            ModelStorage& model = ModelStorage::shared();
            model.learn("mortar", "step" + std::to_string(before));
            model.save();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the kill never came";
        const int after = learnedAfterRelaunch();
        EXPECT_GE(after, before);
        EXPECT_LE(after, before + 1);
        // The run goes on saving normally after the crash.
        ModelStorage::shared().learn("mortar", "after" + std::to_string(after));
        ASSERT_TRUE(ModelStorage::shared().save());
        EXPECT_FALSE(exists("model.xml.corrupt"));
    }
}

} // namespace
