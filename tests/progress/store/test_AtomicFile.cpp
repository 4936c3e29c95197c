/*
 * Tests the file layer under the saves: reading with a status, replacing a file through a
 * temporary one with an optional backup, and moving a damaged file aside. Each case works on real
 * files in the test's writable folder and checks both the result and the names left there. Backups
 * and copies set aside are tested with hard links on and off, since both ways must end in the same
 * files. The last test records the steps of a save through a hook and checks their order.
 */
#include "progress/store/AtomicFile.h"

#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using atomic_file::ReadStatus;

// The helpers are public because the case table's functions call them from outside the class,
// through a reference to the running test.
class AtomicFile : public sw_test::HeadlessTest {
public:
    void TearDown() override
    {
        // Both settings belong to the process and not to the fixture, so they are put back even
        // when a test stops early.
        atomic_file::setHardLinksForTesting(true);
        atomic_file::setStepHook(nullptr);
        HeadlessTest::TearDown();
    }
    [[nodiscard]] std::string path(const std::string& name) const { return writableDir() + name; }
    void put(const std::string& name, std::string_view bytes) const
    {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    [[nodiscard]] std::string get(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Sorted, because the order in which a directory is listed is not specified.
    [[nodiscard]] std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(writableDir()))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct ReadCase {
    const char* name;
    // Lays out the case and returns the path to read.
    std::function<std::string(const AtomicFile&)> make;
    ReadStatus status;
    std::string bytes;
    const char* reason;
};

TEST_F(AtomicFile, ReadTellsMissingFromUnreadable)
{
    const ReadCase cases[] = {
        {"missing", [](const AtomicFile& t) { return t.path("f"); }, ReadStatus::Missing, "", ""},
        {"below a plain file",
            [](const AtomicFile& t) {
                t.put("f", "x");
                // A path that goes through a plain file cannot exist, so it counts as missing and
                // not as an error.
                return t.path("f") + "/g";
            },
            ReadStatus::Missing, "", ""},
        {"empty",
            [](const AtomicFile& t) {
                t.put("f", "");
                return t.path("f");
            },
            ReadStatus::Ok, "", ""},
        {"bytes with a zero",
            [](const AtomicFile& t) {
                // The length is given because a string built from the literal alone would end at
                // the zero byte.
                t.put("f", std::string("a\0b", 3));
                return t.path("f");
            },
            ReadStatus::Ok, std::string("a\0b", 3), ""},
        {"directory",
            [](const AtomicFile& t) {
                fs::create_directory(t.path("f"));
                return t.path("f");
            },
            ReadStatus::Error, "", "is a directory"},
        // Opened without blocking: a reader waiting for a writer would hang the launch.
        {"fifo",
            [](const AtomicFile& t) {
                // EXPECT rather than ASSERT: a fatal check returns without a value, which a
                // function returning a string cannot do.
                EXPECT_EQ(::mkfifo(t.path("f").c_str(), 0644), 0);
                return t.path("f");
            },
            ReadStatus::Error, "", "is not a regular file"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the name "f" for files, a directory and a fifo, so the folder is emptied
        // before each one.
        fs::remove_all(writableDir());
        fs::create_directories(writableDir());
        const atomic_file::ReadResult r = atomic_file::read(c.make(*this));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.bytes, c.bytes);
        EXPECT_EQ(r.reason, c.reason);
    }
}

TEST_F(AtomicFile, ReadReportsAPermissionFault)
{
    // Permission bits do not stop root, so the read would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    put("f", "x");
    ASSERT_EQ(::chmod(path("f").c_str(), 0), 0);
    const atomic_file::ReadResult r = atomic_file::read(path("f"));
    EXPECT_EQ(r.status, ReadStatus::Error);
    EXPECT_EQ(r.reason, std::strerror(EACCES));
}

TEST_F(AtomicFile, WriteReplacesAndKeepsThePreviousFile)
{
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links");
        fs::remove_all(writableDir());
        fs::create_directories(writableDir());
        atomic_file::setHardLinksForTesting(links);

        ASSERT_TRUE(atomic_file::write(path("f"), "one", path("f.bak")));
        EXPECT_EQ(get("f"), "one");
        // No previous file, so no backup.
        EXPECT_EQ(names(), (std::vector<std::string>{"f"}));

        ASSERT_TRUE(atomic_file::write(path("f"), "two", path("f.bak")));
        ASSERT_TRUE(atomic_file::write(path("f"), "three", path("f.bak")));
        EXPECT_EQ(get("f"), "three");
        // The backup is one step behind: after "one", "two" and "three" it holds "two", and "one"
        // is gone.
        EXPECT_EQ(get("f.bak"), "two");
        EXPECT_EQ(names(), (std::vector<std::string>{"f", "f.bak"}));

        // An empty backup path means no backup is made; the one already there stays untouched.
        ASSERT_TRUE(atomic_file::write(path("f"), "four", ""));
        EXPECT_EQ(get("f.bak"), "two");
    }
}

TEST_F(AtomicFile, AFailedWriteLeavesThePathAsItWas)
{
    ASSERT_TRUE(atomic_file::write(path("f"), "old", path("f.bak")));
    // A directory under the temporary's name makes the write fail at its first step, before the
    // old file or a backup is touched.
    fs::create_directory(path("f.tmp"));
    EXPECT_FALSE(atomic_file::write(path("f"), "new", path("f.bak")));
    EXPECT_TRUE(logs.contains("cannot save [" + path("f") + "]: cannot create [" + path("f.tmp") + "]"));
    EXPECT_EQ(get("f"), "old");
    EXPECT_FALSE(fs::exists(path("f.bak")));
}

TEST_F(AtomicFile, KeepAsideNeverReplacesAnEarlierCopy)
{
    for (bool links : {true, false}) {
        SCOPED_TRACE(links ? "hard links" : "no hard links");
        fs::remove_all(writableDir());
        fs::create_directories(writableDir());
        atomic_file::setHardLinksForTesting(links);
        put("f", "first");
        EXPECT_EQ(atomic_file::keepAside(path("f")), path("f.corrupt"));
        put("f", "second");
        EXPECT_EQ(atomic_file::keepAside(path("f")), path("f.corrupt.1"));
        // A gap left by a copy the player deleted is filled first.
        put("f.corrupt.2", "kept by hand");
        // With the first copy gone, "third" takes the free plain name. Numbers 1 and 2 are in use
        // after that, so "fourth" gets 3.
        fs::remove(path("f.corrupt"));
        put("f", "third");
        EXPECT_EQ(atomic_file::keepAside(path("f")), path("f.corrupt"));
        put("f", "fourth");
        EXPECT_EQ(atomic_file::keepAside(path("f")), path("f.corrupt.3"));
        // The file is moved, not copied, so its own name is free for a new save.
        EXPECT_FALSE(fs::exists(path("f")));
        EXPECT_EQ(get("f.corrupt"), "third");
        EXPECT_EQ(get("f.corrupt.1"), "second");
        EXPECT_EQ(get("f.corrupt.2"), "kept by hand");
        EXPECT_EQ(get("f.corrupt.3"), "fourth");
    }
}

TEST_F(AtomicFile, KeepAsideOfAMissingFileFailsWithALine)
{
    // An empty string is the sign of failure, as a success returns the new path.
    EXPECT_EQ(atomic_file::keepAside(path("f")), "");
    EXPECT_TRUE(logs.contains("cannot keep [" + path("f") + "] aside"));
}

// The step hook's lambda captures nothing, so it reaches the running case's list through this
// pointer, which is null outside a recording.
std::vector<atomic_file::Step>* g_steps = nullptr;

// A killed process keeps what the system has cached, so only the syncs tell
// whether a save would survive a power cut: the temporary's must come before
// it takes the file's place, the directory's after.
TEST_F(AtomicFile, TheSaveAndTheModelFileAreSyncedAroundTheRename)
{
    using atomic_file::Step;
    struct Case {
        const char* file;
        std::function<void()> prepare;
        std::function<bool()> save;
    };
    const Case cases[] = {
        {"save file", [] { __userdata::reset(), UserData::shared().write("key", 1); },
            [] { return UserData::shared().save(); }},
        {"model file", [] { DataStorage::shared().load(), ModelStorage::shared().load(); },
            [] { return ModelStorage::shared().save(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.prepare();
        // The file is there already, as on every save after the first.
        ASSERT_TRUE(c.save());
        // Recording starts after the first save, so the list holds the steps of the second one
        // alone.
        std::vector<Step> steps;
        g_steps = &steps;
        atomic_file::setStepHook([](Step step) {
            // Other steps are left out, so the comparison depends only on the order of syncs and
            // rename.
            if (step == Step::Synced || step == Step::Renamed)
                g_steps->push_back(step);
        });
        ASSERT_TRUE(c.save());
        // The hook goes before the list it writes to. Should the save above fail and end the test,
        // TearDown removes the hook.
        atomic_file::setStepHook(nullptr);
        g_steps = nullptr;
        EXPECT_EQ(steps, (std::vector<Step>{Step::Synced, Step::Renamed, Step::Synced}));
    }
    // Drops the test key and reloads the unit data, so later tests do not see what the cases left
    // in the shared storages.
    __userdata::reset();
    DataStorage::shared().load();
}

} // namespace
