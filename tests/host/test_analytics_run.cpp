// Battles played by the program from input scripts leave their analytics in
// "analytics.jsonl" in the data directory, one JSON object a line.
#include "tests/support/JsonLine.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

using Line = std::map<std::string, std::string>;

// The shell splits args at spaces. Returns the exit code, or -1 if the pipe cannot be opened or
// the command does not end by a normal exit.
int runGame(const std::string& args, std::string& output)
{
    // The SDL drivers let the game run without a display or sound device. Standard error is joined
    // in because the pipe carries only standard output.
    const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " SW_BINARY_DIR "/stonewatch " + args + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    // Drains the pipe before pclose waits for the command: a child facing a full pipe would block
    // on writing and never exit.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A missing file gives an empty list, as getline fails at once on a stream that did not open. play
// counts on this before the first run.
std::vector<Line> readLines(const fs::path& file)
{
    std::vector<Line> lines;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        auto object = sw_test::parseJsonObject(text);
        // EXPECT, since ASSERT works only in functions returning void. A bad line fails the test
        // but is left out, and the lines after it are still read.
        EXPECT_TRUE(object) << "not a JSON object: " << text;
        if (object)
            lines.push_back(*object);
    }
    return lines;
}

std::vector<Line> named(const std::vector<Line>& lines, const std::string& event)
{
    std::vector<Line> out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), [&](const Line& l) { return l.at("event") == event; });
    return out;
}

// Each test gets a temporary directory of its own, but the runs inside one test share its data
// folder, so a later run finds what an earlier one left.
class AnalyticsRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string dir = (fs::temp_directory_path() / "sw-analytics-XXXXXX").string();
        // mkdtemp replaces the six X in place, hence the writable buffer. m_base is set only once
        // the directory exists.
        ASSERT_NE(::mkdtemp(dir.data()), nullptr);
        m_base = dir;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_base, ec);
    }
    // Plays the level headless on the shared data directory; the lines written by this run.
    std::vector<Line> play(int level, const std::string& script)
    {
        const fs::path file = m_base / ("level" + std::to_string(level) + ".txt");
        // The unnamed stream closes at the end of this statement, so the script is written out
        // before the game starts.
        std::ofstream(file) << script;
        const size_t before = readLines(analytics()).size();
        std::string output;
        const int code = runGame("--headless --level " + std::to_string(level) + " --data-dir " +
                                     (m_base / "data").string() + " --input-script " + file.string(),
                                 output);
        EXPECT_EQ(code, 0) << output;
        std::vector<Line> lines = readLines(analytics());
        // Runs add to the same log, so the lines counted before are cut off the front: with 12
        // before and 20 now, the last 8 are returned. min keeps the erase within the list.
        lines.erase(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(std::min(before, lines.size())));
        return lines;
    }
    [[nodiscard]] fs::path analytics() const { return m_base / "data" / "analytics.jsonl"; }

    fs::path m_base;
};

// The first level hides the sell button, so selling is played on the second.
constexpr const char* kFirstLevel = "seed 3\n"
                                    "100 tap 318 398\n" // an empty place: the build menu
                                    "120 tap 185 436\n" // the first tower, chosen
                                    "140 tap 185 436\n" // ...and bought
                                    "300 tap 318 398\n" // the tower: its menu
                                    "320 tap 318 494\n" // upgrade, chosen
                                    "340 tap 318 494\n" // ...and bought
                                    "400 tap 150 560\n" // the first wave called
                                    "20000 end\n";
// The taps keep the first level's offsets from the tower place: the tower to build is at x - 133,
// y + 38 (280, 375 gives 147, 413), and upgrade at y + 96 (471). Sell is at y - 96 (279).
constexpr const char* kSecondLevel = "seed 3\n"
                                     "100 tap 280 375\n"
                                     "120 tap 147 413\n"
                                     "140 tap 147 413\n"
                                     "300 tap 280 375\n"
                                     "320 tap 280 471\n"
                                     "340 tap 280 471\n"
                                     "600 tap 280 375\n"
                                     "630 tap 280 279\n" // sell, chosen
                                     "650 tap 280 279\n" // ...and done
                                     "700 end\n";

TEST_F(AnalyticsRun, ABattleWritesItsStartItsTowersAndItsEndAndTheOnceEventsOnlyOnce)
{
    const std::vector<Line> first = play(0, kFirstLevel);
    ASSERT_FALSE(first.empty()) << "nothing in " << analytics();
    for (const char* event : {"level_tower_build", "level_tower_upgrade", "level_started", "level_started_once_for_level",
                              "level_finished_once_for_level"}) {
        const std::vector<Line> found = named(first, event);
        // ASSERT, because found[0] here and the [0] lookups after the loop need a line to exist.
        ASSERT_EQ(found.size(), 1u) << event;
        EXPECT_EQ(found[0].at("level_index"), "0") << event;
    }
    EXPECT_EQ(named(first, "level_tower_build")[0].at("unit_name"), named(first, "level_tower_upgrade")[0].at("unit_name"));
    EXPECT_EQ(named(first, "level_tower_upgrade")[0].at("unit_level"), "1");
    EXPECT_EQ(named(first, "level_started")[0].at("level_gamemode"), "normal");
    // The scripted run wins.
    const std::vector<Line> finished = named(first, "level_finished");
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_GE(std::stoi(finished[0].at("level_stars")), 1);
    EXPECT_TRUE(named(first, "level_failed").empty());
    EXPECT_EQ(named(first, "level_firstrun_finished").size(), 1u);
    EXPECT_TRUE(named(first, "level_firstrun_failed").empty());

    const std::vector<Line> second = play(1, kSecondLevel);
    for (const char* event : {"level_tower_build", "level_tower_upgrade", "level_tower_sell"}) {
        const std::vector<Line> found = named(second, event);
        ASSERT_EQ(found.size(), 1u) << event;
        EXPECT_EQ(found[0].at("level_index"), "1") << event;
    }
    // The tower was upgraded once, as on the first level. There the upgrade's own line holds 1,
    // while the sale's line here holds 2.
    EXPECT_EQ(named(second, "level_tower_sell")[0].at("unit_level"), "2");

    // The first level again: started and finished again, but the once-only events stay sent.
    const std::vector<Line> again = play(0, kFirstLevel);
    EXPECT_EQ(named(again, "level_started").size(), 1u);
    // play returns only this run's lines, so the event the first run left in the same log does not
    // count here.
    EXPECT_TRUE(named(again, "level_started_once_for_level").empty());
    EXPECT_TRUE(named(again, "level_finished_once_for_level").empty());
    EXPECT_TRUE(named(again, "level_firstrun_finished").empty());
}

} // namespace
