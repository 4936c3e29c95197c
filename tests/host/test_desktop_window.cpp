// The game's window on a real X server with a window manager (Xvfb and
// openbox), driven from outside as a player's desktop would: the first start
// fills the work area in a window, F11 goes full screen and back, and the
// size the player gave it comes back at the next start.
#include "tests/support/Headless.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {
namespace fs = std::filesystem;

// Runs the built game on an X display of the test's own and watches its window through xdotool and
// its log through the shell. The fixture starts the X server and then the window manager, and ends
// the game, the manager and the server in that order. startGame stores the process and window ids
// that the key, mouse and geometry helpers use, so it has to come before them. closeGame ends the
// run and checks its exit code, after which a test may start the game again on the same data
// directory to see what was kept. The game runs beside the test, so its reactions are polled for
// with waitFor.
std::string run(const std::string& command, int* code = nullptr)
{
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[1024];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose gives a wait status, not an exit code; a command that did not exit normally is
    // reported as -1.
    if (code)
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// The shell's command -v prints something only for a tool it can find, so empty output means the
// tool is missing.
bool have(const char* tool) { return !run(std::string("command -v ") + tool).empty(); }

// Polls until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, double seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return condition();
}

struct Geometry {
    int x = -1, y = -1, width = 0, height = 0;
};

class DesktopWindow : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // A skip returns from SetUp at this point. The process ids are still -1 then, so TearDown
        // has nothing to signal or wait for.
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            if (!have(tool))
                GTEST_SKIP() << tool << " is missing (tools/install-deps installs it)";
        // Spreads test processes that run side by side over displays 100 to 899: pid 12345 gives
        // 12345 % 800 = 345, so display 445. The loop below then steps past numbers whose socket
        // already exists.
        m_display = 100 + static_cast<int>(::getpid() % 800);
        while (fs::exists("/tmp/.X11-unix/X" + std::to_string(m_display)))
            ++m_display;
        const std::string display = ":" + std::to_string(m_display);
        m_xvfb = spawn("Xvfb " + display + " -screen 0 1600x900x24 -nolisten tcp");
        // The window manager can only connect to a running server, so the socket has to be there
        // before it is started.
        ASSERT_TRUE(waitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(m_display)); }));
        // Ends in a blank so it can stand before any command: the shell reads it as an assignment
        // in run, and env does so in spawn.
        m_env = "DISPLAY=" + display + " ";
        m_wm = spawn(m_env + "openbox --sm-disable");
        // The manager needs a moment to take the screen.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    void TearDown() override
    {
        stopGame();
        // The manager goes before the server it is connected to. Waiting for each one reaps it, so
        // no zombie stays behind.
        for (pid_t pid : {m_wm, m_xvfb})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        HeadlessTest::TearDown();
    }

    // Starts a command in its own process; its pid.
    static pid_t spawn(const std::string& command, const std::string& log = "/dev/null")
    {
        // In the child, exec replaces the shell with env, and env replaces itself with the
        // program. The pid returned is therefore the program's own, and SIGTERM and waitpid reach
        // it directly.
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::execl("/bin/sh", "sh", "-c", ("exec env " + command + " >" + log + " 2>&1").c_str(), nullptr);
            ::_exit(127);
        }
        return pid;
    }
    void startGame(const std::string& flags = "")
    {
        const std::string log = writableDir() + "game.log";
        m_game = spawn(m_env + "SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy " SW_BINARY_DIR "/stonewatch --verbose --data-dir " +
                           writableDir() + "data " + flags,
                       log);
        // The condition also stores the id it finds in m_window, which later xdotool calls need.
        ASSERT_TRUE(waitFor([&] { return !(m_window = window()).empty(); })) << "no window:\n" << run("cat " + log);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // Closes the window as the player does, with the window manager's Alt+F4.
    void closeGame()
    {
        // The key press below names no window and goes to the one with the focus, so the game's
        // window is activated first.
        xdo("windowactivate --sync " + m_window);
        xdo("key --clearmodifiers alt+F4");
        int status = 0;
        // WNOHANG lets the poll give up on a game that hangs. Success reaps the process, so m_game
        // is reset below to keep stopGame from signalling a pid that is no longer the game's.
        ASSERT_TRUE(waitFor([&] { return ::waitpid(m_game, &status, WNOHANG) == m_game; })) << "still running";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        m_game = -1;
    }
    void stopGame()
    {
        if (m_game <= 0)
            return;
        ::kill(m_game, SIGTERM);
        ::waitpid(m_game, nullptr, 0);
        m_game = -1;
    }
    std::string window() const
    {
        // The anchors keep out windows that merely have the word in their title. With several
        // matches the first id is taken, with none the result is empty, which is what startGame
        // polls on.
        std::istringstream ids(run(m_env + "xdotool search --name '^Stonewatch$'"));
        std::string id;
        ids >> id;
        return id;
    }
    std::string xdo(const std::string& args) const { return run(m_env + "xdotool " + args); }
    Geometry geometry() const
    {
        // Filled from lines of the form KEY=number. A key that was not printed reads as 0, so a
        // failed call gives a 0x0 window, which fullScreen rejects.
        std::map<std::string, int> values;
        std::istringstream lines(xdo("getwindowgeometry --shell " + m_window));
        for (std::string line; std::getline(lines, line);)
            if (auto eq = line.find('='); eq != std::string::npos)
                values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        return Geometry{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
    }
    bool fullScreen() const
    {
        const Geometry g = geometry();
        // The size of the screen that SetUp gives Xvfb; the two must be changed together.
        return g.x == 0 && g.y == 0 && g.width == 1600 && g.height == 900;
    }

    int m_display = 0;
    std::string m_env;
    std::string m_window;
    pid_t m_xvfb = -1, m_wm = -1, m_game = -1;
};

TEST_F(DesktopWindow, FirstStartFillsTheWorkAreaAndF11TogglesFullScreenAndBack)
{
    startGame();
    const Geometry first = geometry();
    EXPECT_GT(first.y, 0) << "a framed window, not full screen";
    EXPECT_GE(first.width, 1500);
    EXPECT_LE(first.width, 1600);
    EXPECT_GE(first.height, 800);
    EXPECT_LE(first.y + first.height, 900) << "the frame fits the screen";

    xdo("key --window " + m_window + " F11");
    EXPECT_TRUE(waitFor([&] { return fullScreen(); })) << geometry().width << "x" << geometry().height;
    xdo("key --window " + m_window + " F11");
    // Leaving full screen is not enough: the width must also be the one from before the first F11.
    EXPECT_TRUE(waitFor([&] { return !fullScreen() && geometry().width == first.width; }));
    closeGame();
}

TEST_F(DesktopWindow, TheSizeAndModeComeBackAtTheNextStart)
{
    startGame();
    xdo("windowsize " + m_window + " 1000 640");
    ASSERT_TRUE(waitFor([&] { return geometry().width == 1000 && geometry().height == 640; }));
    const Geometry resized = geometry();
    closeGame();

    startGame();
    Geometry again = geometry();
    EXPECT_EQ(again.width, 1000);
    EXPECT_EQ(again.height, 640);
    EXPECT_EQ(again.x, resized.x) << "the place too, not crept by the title bar";
    EXPECT_EQ(again.y, resized.y);
    xdo("key --window " + m_window + " F11");
    // The game is closed only once full screen is reached, as the next start has to come up in the
    // mode this run ended in.
    ASSERT_TRUE(waitFor([&] { return fullScreen(); }));
    closeGame();

    startGame();
    EXPECT_TRUE(waitFor([&] { return fullScreen(); })) << "full screen is kept as the mode";
    xdo("key --window " + m_window + " F11");
    EXPECT_TRUE(waitFor([&] { return geometry().width == 1000; })) << "and the window still knows its size";
    closeGame();
}

// The game's log of this run, as the player would find it.
std::string runLog(const std::string& dataDir) { return run("cat " + dataDir + "/logs/stonewatch.log"); }

// The last volume the mixer reported, -1 before any.
int lastMixerVolume(const std::string& log)
{
    const std::string mark = "SdlMixerAudio: music volume ";
    // The search runs from the end because the log may hold several reports and only the latest
    // counts.
    const size_t at = log.rfind(mark);
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + mark.size());
}

TEST_F(DesktopWindow, TheMusicSliderSetsTheMixersVolume)
{
    // 1366x768: window pixels are the design's, y turned over.
    startGame("--window 1366x768 --level 1");
    const std::string data = writableDir() + "data";
    // P pauses once the camera has flown over the map.
    const auto paused = [&] { return runLog(data).find("battle keys: pause") != std::string::npos; };
    // One press at a time: a second before the first is seen would resume.
    ASSERT_TRUE(waitFor(
        [&] {
            xdo("key --window " + m_window + " p");
            return waitFor(paused, 1);
        },
        30));
    const int full = lastMixerVolume(runLog(data));
    EXPECT_GT(full, 0);
    // The music slider of the pause window: 260 wide about (673, 589).
    const int y = 768 - 589;
    // The slider spans x 543 to 803. The drag starts near its right end and lets go at 540, just
    // past the left end, so the volume must come down to 0.
    xdo("mousemove --window " + m_window + " 800 " + std::to_string(y) + " mousedown 1");
    xdo("mousemove --window " + m_window + " 700 " + std::to_string(y));
    xdo("mousemove --window " + m_window + " 540 " + std::to_string(y) + " mouseup 1");
    EXPECT_TRUE(waitFor([&] { return lastMixerVolume(runLog(data)) == 0; })) << runLog(data);
    // A click on the slider's middle should give about half. The bounds are wide: with a full
    // volume of 90, values from 31 to 59 would pass.
    xdo("mousemove --window " + m_window + " 673 " + std::to_string(y) + " click 1");
    EXPECT_TRUE(waitFor([&] {
        const int half = lastMixerVolume(runLog(data));
        return half > full / 3 && half < full * 2 / 3;
    })) << lastMixerVolume(runLog(data)) << " of " << full;
    closeGame();
}

} // namespace
