// The stonewatch binary seen from outside: flags, exit codes, the headless
// frame loop, and a real window on SDL's offscreen driver with a screenshot.
#include "engine/resources/SpriteFrameCache.h"
#include "tests/support/RenderTestNodes.h"
#include "tests/support/Headless.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <utility>

namespace {
using engine::Color4B;
using sw_test::pixelAt;

// Starts the built game through the shell with a given command line and judges it by its exit
// code, its output and the files it leaves behind. runGame does the launching; the fixture adds a
// data directory of the test's own and a helper that runs the game for a screenshot and loads the
// picture. Some tests search the output for text that must or must not be there, others compare
// single pixels of a screenshot with the colours expected at that place. The game is a separate
// process, so flags, script files and the data directory are the only ways to steer it.
struct RunResult {
    int code = -1;
    std::string output;
};

RunResult runGame(const std::string& args, const std::string& workingDir = ".")
{
    // The change of directory happens in the shell that popen starts, so the test process stays
    // where it is. If it fails, the game is not run and the code is not 0. stderr is merged into
    // the output because the tests read the game's messages from it.
    std::string command = "cd '" + workingDir + "' && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " SW_BINARY_DIR
                          "/stonewatch " + args + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    // An abnormal end gives -1, the same as a failed popen, so it can be taken neither for success
    // (0) nor for a usage error (2).
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class Host : public sw_test::HeadlessTest {
protected:
    // Begins with a blank so it can be appended straight to other flags.
    std::string dataDirArg() const { return " --data-dir " + writableDir() + "data"; }
    // Runs the game with the flags and returns the screenshot it wrote.
    engine::Image screenshot(const std::string& name, const std::string& flags)
    {
        std::string shot = writableDir() + name;
        // The flags passed in must include --frames with a count above 0, because the game refuses
        // --screenshot without it. The checks below do not end the calling test, so callers that
        // read pixels first assert that the image is not empty.
        RunResult r = runGame(flags + " --fixed-step --screenshot " + shot + dataDirArg());
        engine::Image image;
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_TRUE(image.initWithImageFile(shot)) << r.output;
        return image;
    }
};

TEST_F(Host, HeadlessRunsTheFramesAskedForAndLogsThem)
{
    RunResult r = runGame("--headless --frames 120 --seed 7 --verbose" + dataDirArg());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("frame 60"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frame 120"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stopped after 120 frames"), std::string::npos) << r.output;
    // The folder was not made by the test, so the game must have created it.
    EXPECT_TRUE(std::filesystem::is_directory(writableDir() + "data")) << "the data directory is created";
}

// Debugging lines stay off the terminal unless asked for; the log file keeps
// them, one file a run, the last three runs.
TEST_F(Host, StderrIsQuietAndTheLogFileKeepsTheLastThreeRuns)
{
    namespace fs = std::filesystem;
    const fs::path logs = writableDir() + "data/logs";
    // Four runs, one more than is kept, so one log has to go and exactly three files may be left.
    for (int run = 1; run <= 4; ++run) {
        RunResult r = runGame("--headless --frames 60 --seed " + std::to_string(run) + dataDirArg());
        EXPECT_EQ(r.code, 0) << r.output;
        for (const char* chatty : {"frame 60", "stopped after", "content from", "creating the application"})
            EXPECT_EQ(r.output.find(chatty), std::string::npos) << chatty << "\n" << r.output;
    }
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(logs))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"stonewatch.1.log", "stonewatch.2.log", "stonewatch.log"}));
    // The newest log is the one without a number. It must hold lines that were just barred from
    // the terminal, which shows they were held back there and not lost.
    std::ifstream newest(logs / "stonewatch.log");
    const std::string text((std::istreambuf_iterator<char>(newest)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("frame 60"), std::string::npos) << text;
    EXPECT_NE(text.find("stopped after 60 frames"), std::string::npos) << text;
}

// F12 keeps the window's picture in the data directory, one file a press.
TEST_F(Host, F12SavesScreenshotsIntoTheDataDirectory)
{
    namespace fs = std::filesystem;
    const std::string script = writableDir() + "keys.txt";
    // The two presses lie apart, at 20 and 40, and must give two separate files. The end line
    // stops the run, as no --frames is given.
    std::ofstream(script) << "20 key F12\n40 key F12\n50 end\n";
    RunResult r = runGame("--input-script " + script + dataDirArg());
    EXPECT_EQ(r.code, 0) << r.output;
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(writableDir() + "data/screenshots"))
        shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 2u) << r.output;
    for (const fs::path& shot : shots) {
        engine::Image image;
        EXPECT_TRUE(image.initWithImageFile(shot.string())) << shot;
        // No --window flag was given, so this is the width the game picks by itself here.
        EXPECT_EQ(image.getWidth(), 1366) << shot;
    }
}

TEST_F(Host, RelativeDirectoriesWorkFromAnyWorkingDirectory)
{
    namespace fs = std::filesystem;
    // Made relative to the folder the game is started in, not to the test's own working directory.
    const std::string content = fs::relative(SW_CONTENT_DIR, writableDir()).string();
    // The path must really climb out of that folder. An absolute path would work from anywhere and
    // prove nothing.
    ASSERT_EQ(content.rfind("..", 0), 0u) << content;
    RunResult r = runGame("--headless --frames 3 --verbose --content " + content + " --data-dir saves/here", writableDir());
    EXPECT_EQ(r.code, 0) << r.output;
    // Both folders must be reported in absolute form, although they were given as relative ones.
    EXPECT_NE(r.output.find("content from '" SW_CONTENT_DIR "', saves in '" + writableDir() + "saves/here'"),
        std::string::npos)
        << r.output;
    // Complaints that would show that content was looked for in the wrong place. The run could
    // still exit with 0, so the texts are checked as well.
    for (const char* fault : {"no valid XML", "cannot find file", "XML document is empty", "was missing; created it",
             "the title screen is empty"})
        EXPECT_EQ(r.output.find(fault), std::string::npos) << fault << "\n" << r.output;
    EXPECT_TRUE(fs::is_directory(writableDir() + "saves/here"));
}

TEST_F(Host, BadUsageExitsWithCodeTwoAndSaysWhy)
{
    // The table covers unknown flags, missing or malformed values, values given to flags that take
    // none, and flags that do not go together. A count of 0 frames is a valid number, but it does
    // not satisfy --screenshot.
    struct Case {
        const char* args;
        const char* message;
    } cases[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--frames", "--frames needs a value"},
        {"--frames abc", "needs a whole number"},
        {"--frames -3", "needs a whole number"},
        {"--frames 10x", "needs a whole number"},
        {"--seed", "--seed needs a value"},
        {"--level", "--level needs a value"},
        {"--level -1", "--level needs a level from 0 to 49, not '-1'"},
        {"--headless=yes", "--headless takes no value"},
        {"--demo no-such-demo", "no demo named 'no-such-demo'"},
        {"--screenshot out.png", "--screenshot needs --frames"},
        {"--frames 0 --screenshot out.png", "--screenshot needs --frames"},
        {"--headless --frames 2 --screenshot out.png", "needs a window"},
        {"--window 1024", "--window needs WIDTHxHEIGHT"},
        {"--window 0x768", "--window needs WIDTHxHEIGHT"},
        {"--window 1024x-1", "--window needs WIDTHxHEIGHT"},
        {"--window 99999x768", "--window needs WIDTHxHEIGHT"},
        {"--headless --window 1024x768", "not with --headless"},
    };
    for (const Case& c : cases) {
        RunResult r = runGame(c.args);
        // Code 2 is kept apart from 0 and from the -1 of an abnormal end, so a crash cannot pass
        // for a refusal.
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
}

// Each would otherwise run a blank game, or read without end, and exit 0.
TEST_F(Host, FlagsNamingWhatCannotBePlayedExitWithCodeTwoAndSayWhy)
{
    namespace fs = std::filesystem;
    const std::string dir = writableDir();
    fs::create_directories(dir + "empty");
    fs::create_directories(dir + "folder");
    { std::ofstream(dir + "file.txt") << "not a folder\n"; }
    // Sparse: past the cap without writing it.
    { std::ofstream(dir + "huge.txt"); }
    // 16 << 20 is 16777216, the largest size allowed, so one byte more gives the smallest file
    // that must be refused: 16777217 bytes. The braces above have already closed the stream.
    fs::resize_file(dir + "huge.txt", (16u << 20) + 1);
    // Holds strings and not character pointers, since many entries are put together at run time
    // from the test's folder. Among the levels, 2147483648 is one more than a 32-bit int can hold
    // and the 20-digit number overflows 64 bits too; 40 lies in the allowed range but has no map
    // file.
    struct Case {
        std::string args;
        std::string message;
    } cases[] = {
        {"--level 999", "--level needs a level from 0 to 49, not '999'"},
        {"--level 2147483648", "--level needs a level from 0 to 49"},
        {"--level 99999999999999999999", "--level needs a level from 0 to 49"},
        {"--level 40", "--level 40: there is no ini/maps/map40.xml in " SW_CONTENT_DIR},
        {"--headless --autoplay --level 40", "there is no ini/maps/map40.xml"},
        {"--content " + dir + "nowhere", "--content " + dir + "nowhere does not exist"},
        {"--content " + dir + "file.txt", "--content " + dir + "file.txt is not a directory"},
        {"--content " + dir + "empty", "--content " + dir + "empty has no ini/ folder, so it holds no game"},
        {"--validate --content " + dir + "nowhere", "does not exist"},
        {"--input-script /dev/zero", "--input-script /dev/zero is not a regular file"},
        {"--input-script " + dir + "folder", "is not a regular file"},
        {"--input-script " + dir + "gone.txt", "--input-script " + dir + "gone.txt does not exist"},
        {"--input-script " + dir + "huge.txt",
         "huge.txt is 16777217 bytes; an input script may have at most 16777216 bytes"},
    };
    for (const Case& c : cases) {
        RunResult r = runGame(c.args + dataDirArg());
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        // The fault is the first line, and the game never starts.
        const std::string first = r.output.substr(0, r.output.find('\n'));
        // A find from the end that may start only at 0 is a test for a prefix: the first line has
        // to begin with the program's name and the flag at fault.
        EXPECT_EQ(first.rfind("stonewatch: --", 0), 0u) << c.args << "\n" << r.output;
        EXPECT_NE(first.find(c.message), std::string::npos) << c.args << "\n" << r.output;
        // The same text is printed by a run that gets going, so its absence shows that the refusal
        // came first.
        EXPECT_EQ(r.output.find("creating the application"), std::string::npos) << c.args;
    }
}

TEST_F(Host, DataDirectoryThatCannotBeMadeIsReportedAndTheGameStillRuns)
{
    // No folder can be made under /proc, even by root, so creating this one fails for any user.
    // The run must go on without it and still end with 0.
    RunResult r = runGame("--headless --frames 3 --verbose --data-dir /proc/stonewatch-nowhere/data");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("cannot create the data directory '/proc/stonewatch-nowhere/data'"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("stopped after 3 frames"), std::string::npos) << r.output;
}

TEST_F(Host, HelpListsEveryFlagAndTheDemos)
{
    RunResult r = runGame("--help");
    EXPECT_EQ(r.code, 0);
    // Kept by hand: a new flag is not covered here until it is added. The last entry is the name
    // of a demo, not a flag.
    for (const char* flag : {"--headless", "--frames", "--seed", "--content", "--data-dir", "--screenshot",
                             "--fixed-step", "--demo", "--editor", "--level", "--window", "--help", "render-test"})
        EXPECT_NE(r.output.find(flag), std::string::npos) << flag;
}

TEST_F(Host, LevelFlagStartsStraightInTheBattle)
{
    engine::Image image = screenshot("level.png", "--level 1 --frames 90");
    ASSERT_FALSE(image.isEmpty());
    // The battle's pause button, bottom right, in its gold.
    const Color4B pause = pixelAt(image, image.getWidth() - 60, 84);
    // Bounds and not an exact colour: strong red and green with little blue is gold in any of its
    // shades.
    EXPECT_GT(pause.r, 200) << pause;
    EXPECT_GT(pause.g, 150) << pause;
    EXPECT_LT(pause.b, 120) << pause;
}

TEST_F(Host, WindowOpensAndClosesCleanlyOffscreen)
{
    RunResult r = runGame("--frames 30 --fixed-step --verbose" + dataDirArg());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("stopped after 30 frames"), std::string::npos) << r.output;
}

TEST_F(Host, RenderTestScreenshotShowsTheScene)
{
    engine::Image image = screenshot("render-test.png", "--demo render-test --frames 3");
    ASSERT_FALSE(image.isEmpty());
    // The points below are fixed pixels, so the picture must have exactly this size before they
    // mean anything.
    ASSERT_EQ(image.getWidth(), 1366);
    ASSERT_EQ(image.getHeight(), 768);
    const Color4B background(20, 30, 60, 255);
    EXPECT_EQ(pixelAt(image, 200, 200), Color4B(255, 0, 0, 255)) << "solid red";
    // Equal channels show that no tint crept in; the brightness may lie anywhere from 61 to 89.
    Color4B grey = pixelAt(image, 500, 200);
    EXPECT_TRUE(grey.r == grey.g && grey.g == grey.b && grey.r > 60 && grey.r < 90) << grey;
    // One point inside the clip and two outside it, one to the side and one at another height, so
    // clipping is checked in both directions.
    EXPECT_EQ(pixelAt(image, 750, 200), Color4B(0, 255, 0, 255)) << "inside the clip";
    EXPECT_EQ(pixelAt(image, 650, 200), background) << "clipped away";
    EXPECT_EQ(pixelAt(image, 750, 275), background) << "clipped away";
    EXPECT_EQ(pixelAt(image, 1000, 200), Color4B(255, 255, 0, 255)) << "render texture";
    EXPECT_EQ(pixelAt(image, 22, 620), Color4B(0, 200, 255, 255)) << "batched quads";
}

TEST_F(Host, NodeDemoScreenshotShowsEachKindInPlace)
{
    engine::Image image = screenshot("nodes.png", "--demo nodes --frames 30");
    ASSERT_FALSE(image.isEmpty());
    struct Case {
        int x, y;
        Color4B colour;
        const char* what;
    };
    // Some cases work in pairs. The two bar points share a height, so the fill must end between x
    // 430 and 560; the point right of the clip must show plain background, so the stripes must
    // stop before it.
    const Case cases[] = {
        {20, 20, {214, 236, 250, 255}, "background"},
        {480, 100, {95, 158, 58, 255}, "draw node rectangle"},
        {1000, 100, {95, 158, 58, 255}, "parallax stripes inside the clip"},
        {1240, 100, {214, 236, 250, 255}, "right of the clip"},
        {430, 380, {134, 197, 90, 255}, "filled part of the bar"},
        {560, 380, {70, 64, 60, 255}, "empty part of the bar"},
        {250, 620, {87, 57, 151, 255}, "rotated atlas frame"},
    };
    // Each colour may be off by a little, 6 at most, to allow for blending and filtering.
    for (const Case& c : cases)
        EXPECT_TRUE(sw_test::near(pixelAt(image, c.x, c.y), c.colour, 6)) << c.what << ": " << pixelAt(image, c.x, c.y);
}

// The stored full-screen choice would take the display's size; the asked size wins.
TEST_F(Host, WindowFlagGivesAWindowOfThatSize)
{
    // Two widths are tried, so a window that ignored the flag and kept one fixed size would fail
    // at least one of them.
    for (auto [width, height] : {std::pair{1366, 768}, std::pair{1024, 768}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        // The size is part of the file name, so the second run cannot be judged by the first one's
        // picture.
        engine::Image shot = screenshot("window-" + size + ".png", "--frames 3 --window " + size);
        EXPECT_EQ(shot.getWidth(), width) << size;
        EXPECT_EQ(shot.getHeight(), height) << size;
    }
}

TEST_F(Host, TitleScreenShowsTheLogoWhereItsFilePutsIt)
{
    engine::Image screen = screenshot("title.png", "--frames 90");
    ASSERT_FALSE(screen.isEmpty());

    // The title file puts the logo's centre at frame:0.5x0.62 of the design area, at
    // full size once its appearance (0.8 s) is over. The design is 768 high.
    const float scale = static_cast<float>(screen.getHeight()) / 768.f;
    const float designWidth = std::min(static_cast<float>(screen.getWidth()) / scale, 1366.f);
    // Image rows count down from the top while the title file measures up from the bottom, hence
    // the subtraction. In a 1366x768 picture the scale is 1 and the centre lies at (683, 291.84).
    const float centreX = screen.getWidth() / 2.f, centreY = screen.getHeight() - 0.62f * 768.f * scale;

    // Read in the test process to learn where the logo lies in the sheet. The colours to expect
    // come from the sheet's own picture, loaded below.
    engine::SpriteFrameCache atlas;
    ASSERT_TRUE(atlas.addSpriteFramesWithFile(std::string(SW_CONTENT_DIR) + "/atlases/title.plist"));
    auto logo = atlas.getSpriteFrameByName("logo.png");
    ASSERT_TRUE(logo);
    engine::Image sheet;
    ASSERT_TRUE(sheet.initWithImageFile(std::string(SW_CONTENT_DIR) + "/atlases/title.png"));
    const engine::Rect frame = logo->getRect();
    ASSERT_GT(designWidth, 0.f);

    // Opaque logo pixels must show on screen unchanged, where the file puts them.
    int compared = 0;
    // Twenty sample points, as fractions of the logo's width and height, so they hold for a logo
    // of another size.
    for (float fy : {0.2f, 0.45f, 0.6f, 0.75f}) {
        for (float fx : {0.15f, 0.3f, 0.5f, 0.7f, 0.85f}) {
            int sx = static_cast<int>(frame.origin.x + fx * frame.size.width);
            int sy = static_cast<int>(frame.origin.y + fy * frame.size.height);
            Color4B want = sheet.getPixel(sx, sy);
            // A pixel that is not fully opaque is blended with what lies behind it, so its colour
            // on screen cannot be foretold from the sheet.
            if (want.a != 255)
                continue;
            // The offset is measured from the logo's centre. For a logo 500 wide at scale 1, fx
            // 0.3 gives (0.3 - 0.5) * 500 = -100, so x is 583 when the centre is at 683.
            int x = static_cast<int>(centreX + (fx - 0.5f) * frame.size.width * scale);
            int y = static_cast<int>(centreY + (fy - 0.5f) * frame.size.height * scale);
            // Edges of outlines may land a pixel aside after filtering.
            bool found = false;
            // Searches the 5x5 pixels around the spot. Both loops also test found, so the search
            // ends at the first match and a later pixel cannot overwrite it.
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = sw_test::near(screen.getPixel(x + dx, y + dy), want, 12);
            EXPECT_TRUE(found) << "logo pixel " << fx << "," << fy << ": " << screen.getPixel(x, y) << " vs " << want;
            ++compared;
        }
    }
    // Skipped points are not failures, so without this floor the test could pass having compared
    // next to nothing. At least 8 of the 20 points must have been opaque.
    EXPECT_GE(compared, 8);
}

} // namespace
