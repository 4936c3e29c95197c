/*
 * Exercises kxUserData's saving and loading on real files: replacement with a backup, failed
 * saves, damaged or unreadable files, migration from the earlier format, and kills in the middle
 * of a save. A test lays down bytes with writeFile or saveTwoGenerations, opens a store, and then
 * checks the values, the files left behind and the log. The store keeps module state between
 * kxUserData objects, so a test that changes files after the first use must call relaunch before
 * the next store can see them. DamagedSave and Migration each run one test body over a table of
 * file layouts.
 */
#include "tests/progress/store/test_UserDataFixture.h"

#include "progress/store/AtomicFile.h"
#include "progress/store/kxUserData.h"
#include "tests/support/KillDuringSave.h"

#include "engine/resources/FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using SaveFile = UserDataTest;

std::string masked(std::string_view xml) { return encode(CryptoData(xml)).toString(); }

// The earlier format's chunk writer (mode 1), for legacy fixtures.
std::string legacyChunk(std::string_view plain)
{
    // A chunk is a 4-byte length and a block; the block is a mode byte, the 4-byte plain size and
    // the scrambled text. For "ab" the block has 1 + 4 + 2 = 7 bytes, so the chunk begins with 7
    // and is 11 bytes long.
    std::string block;
    block.push_back(1);
    // Least significant byte first: 0x0102 is written as 02 01 00 00.
    auto le32 = [](std::string& out, uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>(v >> shift));
    };
    le32(block, static_cast<uint32_t>(plain.size()));
    // Mode 1 stores 2c + 1 cut to 8 bits, so 'A' (0x41) becomes 0x83. The top bit of c is lost,
    // which limits these fixtures to 7-bit text.
    for (char c : plain)
        block.push_back(static_cast<char>(2 * static_cast<uint8_t>(c) + 1));
    std::string chunk;
    le32(chunk, static_cast<uint32_t>(block.size()));
    return chunk + block;
}

// Saves "gen" = 1, then "gen" = 2, so "sd.dat" holds 2 and its backup 1.
void saveTwoGenerations()
{
    // A failed ASSERT_TRUE returns from this helper only; the calling test is marked as failed but
    // runs on.
    kxUserData store;
    store.write("gen", 1);
    ASSERT_TRUE(store.save());
    store.write("gen", 2);
    ASSERT_TRUE(store.save());
}

TEST_F(SaveFile, ASaveReplacesTheFileAndKeepsThePreviousAsBackup)
{
    saveTwoGenerations();
    EXPECT_NE(documentIn("sd.dat").find("<gen value=\"2\"/>"), std::string::npos) << documentIn("sd.dat");
    EXPECT_NE(documentIn("sd.dat.bak").find("<gen value=\"1\"/>"), std::string::npos) << documentIn("sd.dat.bak");
    EXPECT_FALSE(exists("sd.dat.tmp"));
    // documentIn accepts masked and plain files alike, so the encoding needs its own check on the
    // raw bytes.
    EXPECT_TRUE(isEncodedData(CryptoData(std::string_view(readFile("sd.dat")))));
    // Compact: no declaration, no line breaks.
    EXPECT_EQ(decode(CryptoData(std::string_view(readFile("sd.dat")))).toString().rfind("<root>", 0), 0u);
}

TEST_F(SaveFile, AFailedSaveLeavesThePreviousFileIntact)
{
    saveTwoGenerations();
    const std::string before = readFile("sd.dat");
    // The temporary file cannot be created where a directory stands.
    fs::create_directory(file("sd.dat.tmp"));
    kxUserData store;
    store.write("gen", 3);
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(logs.contains("cannot save [" + file("sd.dat") + "]"));
    EXPECT_EQ(readFile("sd.dat"), before);
    // The data stays in memory and the next save goes through.
    EXPECT_EQ(store.get<int>("gen", 0), 3);
    // No write comes between the failed save and the next one, so generation 3 reaches the disk
    // only if the failure left it pending.
    fs::remove(file("sd.dat.tmp"));
    EXPECT_TRUE(store.save());
    // Without the reset the next store could answer 3 from memory, which would prove nothing about
    // the file.
    relaunch();
    kxUserData next;
    EXPECT_EQ(next.get<int>("gen", 0), 3);
}

TEST_F(SaveFile, AnUnwritableDirectoryKeepsTheDataInMemory)
{
    // A directory below a plain file can never be made, even by root.
    writeFile("blocker", "x");
    // The path changes before relaunch, so the store that starts next works with the new directory
    // from its first read.
    engine::FileUtils::shared().setWritablePath(file("blocker") + "/data");
    relaunch();
    kxUserData store;
    store.write("gold", 7);
    EXPECT_FALSE(store.save());
    EXPECT_TRUE(logs.contains("cannot save user data"));
    EXPECT_EQ(store.get<int>("gold", 0), 7);
    // Repeating the save must fail again rather than report success because nothing has changed
    // since.
    EXPECT_FALSE(store.save());
}

TEST_F(SaveFile, AMissingDirectoryIsMadeByTheFirstSave)
{
    // None of the three levels exists, so the parents have to be made as well.
    engine::FileUtils::shared().setWritablePath(file("not/yet/there"));
    relaunch();
    kxUserData store;
    store.write("gold", 7);
    ASSERT_TRUE(store.save());
    EXPECT_NE(documentIn("not/yet/there/sd.dat").find("<gold value=\"7\"/>"), std::string::npos);
}

// Declared ahead because Damage names it in a function type, while DamagedSave in turn takes
// Damage as its parameter type.
class DamagedSave;

// What a launch finds at "sd.dat" after two saves (the backup holds "gen" = 1).
struct Damage {
    // Becomes the suffix of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    // Puts the damaged file in place; gets the healthy bytes of the last save.
    std::function<void(const DamagedSave&, const std::string& saved)> apply;
    // Selects the expected outcome: after Missing and Corrupt later saves go through, after
    // Unreadable they fail for the whole run.
    enum Kind { Missing, Corrupt, Unreadable } kind;
    std::string reason = ""; // the system's, for Unreadable
    // Permission bits do not stop root, so such a case would prove nothing there and is skipped.
    bool needsNonRoot = false;
};

// GoogleTest finds this by argument-dependent lookup; without it a failure message would show the
// struct as raw bytes.
void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

// The using declarations make two protected helpers public, because the apply lambdas in the table
// are not members and call them through a DamagedSave reference.
class DamagedSave : public UserDataTest, public ::testing::WithParamInterface<Damage> {
public:
    using UserDataTest::file;
    using UserDataTest::writeFile;
    // Directory iteration has no defined order, so the names are sorted before they are compared
    // with a literal list. A subdirectory counts as one entry and is not entered.
    [[nodiscard]] std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(writableDir()))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_P(DamagedSave, PlaysOnFromTheBackupAndKeepsWhatCannotBeRead)
{
    const Damage& d = GetParam();
    if (d.needsNonRoot && ::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    saveTwoGenerations();
    const std::string backupBytes = readFile("sd.dat.bak");
    const std::string saved = readFile("sd.dat");
    // Removed first so that apply can put a directory or a fifo at the same path. The "missing"
    // case then has nothing left to do.
    fs::remove(file("sd.dat"));
    d.apply(*this, saved);
    // Read only for Corrupt: opening a fifo that has no writer would block, and the other kinds
    // offer no bytes to compare.
    const std::string broken = d.kind == Damage::Corrupt ? readFile("sd.dat") : "";
    // symlink_status looks at the entry without opening it, so it also works on a fifo or a file
    // without permissions.
    const auto typeBefore = fs::symlink_status(file("sd.dat")).type();
    relaunch();

    kxUserData store;
    // Generation 2 was only in the file now damaged, so a 1 has to come from the backup.
    EXPECT_EQ(store.get<int>("gen", 0), 1);
    store.write("gen", 5);
    const bool savedAgain = store.save();
    // A refused save must not lift the refusal for the next one, and a successful save must stay
    // successful when nothing has changed.
    EXPECT_EQ(store.save(), savedAgain);

    switch (d.kind) {
    case Damage::Missing:
        EXPECT_TRUE(savedAgain);
        EXPECT_EQ(names(), (std::vector<std::string>{"sd.dat", "sd.dat.bak"}));
        EXPECT_NE(documentIn("sd.dat").find("<gen value=\"5\"/>"), std::string::npos);
        break;
    case Damage::Corrupt:
        EXPECT_TRUE(savedAgain);
        EXPECT_TRUE(logs.contains("user data [" + file("sd.dat") + "] does not decode; kept as [" +
            file("sd.dat.corrupt") + "]"));
        EXPECT_TRUE(logs.contains("user data restored from [" + file("sd.dat.bak") + "]"));
        EXPECT_EQ(names(), (std::vector<std::string>{"sd.dat", "sd.dat.bak", "sd.dat.corrupt"}));
        EXPECT_EQ(readFile("sd.dat.corrupt"), broken);
        EXPECT_NE(documentIn("sd.dat").find("<gen value=\"5\"/>"), std::string::npos);
        break;
    case Damage::Unreadable: {
        // Not corruption: nothing is moved, nothing is written over it or its backup.
        EXPECT_FALSE(savedAgain);
        EXPECT_EQ(names(), (std::vector<std::string>{"sd.dat", "sd.dat.bak"}));
        EXPECT_EQ(fs::symlink_status(file("sd.dat")).type(), typeBefore);
        EXPECT_EQ(readFile("sd.dat.bak"), backupBytes);
        EXPECT_TRUE(logs.contains("user data [" + file("sd.dat") + "] cannot be read (" + d.reason + ")"));
        EXPECT_TRUE(logs.contains("user data read from [" + file("sd.dat.bak") + "] for this run only"));
        EXPECT_FALSE(logs.contains("does not decode"));
        EXPECT_FALSE(logs.contains("XML document is empty"));
        const auto all = logs.lines();
        // The closing bracket limits the match to messages about "sd.dat" itself, since
        // "sd.dat.bak]" does not contain it. A count of 1 means that the two refused saves add no
        // further line of this form.
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                      [&](const std::string& line) { return line.find(file("sd.dat") + "]") != std::string::npos; }),
            1);
        break;
    }
    }

    // A clean next launch: the damaged file, if any, is still where the last run left it.
    relaunch();
    kxUserData next;
    // For Unreadable, generation 5 never reached the disk, so the backup's 1 is loaded again.
    EXPECT_EQ(next.get<int>("gen", 0), d.kind == Damage::Unreadable ? 1 : 5);
}

// Leaves the first five bytes alone and changes every third byte from there: in 12 bytes, those at
// 5, 8 and 11. XOR with a non-zero value makes sure that each touched byte really differs.
std::string flipped(const std::string& s)
{
    std::string out = s;
    for (size_t i = 5; i < out.size(); i += 3)
        out[i] = static_cast<char>(out[i] ^ 0x5A);
    return out;
}

// An empty file counts as Corrupt and not as Missing, so it too is set aside under another name.
INSTANTIATE_TEST_SUITE_P(Damages, DamagedSave,
    ::testing::Values(Damage{"missing", [](const DamagedSave&, const std::string&) {}, Damage::Missing},
        Damage{"empty", [](const DamagedSave& t, const std::string&) { t.writeFile("sd.dat", ""); },
            Damage::Corrupt},
        Damage{"truncated",
            [](const DamagedSave& t, const std::string& s) {
                t.writeFile("sd.dat", s.substr(0, s.size() / 2));
            },
            Damage::Corrupt},
        Damage{"payload_flipped",
            [](const DamagedSave& t, const std::string& s) {
                t.writeFile("sd.dat", flipped(s));
            },
            Damage::Corrupt},
        Damage{"garbage",
            [](const DamagedSave& t, const std::string&) {
                t.writeFile("sd.dat", "not a save file");
            },
            Damage::Corrupt},
        Damage{"masked_no_elements",
            [](const DamagedSave& t, const std::string&) {
                // The encoding is valid here and only the text inside is blank, so a file that
                // decodes is still no save without an element.
                t.writeFile("sd.dat", masked("   "));
            },
            Damage::Corrupt},
        Damage{"no_permission",
            [](const DamagedSave& t, const std::string& s) {
                t.writeFile("sd.dat", s);
                // The bytes are written first, because the file could not be opened for writing
                // once its permissions are gone.
                fs::permissions(t.file("sd.dat"), fs::perms::none);
            },
            Damage::Unreadable, std::strerror(EACCES), true},
        Damage{"fifo",
            [](const DamagedSave& t, const std::string&) {
                // An ordinary open for reading waits here until a writer appears, so a loader that
                // opened the path that way would hang the test.
                ASSERT_EQ(::mkfifo(t.file("sd.dat").c_str(), 0644), 0);
            },
            Damage::Unreadable, "is not a regular file"},
        Damage{"directory",
            [](const DamagedSave& t, const std::string&) {
                fs::create_directory(t.file("sd.dat"));
                // With a file inside, the directory cannot be deleted by a plain fs::remove.
                t.writeFile("sd.dat/inside", "x");
            },
            Damage::Unreadable, "is a directory"}),
    [](const ::testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST_F(SaveFile, CorruptWithoutBackupUsesTheReadOnlyFallbackAndThenNothing)
{
    writeFile("sd.dat", "garbage");
    const std::string fallback = masked("<root><gold value=\"40\"/></root>");
    writeFile("sda.dat", fallback);
    {
        // There is no "sd.dat.bak" to restore from, so the next source is "sda.dat".
        kxUserData store;
        EXPECT_EQ(store.get<int>("gold", 0), 40);
        EXPECT_EQ(readFile("sd.dat.corrupt"), "garbage");
        EXPECT_TRUE(logs.contains("does not decode; kept as [" + file("sd.dat.corrupt") + "]"));
    }
    // The fallback is read, never written.
    EXPECT_EQ(readFile("sda.dat"), fallback);
    // The corrupt file was moved away and no save was called; loading from the fallback does not
    // create a new file.
    EXPECT_FALSE(exists("sd.dat"));

    // The files are read at the next use of the store and not by the reset, so the two changes
    // below still come in time.
    relaunch();
    fs::remove(file("sda.dat"));
    writeFile("sd.dat", "garbage again");
    kxUserData fresh;
    EXPECT_EQ(fresh.get<int>("gold", 0), 0);
    // With no source left the count starts afresh, and this launch is session 1.
    EXPECT_EQ(fresh.getSessionNumber(), 1);
    // The first copy kept aside is never replaced by a later one.
    EXPECT_EQ(readFile("sd.dat.corrupt"), "garbage");
    EXPECT_EQ(readFile("sd.dat.corrupt.1"), "garbage again");
    EXPECT_TRUE(logs.contains("kept as [" + file("sd.dat.corrupt.1") + "]"));
}

TEST_F(SaveFile, APlainSaveIsRewrittenMaskedWhenOpened)
{
    writeFile("sd.dat", "<root><gold value=\"40\"/></root>");
    kxUserData store;
    EXPECT_EQ(store.get<int>("gold", 0), 40);
    // Opening the store was enough to rewrite the file; no save is called in this test.
    const CryptoData bytes(std::string_view(readFile("sd.dat")));
    ASSERT_TRUE(isEncodedData(bytes));
    // Written as read: the session count of this launch is only in memory until a save.
    EXPECT_EQ(decode(bytes).toString(), "<root><gold value=\"40\"/></root>");
}

TEST_F(SaveFile, TheReadOnlyFallbackIsUsedButNotWrittenBack)
{
    // Plain on purpose: a plain "sd.dat" is rewritten on opening, and a plain fallback must not
    // be.
    const std::string fallback = "<root><gold value=\"40\"/></root>";
    writeFile("sda.dat", fallback);
    kxUserData store;
    EXPECT_EQ(store.get<int>("gold", 0), 40);
    EXPECT_FALSE(exists("sd.dat"));
    EXPECT_EQ(readFile("sda.dat"), fallback);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(readFile("sda.dat"), fallback);
    EXPECT_NE(documentIn("sd.dat").find("<gold value=\"40\"/>"), std::string::npos);
}

// The files of the earlier format, laid out before the first launch.
struct Legacy {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
};

class Migration : public UserDataTest, public ::testing::WithParamInterface<Legacy> {};

// Session 9 makes the launch that migrates it number 10, and the escaped gold value shows whether
// text comes back unescaped as "<7".
const std::string kOldSave = "<root><level_passed value=\"4\"/><session_number value=\"9\"/><gold value=\"&lt;7\"/></root>";

TEST_P(Migration, MovesTheOldProgressIntoTheNewFileAndDeletesTheLegacyFiles)
{
    for (const auto& [name, bytes] : GetParam().files)
        writeFile(name, bytes);
    // readFile gives "" for a file that does not exist, so layouts without "sda.dat" also pass the
    // comparison below.
    const std::string fallback = readFile("sda.dat");
    {
        kxUserData store;
        EXPECT_EQ(store.level_getCountPassed(), 4);
        EXPECT_EQ(store.getSessionNumber(), 10);
        EXPECT_EQ(store.get_str("gold"), "<7");
    }
    EXPECT_NE(documentIn("sd.dat").find("<level_passed value=\"4\"/>"), std::string::npos) << documentIn("sd.dat");
    EXPECT_FALSE(exists("savedata.xml"));
    EXPECT_FALSE(exists("savedata.dat"));
    EXPECT_FALSE(exists("savedata2.dat"));
    // "sda.dat" stays even in the layouts where it is the container that the progress came from.
    EXPECT_EQ(readFile("sda.dat"), fallback);
    EXPECT_TRUE(logs.contains("legacy user data migrated"));

    relaunch();
    kxUserData next;
    EXPECT_EQ(next.level_getCountPassed(), 4);
    // Again 10 and not 11: the new file holds the old count of 9, as no save followed the
    // migration, and each launch adds one to it.
    EXPECT_EQ(next.getSessionNumber(), 10);
}

// Container chunks come in pairs, a name and then its data. In the third layout an "other.xml"
// pair must be skipped before the right one; in the fourth the loose "savedata.xml" does not
// parse, so the search has to go on to the container.
INSTANTIATE_TEST_SUITE_P(Formats, Migration,
    ::testing::Values(
        Legacy{"plain_savedata_xml_with_markers", {{"savedata.xml", kOldSave}, {"savedata.dat", "x"}, {"savedata2.dat", "y"}}},
        Legacy{"masked_savedata_xml_alone", {{"savedata.xml", masked(kOldSave)}}},
        Legacy{"chunked_container_named_by_marker",
            {{"savedata.dat", ""},
                {"sda.dat", legacyChunk("other.xml") + legacyChunk("<x/>") + legacyChunk("savedata.xml") +
                        legacyChunk(kOldSave)}}},
        Legacy{"unreadable_savedata_xml_then_container",
            {{"savedata.xml", "<root><broken"}, {"sda.dat", legacyChunk("savedata.xml") + legacyChunk(kOldSave)}}}),
    [](const ::testing::TestParamInfo<Legacy>& info) { return std::string(info.param.name); });

TEST_F(SaveFile, MigrationKeepsTheLegacyFilesWhenTheNewSaveFails)
{
    writeFile("savedata.xml", kOldSave);
    writeFile("savedata.dat", "x");
    // A directory in the way of the temporary file makes the migration's own save fail.
    fs::create_directory(file("sd.dat.tmp"));
    {
        kxUserData store;
        // The old progress is usable in this run although it could not be written.
        EXPECT_EQ(store.level_getCountPassed(), 4);
    }
    EXPECT_TRUE(exists("savedata.xml"));
    EXPECT_TRUE(exists("savedata.dat"));
    EXPECT_TRUE(logs.contains("legacy user data not migrated"));

    // The next launch tries again and succeeds.
    fs::remove(file("sd.dat.tmp"));
    relaunch();
    kxUserData store;
    EXPECT_EQ(store.level_getCountPassed(), 4);
    EXPECT_FALSE(exists("savedata.xml"));
    EXPECT_FALSE(exists("savedata.dat"));
}

TEST_F(SaveFile, MigrationThatFindsNothingKeepsTheLegacyFiles)
{
    writeFile("savedata.xml", "<root><broken");
    writeFile("savedata.dat", "x");
    // No other source exists here, so deleting the unreadable file would destroy the only copy of
    // the progress.
    kxUserData store;
    EXPECT_EQ(store.level_getCountPassed(), 0);
    EXPECT_EQ(readFile("savedata.xml"), "<root><broken");
    EXPECT_TRUE(exists("savedata.dat"));
    EXPECT_TRUE(logs.contains("holds nothing readable"));
}

TEST_F(SaveFile, NoMigrationOnceTheNewFileExists)
{
    {
        kxUserData store;
        store.write("gold", 1);
        ASSERT_TRUE(store.save());
    }
    // Laid down after "sd.dat" exists and with a level count that the new file lacks, so a merge
    // would show up below as 4 instead of 0.
    writeFile("savedata.xml", kOldSave);
    relaunch();
    kxUserData store;
    EXPECT_EQ(store.get<int>("gold", 0), 1);
    EXPECT_EQ(store.level_getCountPassed(), 0);
    EXPECT_TRUE(exists("savedata.xml"));
}

// Takes a full path, whereas the fixture's writeFile puts the writable directory in front of the
// name.
void writeFileAt(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A child saves in a loop and is killed inside a save (half the rounds at a
// chosen step of it, the others at a random moment); the next launch must
// find the last finished save or the one that was being written, and the
// backup must be a whole save too.
TEST_F(SaveFile, AKillDuringASaveLosesNoProgress)
{
    // A multiple of four, so that the four kinds of round below come up equally often, 50 times
    // each.
    constexpr int kRounds = 200;
    // One save gives all keys the same generation, so differing values reveal a file mixed from
    // two saves.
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
    // With the seed from a failure message the delays and save counts can be drawn again, though a
    // random kill still depends on timing.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    std::uniform_int_distribution<int> savesBefore(0, 2);

    // A store opened from a copy of the files whose "sd.dat" is lost: what
    // the backup alone gives back.
    const std::string live = writableDir();
    // For "/tmp/t/" parent_path() gives "/tmp/t", so the copy goes to "/tmp/t.scratch/", beside
    // the live directory and not inside it.
    const std::string scratch = fs::path(live).parent_path().string() + ".scratch/";
    // The result goes out through gen because ASSERT_EQ can only be used in a function that
    // returns void.
    auto generationsInBackup = [&](int& gen) {
        fs::remove_all(scratch);
        fs::copy(live, scratch);
        // Reading this garbage sets a ".corrupt" file aside. That has to happen in the copy, since
        // the live directory is checked below for having none.
        writeFileAt(scratch + "sd.dat", "lost");
        engine::FileUtils::shared().setWritablePath(scratch);
        relaunch();
        {
            kxUserData store;
            gen = store.get<int>(keyName(0), -1);
            for (int j = 1; j < kKeys; ++j)
                ASSERT_EQ(store.get<int>(keyName(j), -1), gen) << "backup key " << j;
        }
        engine::FileUtils::shared().setWritablePath(live);
        relaunch();
        fs::remove_all(scratch);
    };

    // The generation known to be on disk, carried from round to round.
    int lastDone = 0;
    int killedMidSave = 0;
    int pausedRounds = 0;
    int restoredFromBackup = 0;
    for (int round = 0; round < kRounds; ++round) {
        // The remainder of round by 4 gives the kind: 0 pauses with hard links, 2 pauses with a
        // copied backup, 1 is killed at a random moment from start-up on, 3 in the save loop.
        const bool paused = round % 2 == 0;
        // Every other paused round goes through the copy made where hard links fail.
        const bool hardLinks = round % 4 == 0;
        // Each hook call of one save in turn: three for the file, three for its
        // copied backup without hard links, then backup kept, renamed and the
        // directory synced.
        const int callsPerSave = hardLinks ? 6 : 9;
        const int saves = savesBefore(random);
        // Hook calls count from 1. In round 10, without hard links and with saves = 1, this is 9 +
        // 2 % 9 + 1 = 12, the third call of the second save. Over 50 rounds of either paused kind
        // each position comes up at least five times.
        const int pauseAt = saves * callsPerSave + (round / 4) % callsPerSave + 1;
        auto saveForever = [&](const sw_test::SaveReporter& report) {
            // Forgets the state the child started with, so that it reads the files as a new launch
            // would.
            __userdata::reset();
            kxUserData store;
            int gen = store.get<int>(keyName(0), 0);
            if (paused) {
                // Set only once the store is open, because opening also rewrites the file and
                // pauseAt counts from the first save of the loop.
                atomic_file::setHardLinksForTesting(hardLinks);
                report.pauseAtStepCall(pauseAt);
            }
            for (int i = 0; i < 100000; ++i) {
                ++gen;
                for (int j = 0; j < kKeys; ++j)
                    store.write(keyName(j), gen);
                // begun has to come before the save and done after it. A kill in between leaves
                // begun one ahead, which tells the parent that either generation may be on disk.
                report.begun(gen);
                store.save();
                report.done(gen);
            }
        };
        // Every other random round the kill lands in the save loop rather
        // than in the start-up, which also rewrites the file.
        const sw_test::KillAt at = paused             ? sw_test::KillAt::Pause
                                   : round % 4 == 3 ? sw_test::KillAt::SaveLoop
                                                    : sw_test::KillAt::Startup;
        const sw_test::KillResult kill =
            sw_test::killDuringSaves(saveForever, lastDone, at, static_cast<unsigned>(delayMicros(random)));
        if (paused) {
            ASSERT_TRUE(kill.reachedPause) << "round " << round << ": the child never reached hook call " << pauseAt;
        }
        const int lastBegun = kill.lastBegun;
        lastDone = kill.lastDone;
        if (lastBegun != lastDone)
            ++killedMidSave;
        if (paused) {
            ++pausedRounds;
            ASSERT_NE(lastBegun, lastDone) << "round " << round << ": paused outside a save";
        }

        if (paused) {
            int fromBackup = -1;
            // With lastDone = 7 and lastBegun = 8 the accepted range is 6 to 8; 6 is right as long
            // as the running save has not renewed the backup.
            generationsInBackup(fromBackup);
            // A failed assertion leaves only the lambda, and before it restores the live path, so
            // the test has to stop here.
            if (HasFatalFailure())
                return;
            // The backup is the save before the one being written, or that one itself.
            ASSERT_TRUE(fromBackup >= lastDone - 1 && fromBackup <= lastBegun)
                << "round " << round << ": backup holds " << fromBackup << ", last saved " << lastDone
                << ", being saved " << lastBegun;
            ++restoredFromBackup;
        }

        // Random rounds skip the backup check and its resets, so without this the store could
        // answer from the previous round's state.
        relaunch();
        kxUserData store;
        const int gen = store.get<int>(keyName(0), -1);
        ASSERT_TRUE(gen == lastDone || gen == lastBegun)
            << "round " << round << ": loaded " << gen << ", last saved " << lastDone << ", being saved " << lastBegun;
        for (int j = 1; j < kKeys; ++j)
            ASSERT_EQ(store.get<int>(keyName(j), -1), gen) << "round " << round;
        ASSERT_FALSE(exists("sd.dat.corrupt")) << "round " << round;
        // The interrupted save may have landed, so the loaded value, and not the reported one, is
        // where the next child goes on.
        lastDone = gen;
    }
    // Without a closing bracket this matches the numbered ".corrupt" copies too. The scratch
    // directory has another path, so its expected messages do not match.
    EXPECT_FALSE(logs.contains("does not decode; kept as [" + file("sd.dat")));
    EXPECT_FALSE(logs.contains("cannot be read"));
    // Every paused round is a kill inside a save, whatever the machine's speed.
    EXPECT_GE(killedMidSave, pausedRounds);
    EXPECT_EQ(pausedRounds, kRounds / 2);
    EXPECT_EQ(restoredFromBackup, pausedRounds);
    // Confirms that the backup checks really read "sd.dat.bak" and no other source.
    EXPECT_TRUE(logs.contains("user data restored from [" + scratch + "sd.dat.bak]"));
}

} // namespace
