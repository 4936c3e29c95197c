// The designer and test tools of the host: input scripts and their recording,
// the content validator, and the autoplay's results and determinism.
#include "engine/backend/DesktopView.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "host/InputMapper.h"
#include "host/InputScript.h"
#include "host/Validator.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Tests input scripts, their recording and replay, the content validator and the built program.
// The script and validator tests call the host classes in this process; the later ones start the
// stonewatch binary through runGame and judge it by its exit code, its output, the pictures it
// draws or the save it leaves. Where a save is checked, the program gets this process's writable
// directory as its data directory, and the user data is reset before it is read back. This helper
// turns a parsed script into text lines, so that expectations can be written as plain strings.
std::vector<std::string> scriptLines(const host::InputScript& script)
{
    std::vector<std::string> out;
    for (const auto& e : script.events) {
        if (e.type == host::ScriptEvent::Type::Input)
            out.push_back(host::formatAction(e.frame, e.action));
        else if (e.type == host::ScriptEvent::Type::Screenshot)
            out.push_back(std::to_string(e.frame) + " screenshot " + e.file.generic_string());
        else
            out.push_back(std::to_string(e.frame) + " end");
    }
    return out;
}

// Parses each text and compares the resulting events, in order, with the lines expected. The
// shorthands tap, drag and key must come out as plain down, move, up, keydown and keyup events.
TEST(InputScript, ShorthandsBecomeWhatTheMapperHears)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // A tap is a down on its frame and an up on the next: 5 gives 5 and 6. The two-step drag from
    // frame 1 moves half way on frame 2 and arrives on frame 3, where it also lifts. Events are
    // put in frame order, so the keydown of frame 2 comes before the key of frame 3, while the
    // three events of frame 9 keep the order they were written in.
    const Case cases[] = {
        {"5 tap 10 20", {"5 down 10 20", "6 up 10 20"}},
        {"1 drag 0 0 100 50 2", {"1 down 0 0", "2 move 50 25", "3 move 100 50", "3 up 100 50"}},
        {"3 key back\n2 keydown Space # comment", {"2 keydown Space", "3 keydown Back", "4 keyup Back"}},
        {"7 wheel 0 -1.5\n\n# only a comment\n8 move 1.25 2", {"7 wheel 0 -1.5", "8 move 1.25 2"}},
        {"9 screenshot shots/a.png\n9 cancel\n9 end", {"9 screenshot /base/shots/a.png", "9 cancel", "9 end"}},
    };
    for (const Case& c : cases) {
        host::InputScript script;
        std::string error;
        ASSERT_TRUE(host::parseInputScript(c.text, "s", "/base", script, error)) << c.text << ": " << error;
        EXPECT_EQ(scriptLines(script), c.lines) << c.text;
    }
    host::InputScript seeded;
    std::string error;
    // The seed line stands without a frame and may be negative; the last frame comes from the
    // events, here 1.
    ASSERT_TRUE(host::parseInputScript("seed -12\n1 up 0 0", "s", "/base", seeded, error));
    EXPECT_EQ(seeded.seed, -12);
    EXPECT_EQ(seeded.lastFrame(), 1);
}

TEST(InputScript, FaultsNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0 tap 1 1", "s:1: a line starts with its frame"},
        {"\nx tap 1 1", "s:2: a line starts with its frame"},
        {"1 tap 1", "s:1: tap takes 2 numbers"},
        {"1 tap 1 nan", "s:1: 'nan' is not a number"},
        {"1 drag -3e38 0 3e38 0", "s:1: '-3e38' is not a number"},
        {"1 key Hyper", "s:1: no key named 'Hyper'"},
        {"1 fly 1 1", "s:1: unknown event 'fly'"},
        {"1 drag 0 0 1 1 0", "s:1: drag takes from 1 to 10000 steps"},
        {"1 screenshot ../out.png", "s:1: a screenshot goes beside the script"},
        {"1 screenshot /tmp/out.png", "s:1: a screenshot goes beside the script"},
        {"1 screenshot out.bmp", "s:1: a screenshot is a .png file"},
        {"seed x", "s:1: seed needs one whole number"},
        {"1", "s:1: no event after the frame"},
    };
    for (const Case& c : cases) {
        host::InputScript script;
        std::string error;
        EXPECT_FALSE(host::parseInputScript(c.text, "s", "/base", script, error)) << c.text;
        // rfind with position 0 can match at the start alone, so this is a prefix test: the
        // message may go on after the expected words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave: " << error;
    }
}

TEST(InputScript, EveryKeyNameReadsBack)
{
    // Walks the key codes by number, so it relies on Back being the lowest and Alt the highest of
    // the keys to be tested; a key placed outside that range would not be covered.
    for (int code = static_cast<int>(engine::KeyCode::Back); code <= static_cast<int>(engine::KeyCode::Alt); ++code) {
        const auto key = static_cast<engine::KeyCode>(code);
        EXPECT_EQ(host::keyFromName(host::keyName(key)), key) << host::keyName(key);
    }
}

// A real (hidden, offscreen) window: the player's mouse and keys reach the
// mapper as SDL events, and everything heard is written down.
class RecordAndReplay : public sw_test::HeadlessTest {
protected:
    // Builds the path an event takes: window, view, director, scene, node, listeners. The
    // listeners write what reaches them into heard, stamped with the current frame, which is what
    // the test compares between the live run and the replay.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        m_window = SDL_CreateWindow("replay", 0, 0, 1366, 768, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr) << SDL_GetError();
        m_view = engine::make_intrusive<engine::DesktopView>(m_window);
        // The design size equals the window size, so one window pixel is one design unit and the y
        // axis is the one thing that changes: window y 200 is heard as 768 - 200 = 568.
        m_view->setDesignResolutionSize(1366, 768);
        engine::Director::shared().setView(m_view.get());
        engine::Scene* scene = runEmptyScene();
        m_node = engine::Node::create();
        scene->addChild(m_node.get());
        auto touches = engine::EventListenerTouchOneByOne::create();
        // This lambda is local to SetUp but is called long after it returns, so the touch
        // callbacks below copy it with [=]; a reference to it would dangle.
        auto heardTouch = [this](const char* what, engine::Touch* t) {
            heard.push_back(std::to_string(frame) + " " + what + " " + std::to_string(int(t->getLocation().x)) + "," +
                            std::to_string(int(t->getLocation().y)));
        };
        touches->onTouchBegan = [=](engine::Touch* t, engine::Event*) {
            heardTouch("began", t);
            return true;
        };
        touches->onTouchMoved = [=](engine::Touch* t, engine::Event*) { heardTouch("moved", t); };
        touches->onTouchEnded = [=](engine::Touch* t, engine::Event*) { heardTouch("ended", t); };
        touches->onTouchCancelled = [=](engine::Touch* t, engine::Event*) { heardTouch("cancelled", t); };
        auto keys = engine::EventListenerKeyboard::create();
        // Releases are listened to, not presses, which is why the session below can send a lone
        // SDL_KEYUP for Escape and still have it heard as Back.
        keys->onKeyReleased = [this](engine::KeyCode k, engine::Event*) {
            heard.push_back(std::to_string(frame) + " key " + host::keyName(k));
        };
        auto mouse = engine::EventListenerMouse::create();
        mouse->onMouseScroll = [this](engine::EventMouse* e) {
            heard.push_back(std::to_string(frame) + " wheel " + std::to_string(int(e->getScrollY())));
        };
        auto& events = engine::Director::shared().getEventDispatcher();
        events.addEventListenerWithSceneGraphPriority(touches.get(), m_node.get());
        events.addEventListenerWithSceneGraphPriority(keys.get(), m_node.get());
        events.addEventListenerWithSceneGraphPriority(mouse.get(), m_node.get());
    }
    // The order matters: the director is given a plain view before m_view is let go, and the
    // window that view was built on is destroyed after both. SDL is shut down last, once no window
    // is left.
    void TearDown() override
    {
        m_node->removeFromParent();
        engine::Director::shared().setView(engine::make_intrusive<engine::View>().get());
        m_view = nullptr;
        HeadlessTest::TearDown();
        if (m_window)
            SDL_DestroyWindow(m_window);
        SDL_Quit();
    }

    // Coordinates are window pixels with y growing downwards, as SDL reports them, not the places
    // the listeners hear.
    SDL_Event button(Uint32 type, int x, int y) const
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }

    // One entry for each event heard, such as '3 began 100,568' or '8 wheel -2'. The test empties
    // it between the live run and the replay.
    std::vector<std::string> heard;
    // The test's loops count with this member rather than a local variable, because the listeners
    // read it to stamp their entries.
    long frame = 0;
    engine::IntrusivePtr<engine::DesktopView> m_view;

private:
    // A raw handle owned by the fixture; TearDown destroys it.
    SDL_Window* m_window = nullptr;
    engine::IntrusivePtr<engine::Node> m_node;
};

// Plays a session through a mapper with a recorder attached, then reads the file back and plays it
// through a second mapper. Both runs must be heard alike, frame by frame.
TEST_F(RecordAndReplay, ARecordedSessionReplaysAsPlayed)
{
    const std::string file = writableDir() + "/session.txt";
    std::map<long, std::vector<SDL_Event>> played;
    played[3] = {button(SDL_MOUSEBUTTONDOWN, 100, 200)};
    played[4] = {motion(150, 200), motion(180, 210)};
    played[6] = {button(SDL_MOUSEBUTTONUP, 200, 220)};
    SDL_Event escape{};
    escape.type = SDL_KEYUP;
    escape.key.keysym.sym = SDLK_ESCAPE;
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    played[8] = {wheel, escape};
    // This press is never released, so there is a touch still held for cancelAll to cancel on
    // frame 10.
    played[9] = {button(SDL_MOUSEBUTTONDOWN, 300, 300)};
    constexpr long kFrames = 11;
    {
        host::InputMapper input(*m_view);
        host::InputRecorder recorder;
        std::string error;
        ASSERT_TRUE(recorder.open(file, 7, error)) << error;
        // The recorder takes the mapper's actions, not the raw SDL events. They are already
        // converted from window pixels, so the replay can do without a window.
        input.onAction = [&](const host::InputAction& a) { recorder.add(frame, a); };
        for (frame = 1; frame <= kFrames; ++frame) {
            for (const SDL_Event& e : played[frame])
                input.handle(e);
            // The window loses focus with the button held.
            if (frame == 10)
                input.cancelAll();
            // Input goes in before the frame is stepped, and the replay loop keeps the same order;
            // otherwise the two runs could differ by a frame.
            stepFrames(1);
        }
        // The last action falls on frame 10, but the recording is closed at 11, so the replay has
        // to run through that quiet last frame as well.
        recorder.close(kFrames);
    }
    const std::vector<std::string> live = heard;
    // Two presses, two moves, one release, one wheel turn, one key and one cancel make eight.
    ASSERT_EQ(live.size(), 8u);
    // The cancel is heard where the button went down: x 300, and y 768 - 300 = 468.
    EXPECT_EQ(live.back(), "10 cancelled 300,468");
    heard.clear();

    host::InputScript script;
    std::string error;
    ASSERT_TRUE(host::loadInputScript(file, script, error)) << error;
    EXPECT_EQ(script.seed, 7);
    host::ScriptPlayer player(script);
    host::InputMapper replay; // headless: no window to convert from
    // The player is asked about the frame just done before the next one starts, so the loop leaves
    // frame one past the last. That is why frame - 1 is compared with kFrames.
    for (frame = 1; !player.finishedAfter(frame - 1); ++frame) {
        EXPECT_TRUE(player.deliver(frame, replay).empty());
        stepFrames(1);
    }
    EXPECT_EQ(frame - 1, kFrames);
    EXPECT_EQ(heard, live);
}

// --- the validator ---

TEST(Validator, FindsEachKindOfFaultInABrokenTree)
{
    // Each expected text must be the start of some reported fault. Order is not checked, and
    // further faults do not fail the test unless they match one of the exclusions at the end.
    const auto faults = host::validateContent(std::string(SW_TEST_DATA) + "/validator");
    std::vector<std::string> texts;
    for (const auto& f : faults)
        texts.push_back(f.text());
    const char* const expected[] = {
        "atlases/a.plist:1: the atlas picture 'atlases/a.png' does not exist",
        "ini/broken.xml:2: unparsable XML",
        "ini/data.xml:5: no file 'ini/data/gone.xml'",
        "ini/data/gun.xml:3: 'gun' level 1 has a damage of 0",
        "ini/data/runner.xml:3: 'runner' level 1 has a velocity of 0",
        "ini/layer.xml:3: #missing# is in no language pack",
        "ini/layer.xml:4: no picture or atlas frame 'images/nofile.png'",
        "ini/layer.xml:5: no file 'ini/nowhere.xml'",
        "ini/level_dependencies.xml:2: level 0 depends on level 1, which is not before it",
        "ini/level_dependencies.xml:4: level 3 has no map file within the levels read",
        "ini/level_dependencies.xml:4: level 3 depends on level 4, which has no map file",
        "ini/maps/map0.xml:1: in normal mode the level starts with no lives",
        "ini/maps/map0.xml:1: in hard mode the level starts with no lives",
        "ini/maps/map0.xml:6: the unit 'stray' has no entry in the upgrade data",
        "ini/maps/map0.xml:9: no unit file ini/units/nobody.xml",
        "ini/maps/map0.xml:10: the creep 'runner' has no health rate",
        "ini/maps/map0.xml:11: route index 5 does not exist",
        "ini/maps/map0.xml:12: the wave sends 'runner' to the left lane of route index 0, which has none",
        "ini/maps/map0.xml:13: the creep 'stray' has no entry in the upgrade data",
        "ini/maps/map0.xml:14: route index 0 is for earth units, so the sky creep 'flyer' goes to another route or none",
        "ini/maps/map3.xml:1: level 3 is never offered: levels are counted from map0.xml up to the first missing file, "
        "and ini/maps/map2.xml is missing",
        "ini/units/flyer.xml:1: effect_on_shoot names no effect: 'type:lightning'",
        "ini/units/runner.xml:5: the atlas 'atlases/a.plist' has no frame 'nope.png'",
        "ini/units/stray.xml:1: the unit 'stray' has no entry in the upgrade data",
        "ini/units/stray.xml:1: no picture or atlas frame 'images/square.png'",
        "ini/units/towers/gun1.xml:1: the machine has no 'sleep' to 'seetarget' transition",
        "ini/units/towers/gun1.xml:1: no allowtargets",
        "ini/units/towers/gun1.xml:1: the 'lighting' effect needs the file 'ini/units/towers/tesla_shoot0.xml'",
        "ini/units/towers/gun1.xml:1: the 'lighting' effect needs the file 'ini/units/towers/tesla_shoot2.xml'",
        "ini/units/towers/tesla_shoot1.xml:1: the atlas 'atlases/a.plist' has no frame 'gone.png'",
        "lang/languages.xml:4: 'short' has 1 of 2 texts",
    };
    for (const char* want : expected) {
        const bool found = std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(want, 0) == 0; });
        EXPECT_TRUE(found) << "missing: " << want;
    }
    // Nothing is said about what is sound: the first wave, the good frame, the #hello# key, the
    // action file that is no unit.
    for (const std::string& t : texts) {
        EXPECT_EQ(t.find("tesla_shoot1.xml' effect"), std::string::npos) << t;
        EXPECT_EQ(t.find("'tesla_shoot1' has no entry"), std::string::npos) << t;
        EXPECT_EQ(t.find("map0.xml:8:"), std::string::npos) << t;
        EXPECT_EQ(t.find("map1.xml"), std::string::npos) << t;
        EXPECT_EQ(t.find("f1.png"), std::string::npos) << t;
        EXPECT_EQ(t.find("#hello#"), std::string::npos) << t;
    }
}

TEST(Validator, TheShippedContentPasses)
{
    // Warnings name what the game does without on purpose.
    for (const auto& f : host::validateContent(SW_CONTENT_DIR))
        if (!f.warning)
            ADD_FAILURE() << f.text();
}

// --- the program itself ---

struct GameRun {
    // Stays -1 when the pipe cannot be opened or the shell does not exit normally, so such a run
    // matches none of the codes the tests expect.
    int code = -1;
    std::string out;
};

// The program's log (its standard error) goes with the output when asked for.
GameRun runGame(const std::string& args, bool withLog = false)
{
    // The arguments reach the shell unquoted: it splits them at spaces, so a path passed in them
    // must hold no spaces or shell characters.
    const std::string command = std::string(SW_BINARY_DIR) + "/stonewatch " + args + (withLog ? " 2>&1" : " 2>/dev/null");
    GameRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buf[4096];
    // The output is read to its end before pclose, as a program with a full pipe would wait for a
    // reader. fread returns 0 at the end, which stops the loop.
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe))
        run.out.append(buf, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code itself, so the code has to be taken out of
    // it.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Returns the raw text of the first value under that name, or an empty string if there is none.
// Strings keep their quotes, so a won game reads as "won" with the quotes included, while the seed
// 8 reads as a bare 8.
std::string field(const std::string& json, const std::string& name)
{
    std::smatch m;
    // Matches a string, an array up to its first closing bracket, or a whole number, with no space
    // after the colon. An array inside an array would be cut short, and 2.5 would read as 2.
    const std::regex pattern("\"" + name + "\":(\"[^\"]*\"|\\[[^\\]]*\\]|-?[0-9]+)");
    return std::regex_search(json, m, pattern) ? m[1].str() : "";
}

TEST(Autoplay, SameSeedSameHashesHeadlessOrNotAnotherSeedOthers)
{
    // Ends in the seed option and a space, so that a seed, and further options after it, can be
    // appended directly.
    const std::string base = "--headless --autoplay --level 1 --seed ";
    const GameRun first = runGame(base + "7");
    const GameRun again = runGame(base + "7");
    const GameRun other = runGame(base + "8");
    // An offscreen window draws every frame, and must not change what happens.
    // Drawing is slow on the software rasteriser: the first wave is enough.
    const GameRun windowed = runGame("--autoplay --level 1 --seed 7 --frames 1600");
    // Cut at the same 1600 frames as the windowed run, since the results of a whole game could not
    // be compared with those of a shortened one.
    const GameRun headlessCut = runGame(base + "7 --frames 1600");
    ASSERT_EQ(first.code, 0) << first.out;
    // Makes sure the first wave falls within the cut; otherwise the two comparisons below could
    // agree on a battle in which nothing had happened.
    EXPECT_NE(field(headlessCut.out, "waves").find("\"wave\":1"), std::string::npos) << headlessCut.out;
    EXPECT_EQ(field(windowed.out, "waves"), field(headlessCut.out, "waves"));
    EXPECT_EQ(field(windowed.out, "hash"), field(headlessCut.out, "hash"));
    const std::string waves = field(first.out, "waves");
    EXPECT_NE(waves.find("\"wave\":5"), std::string::npos) << first.out;
    EXPECT_EQ(waves, field(again.out, "waves"));
    EXPECT_EQ(field(first.out, "hash"), field(again.out, "hash"));
    // Without this, a hash that did not depend on the play at all would pass the equality checks.
    EXPECT_NE(field(first.out, "hash"), field(other.out, "hash"));
    EXPECT_EQ(field(other.out, "seed"), "8");
}

// Both runs use the same level and seed, so the difference in the result comes from the bot. The
// idle one spends nothing and loses, which shows that the level is not won by itself.
TEST(Autoplay, TheReferenceBotWinsTheFirstLevelAndTheIdleBotLosesIt)
{
    const GameRun bot = runGame("--headless --autoplay --level 1 --seed 3");
    EXPECT_EQ(field(bot.out, "result"), "\"won\"") << bot.out;
    EXPECT_NE(field(bot.out, "stars"), "0");
    EXPECT_NE(field(bot.out, "spent"), "0");
    const GameRun idle = runGame("--headless --autoplay idle --level 1 --seed 3");
    EXPECT_EQ(field(idle.out, "result"), "\"lost\"") << idle.out;
    EXPECT_EQ(field(idle.out, "spent"), "0");
    EXPECT_EQ(field(idle.out, "bot"), "\"idle\"");
}

// Reaching the frame limit is a result of its own, not a failure: the exit code is 0 and the
// result says that the battle was not decided.
TEST(Autoplay, ARunCutShortSaysSo)
{
    const GameRun cut = runGame("--headless --autoplay --level 1 --seed 3 --frames 600");
    EXPECT_EQ(cut.code, 0);
    EXPECT_EQ(field(cut.out, "result"), "\"unfinished\"") << cut.out;
    EXPECT_EQ(field(cut.out, "frames"), "600");
    EXPECT_NE(field(cut.out, "hash"), "\"0000000000000000\"");
}

TEST(Autoplay, UsageFaults)
{
    struct Case {
        const char* args;
        int code;
    };
    // Code 2 stands for a command line that cannot be run, apart from the 1 that validation gives
    // for faulty content. The cases are a level without a file, autoplay without a level, an
    // unknown bot, an unknown mode, a mode with neither autoplay nor level, and validation
    // combined with autoplay.
    const Case cases[] = {
        {"--headless --autoplay --level 40 --seed 1", 2}, // no such level file
        {"--headless --autoplay", 2},
        {"--headless --autoplay sometimes --level 1", 2},
        {"--headless --autoplay --level 1 --mode easy", 2},
        {"--headless --mode hard", 2},
        {"--validate --autoplay --level 1", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runGame(c.args).code, c.code) << c.args;
}

// Reads in binary so that the bytes of a picture stay as they are. A file that cannot be opened
// gives an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The battle in an offscreen window: the wave called from its icon, the map
// dragged; the recording of that session, replayed, draws the same picture.
TEST(Replay, ARecordedBattleReplaysToTheSamePicture)
{
    std::string dir = (fs::temp_directory_path() / "sw-replay-XXXXXX").string();
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const fs::path base(dir);
    // A screenshot is written beside its script, so this one lands in base. The drag takes 15
    // steps from frame 320 and is over by frame 335, well before the picture at 480.
    std::ofstream(base / "play.txt") << "seed 5\n300 tap 150 568\n320 drag 700 400 500 350 15\n480 screenshot played.png\n";
    std::ofstream(base / "idle.txt") << "seed 5\n480 screenshot idle.png\n";
    // Each run from fresh saves, as the recording began: what the first run saved (a creep
    // met, its card shown) must not change what the next one draws.
    auto game = [&](const char* data) {
        return "--level 1 --data-dir " + (base / data).string() + " --input-script ";
    };
    ASSERT_EQ(runGame(game("played") + (base / "play.txt").string() + " --record-input " + (base / "rec.txt").string())
                  .code,
              0);
    // The picture is taken on the same frame as the first, under another name so that both remain
    // to be compared. The line can simply be appended, as the parser sorts events by frame.
    std::ofstream(base / "rec.txt", std::ios::app) << "480 screenshot replayed.png\n";
    ASSERT_EQ(runGame(game("replayed") + (base / "rec.txt").string()).code, 0);
    ASSERT_EQ(runGame(game("idle") + (base / "idle.txt").string()).code, 0);

    const std::string played = readAll(base / "played.png");
    // Two unreadable pictures would both be empty and compare as equal, so the first one is
    // checked before the comparison.
    ASSERT_FALSE(played.empty());
    // Compared with == inside EXPECT_TRUE, so a mismatch does not print two whole binary files
    // into the test log.
    EXPECT_TRUE(played == readAll(base / "replayed.png"));
    // The input changed what is drawn, so the comparison means something.
    EXPECT_FALSE(played == readAll(base / "idle.png"));
    std::error_code ec;
    fs::remove_all(base, ec);
}

// A battle played through the program from a script, on a save that holds two powder kegs: the
// wave called, the keg chosen in the panel and dropped on the grass (refused, kept), chosen again
// and dropped on the walkers' road (taken: the save holds one keg fewer).
class BonusItemFlow : public sw_test::HeadlessTest {};

TEST_F(BonusItemFlow, AKegDroppedFromThePanelOnTheRoadIsSpentOnce)
{
    UserData::shared().bonusitem_add("bomb", 2);
    // The kegs have to be on disk before the program starts, because it is a separate process and
    // finds them through the data directory it is given.
    ASSERT_TRUE(UserData::shared().save());
    __userdata::reset();
    const fs::path script = fs::path(writableDir()) / "keg.txt";
    std::ofstream(script) << "seed 5\n"
                             "300 tap 150 568\n"   // the wave's icon
                             "1560 tap 160 60\n"   // the keg, refilled by now
                             "1570 tap 100 208\n"  // grass, far from the road
                             "1580 tap 160 60\n"
                             "1590 tap 330 590\n"  // the road the creeps walk in on
                             "1700 end\n";
    // The places above are those of this window (the map drawn at 1:1 over it).
    const GameRun run = runGame("--window 1024x768 --level 1 --data-dir " + writableDir() + " --input-script " +
                                    script.string(),
                                true);
    ASSERT_EQ(run.code, 0) << run.out;
    // This needs the log, which is why runGame is called with true: without it the standard error
    // would be dropped and the search could not find such a line there.
    EXPECT_EQ(run.out.find("bonus item"), std::string::npos) << run.out;

    __userdata::reset();
    // Two kegs less the one dropped on the road leave 1. A count of 0 would mean that the refused
    // drop was charged too, and 2 that neither drop was.
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1) << "one keg spent: the refused drop cost nothing";
}

// Runs validation through the program, which also builds the files with the game's loaders.
// Shipped content must give exit code 0, and the broken tree 1 together with faults from both the
// reading and the building.
TEST(Validate, ExitCodeSaysWhetherAnythingIsWrongAndFilesAreBuiltToo)
{
    const GameRun shipped = runGame("--validate");
    EXPECT_EQ(shipped.code, 0) << shipped.out;
    const GameRun broken = runGame("--validate --content " + std::string(SW_TEST_DATA) + "/validator");
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.out.find("ini/broken.xml:2: "), std::string::npos) << broken.out;
    // Only the game's own loaders know every type name.
    EXPECT_NE(broken.out.find("ini/typo.xml:1: when built: kxObjectFactory say: type [nosuchtype] not registred"),
              std::string::npos)
        << broken.out;
    // This file has faults of other kinds, but its node types are known, so the factory must not
    // complain about it.
    EXPECT_EQ(broken.out.find("ini/layer.xml:1: when built: kxObjectFactory"), std::string::npos) << broken.out;
    // An action file beside the units is played, not built as a unit.
    EXPECT_NE(broken.out.find("ini/units/towers/tesla_shoot1.xml:1: when built: cannot create animation. Path [a::gone.png]"),
              std::string::npos)
        << broken.out;
    EXPECT_EQ(broken.out.find("tesla_shoot1.xml:1: when built: Unit"), std::string::npos) << broken.out;
}

} // namespace

// The session script of a first level won through the real screens: title, map, the launch
// dialog, the battle with its towers built and its first wave called, the victory, Back to
// the map. Its screenshots are for a designer's eyes and need a window; the play is the same
// without one, so it runs headless here.
class WinFlow : public sw_test::HeadlessTest {};

TEST_F(WinFlow, TheWinScriptWinsTheFirstLevelWithThreeStars)
{
    std::ifstream in(std::string(SW_TEST_DATA) + "/flow/win_1366.txt");
    const fs::path script = fs::path(writableDir()) / "win.txt";
    std::ofstream out(script);
    for (std::string line; std::getline(in, line);)
        if (line.find(" screenshot ") == std::string::npos)
            out << line << "\n";
    // Closed by hand because the stream lives to the end of the test: lines still in its buffer
    // would be missing when the program reads the script.
    out.close();
    const GameRun run = runGame("--headless --data-dir " + writableDir() + " --input-script " + script.string(), true);
    ASSERT_EQ(run.code, 0) << run.out;

    // The program has changed the save on disk since this process started, so the state held here
    // is dropped before the result is read.
    __userdata::reset();
    // Levels are counted from 0 here, so index 0 is the first level.
    EXPECT_TRUE(UserData::shared().level_isComplite(0));
    EXPECT_EQ(UserData::shared().level_getScoresByIndex(0, 0), 3);
}
