/*
 * Settles the options of one run (content directory, input script, seed, data directory), sets up
 * files and the shared Director, then validates the content or drives a headless or windowed frame
 * loop. Content chooses what runs and forwards lifecycle changes, Session wraps each step with
 * script, recording and bot work, and Window holds SDL, the GL context and the desktop view. Both
 * loops call beforeFrame, Director::step and afterFrame in that order, which ties input to frame
 * numbers. Teardown runs the other way: content stops first, then the sound device closes, then
 * the window goes.
 */
#include "host/Host.h"

#include "engine/audio/AudioEngine.h"
#include "engine/backend/DesktopView.h"
#include "engine/backend/GLRenderer.h"
#include "engine/backend/SdlMixerAudio.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "app/GameApp.h"
#include "host/AppFactory.h"
#include "host/Autoplay.h"
#include "host/ContentLookup.h"
#include "host/Demos.h"
#include "host/DesktopWindow.h"
#include "host/DeviceHandlers.h"
#include "host/FramePacer.h"
#include "host/FrameStats.h"
#include "host/GameStart.h"
#include "host/InputMapper.h"
#include "host/InputScript.h"
#include "host/JavaSide.h"
#include "host/RunLog.h"
#include "host/Validator.h"
#include "progress/store/SaveWriter.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace host {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Headless and fixed-step runs advance by exactly this much per frame, whatever the wall clock
// says, so 60 frames make one second of game time.
constexpr float kStep = 1.f / 60.f;
// One sixtieth of a second is 16666.67 microseconds; rounding up puts clock-paced loops a hair
// under 60 frames a second.
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
// Longer stalls (a debugger, a dragged window) are not replayed as one huge step.
constexpr float kMaxStep = 0.25f;

// What the host runs: the registered app, a demo or an empty scene.
class Content {
public:
    // Picks the content in a fixed order: a named demo, then autoplay, then the app from makeApp,
    // then an empty scene. On false the caller still has to call stop(), because an app may
    // already have been created and is held in m_app.
    bool start(const HostOptions& options, const HostSettings& settings, const AppFactory& makeApp)
    {
        auto& director = engine::Director::shared();
        // Scripted runs log a frame counter; free play in a window stays quiet.
        m_countFrames = options.headless || options.frames.has_value();
        if (!options.demo.empty()) {
            // Set before the factory runs, so the demo's scene is built against this design size.
            director.getView()->setDesignResolutionSize(1366, 768);
            const DemoFactory* factory = findDemo(options.demo);
            // An unknown name and a factory that returns null both end up as a null scene, so the
            // one check below covers the two cases.
            auto scene = engine::IntrusivePtr<engine::Scene>::adopt(factory ? (*factory)() : nullptr);
            if (!scene) {
                engine::log("host: demo '%s' made no scene", options.demo.c_str());
                return false;
            }
            director.runWithScene(scene.get());
            return true;
        }
        if (!options.autoplay.empty())
            return startAutoplay(options);
        // makeApp may be empty or may return null. Either way m_app stays null and the run falls
        // through to the empty scene.
        if (makeApp)
            m_app = engine::IntrusivePtr<engine::Application>::adopt(makeApp(settings));
        if (m_app) {
            if (!m_app->applicationDidFinishLaunching()) {
                engine::log("host: the application did not finish launching");
                return false;
            }
            return true;
        }
        engine::log("host: no application given; running an empty scene");
        director.getView()->setDesignResolutionSize(1366, 768);
        director.runWithScene(engine::Scene::create().get());
        return true;
    }

    // Null except in an autoplay run; Session uses this as its test for whether a bot is playing.
    [[nodiscard]] Autoplay* autoplay() const { return m_autoplay.get(); }

    // Logs frames 60, 120, 180 and so on, about once per second of fixed-step time. The frame
    // number passed in is already counted, so the first call has frame 1.
    void frameDone(uint64_t frame)
    {
        if (m_countFrames && frame % 60 == 0)
            engine::logDebug("frame %llu", static_cast<unsigned long long>(frame));
    }

    // Losing focus and being minimized can both be reported for one user action. The m_background
    // flag lets the first through and drops the second, so the app gets one call per change,
    // paired with one enterForeground.
    void enterBackground()
    {
        if (m_background)
            return;
        m_background = true;
        if (m_app)
            m_app->applicationDidEnterBackground();
    }

    void enterForeground()
    {
        if (!m_background)
            return;
        m_background = false;
        if (m_app)
            m_app->applicationWillEnterForeground();
    }

    // Must be called explicitly, as there is no destructor to do it. The bot goes first, while the
    // director and the app still exist; the director is reset before the app is released.
    void stop()
    {
        m_autoplay.reset();
        engine::Director::shared().reset();
        m_app = nullptr;
        // The last saves are on disk before the process (and a scratch folder) goes.
        atomic_file::finishWrites();
    }

private:
    // Builds the game itself instead of using makeApp. Any mode other than "hard" plays as normal,
    // and any autoplay value other than "idle" selects the reference bot.
    bool startAutoplay(const HostOptions& options)
    {
        m_app = prepareGame();
        AutoplayOptions play;
        play.level = static_cast<int>(*options.level);
        play.mode = options.mode == "hard" ? GameMode::hard : GameMode::normal;
        // runHost has already chosen a seed for autoplay runs, so the 0 is just a fallback.
        play.seed = options.seed.value_or(0);
        play.bot = options.autoplay == "idle" ? Bot::idle : Bot::reference;
        play.allUpgrades = options.allUpgrades;
        m_autoplay = std::make_unique<Autoplay>(play);
        return m_autoplay->start();
    }

    std::unique_ptr<Autoplay> m_autoplay;
    engine::IntrusivePtr<engine::Application> m_app;
    bool m_countFrames = false;
    bool m_background = false;
};

// Problems here are logged and not returned: the run goes on with whatever directories it has. The
// run log is opened only after the data directory has proved to exist and be writable, since it is
// kept there.
void prepareFiles(const HostOptions& options)
{
    // The error_code overloads report through ec instead of throwing, so an unusable path cannot
    // end the run here.
    std::error_code ec;
    fs::create_directories(options.dataDir, ec);
    // The game still runs without a usable data directory, it just cannot keep its saves.
    if (!fs::is_directory(options.dataDir, ec))
        engine::log("host: cannot create the data directory '%s' (%s); nothing will be saved",
                    options.dataDir.c_str(), ec ? ec.message().c_str() : "not a directory");
    else if (::access(options.dataDir.c_str(), W_OK) != 0)
        engine::log("host: the data directory '%s' is not writable; nothing will be saved", options.dataDir.c_str());
    else
        openRunLog(options.dataDir);
    engine::logDebug("host: content from '%s', saves in '%s'", options.contentDir.c_str(), options.dataDir.c_str());
    if (!fs::is_directory(options.contentDir, ec))
        engine::log("host: the content directory '%s' does not exist; no resources will be found",
                    options.contentDir.c_str());
    auto& files = engine::FileUtils::shared();
    files.setResourceRoot(options.contentDir);
    files.setSearchPaths({""});
    files.setWritablePath(options.dataDir);
}

// Without a limit this is always false. A limit of 0 is reached before the first frame, and a
// limit of 120 lets frames 1 to 120 run.
bool reachedFrameLimit(const HostOptions& options, long frames) { return options.frames && frames >= *options.frames; }

// What a run does around each frame besides stepping it: scripted input,
// recording, the bot, and the screenshots a script asks for.
class Session {
public:
    // Keeps references only, so both the options and the content must outlive the session. runHost
    // passes its own adjusted copy of the options, not the caller's.
    Session(const HostOptions& options, Content& content) : m_options(options), m_content(content) {}

    // Call before attach(), which looks at m_recording to decide whether to hook the mapper. The
    // seed is handed to the recorder along with the file, since a replay needs the same random
    // sequence as well as the same input.
    bool open(std::optional<InputScript> script, long seed)
    {
        if (script)
            m_player.emplace(std::move(*script));
        if (!m_options.recordInput.empty()) {
            std::string error;
            if (!m_recorder.open(m_options.recordInput, seed, error)) {
                engine::log("host: %s", error.c_str());
                return false;
            }
            m_recording = true;
        }
        return true;
    }

    // The mapper must stay alive until finish(), which removes the callback again.
    void attach(InputMapper& input)
    {
        m_input = &input;
        // Input arriving between frames takes effect in the next one, hence the + 1: after 10
        // finished frames an action is stored for frame 11. beforeFrame() asks the player for the
        // same number, so a replay lands on the same frame.
        if (m_recording)
            input.onAction = [this](const InputAction& action) { m_recorder.add(m_frames + 1, action); };
    }

    // Scripted and bot runs need no pacing: nobody watches them in real time.
    [[nodiscard]] bool unpaced() const { return m_player || m_content.autoplay(); }
    // Recording needs the fixed step but is missing from unpaced(): a person is playing, so it
    // must run in real time, yet each frame has to advance the same amount when it is replayed.
    [[nodiscard]] bool fixedStep() const { return m_player || m_recording || m_content.autoplay(); }

    // Before frame (frames + 1) is stepped; returns the screenshots due after it.
    std::vector<fs::path> beforeFrame()
    {
        std::vector<fs::path> shots;
        // Script input goes in before the bot acts and before the frame is stepped, so the step
        // sees both.
        if (m_player && m_input)
            shots = m_player->deliver(m_frames + 1, *m_input);
        if (Autoplay* bot = m_content.autoplay())
            bot->beforeFrame();
        return shots;
    }

    // After a frame; true when the run is over.
    bool afterFrame()
    {
        ++m_frames;
        if (Autoplay* bot = m_content.autoplay()) {
            bot->afterFrame();
            if (bot->finished())
                return true;
        }
        return m_player && !m_options.frames && m_player->finishedAfter(m_frames);
    }

    [[nodiscard]] long frames() const { return m_frames; }

    // Prints the bot's result; the exit code.
    int finish()
    {
        // The callback captures this session, so it is taken off the mapper before the recorder is
        // closed.
        if (m_input)
            m_input->onAction = nullptr;
        m_recorder.close(m_frames);
        if (Autoplay* bot = m_content.autoplay()) {
            bot->conclude();
            std::fputs((bot->result().json() + "\n").c_str(), stdout);
            std::fflush(stdout);
        }
        return 0;
    }

private:
    const HostOptions& m_options;
    Content& m_content;
    std::optional<ScriptPlayer> m_player;
    InputRecorder m_recorder;
    bool m_recording = false;
    InputMapper* m_input = nullptr;
    // Finished frames; the frame about to be stepped is m_frames + 1.
    long m_frames = 0;
};

// A frame's main-thread time and the renderer's draw calls, for --stats.
void recordStats(std::optional<FrameStats>& stats, Clock::time_point frameStart)
{
    if (!stats)
        return;
    stats->add(std::chrono::duration<double>(Clock::now() - frameStart).count(),
               engine::Director::shared().getRenderer().drawCallsLastFrame());
    // An empty line means there is nothing to report yet, so most calls can stay silent.
    if (const std::string line = stats->secondLine(); !line.empty())
        std::fprintf(stderr, "%s\n", line.c_str());
}

void printStats(const std::optional<FrameStats>& stats)
{
    if (stats)
        std::fprintf(stderr, "%s\n", stats->summary().c_str());
}

// Steps the director by kStep without a window. With a frame limit, a script or a bot it runs as
// fast as it can; otherwise the pacer holds it to real time.
int runHeadless(const HostOptions& options, Content& content, Session& session)
{
    auto& director = engine::Director::shared();
    // Made without a view, so coordinates pass through windowToDesign unchanged.
    InputMapper input;
    session.attach(input);
    FramePacer pacer(kFramePeriod);
    std::optional<FrameStats> stats;
    if (options.stats)
        stats.emplace();
    bool over = false;
    while (!over && !director.isEndRequested() && !reachedFrameLimit(options, session.frames())) {
        if (director.isAnimating()) {
            const auto frameStart = Clock::now();
            // The returned screenshot list can be dropped: runHost refuses a script that asks for
            // screenshots in a headless run.
            session.beforeFrame();
            director.step(kStep);
            over = session.afterFrame();
            content.frameDone(static_cast<uint64_t>(session.frames()));
            recordStats(stats, frameStart);
        }
        // Without a frame limit this is a real-time run, so don't spin.
        if (!options.frames && !session.unpaced())
            std::this_thread::sleep_until(pacer.next(Clock::now()));
    }
    printStats(stats);
    engine::logDebug("host: stopped after %ld frames", session.frames());
    return session.finish();
}

// Owns SDL, the window, the GL context and the desktop view. open() may fail halfway; each stage
// leaves its mark in a field, so close() undoes just what was reached.
class Window {
public:
    ~Window() { close(); }

    // remembered: where the last run's window was, else the screen's work area, instead of place.
    bool open(WindowPlacement place, bool fullscreen, bool remembered)
    {
        // SDL can turn touches into mouse events and mouse input into touches. InputMapper handles
        // both kinds itself, so with these on, one press would arrive twice. They are set before
        // SDL starts.
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            engine::log("host: cannot start SDL video: %s (try --headless, or SDL_VIDEODRIVER=offscreen)",
                        SDL_GetError());
            return false;
        }
        m_sdl = true;
        std::optional<WindowPlacement> firstStart;
        // The stored placement wins, then the work area, then the given place. firstStart stays
        // empty when a placement was stored, and that later decides whether the window is fitted
        // to the work area.
        if (remembered) {
            std::optional<WindowPlacement> stored = storedPlacement();
            if (!stored)
                firstStart = workArea();
            place = stored.value_or(firstStart.value_or(place));
        }
        // SDL reads the GL attributes when it creates the window and context, so they have to be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        std::string title = engine::Director::shared().getView()->getTitle();
        m_window = SDL_CreateWindow(title.empty() ? "Stonewatch" : title.c_str(), place.x, place.y, place.width,
                                    place.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        if (!m_window) {
            engine::log("host: cannot open a window: %s (try --headless, or SDL_VIDEODRIVER=offscreen)",
                        SDL_GetError());
            return false;
        }
        setWindowIcon(m_window);
        if (firstStart && !fullscreen)
            fitFrameInto(m_window, *firstStart);
        // Creating the context also makes it current on this thread, which the swap interval and
        // the loading of GL functions below depend on.
        m_context = SDL_GL_CreateContext(m_window);
        if (!m_context) {
            engine::log("host: no OpenGL 3.3 core context: %s", SDL_GetError());
            return false;
        }
        if (SDL_GL_SetSwapInterval(1) != 0)
            engine::log("host: no vsync (%s); frames are paced by the clock", SDL_GetError());
        auto renderer = engine::GLRenderer::create(reinterpret_cast<engine::GLRenderer::ProcLoader>(SDL_GL_GetProcAddress));
        if (!renderer)
            return false;
        // The director takes over the renderer in the move below; this raw pointer is a borrowed
        // shortcut and is cleared in close() when the director lets go of it.
        m_renderer = renderer.get();
        auto& director = engine::Director::shared();
        director.setRenderer(std::move(renderer));
        m_view = engine::make_intrusive<engine::DesktopView>(m_window);
        // Keep the design resolution someone may already have chosen.
        engine::View* old = director.getView();
        if (old && old->hasDesignResolution())
            m_view->setDesignResolutionSize(old->getDesignResolutionSize().width, old->getDesignResolutionSize().height);
        director.setView(m_view.get());
        // Done only once the director has the new view, so it is the view in use that changes
        // size.
        if (fullscreen)
            m_view->setFullscreen(true);
        installDeviceHandlers(m_window);
        const char* driver = SDL_GetCurrentVideoDriver();
        // SDL may return a null driver name, and building a string_view from null is undefined,
        // hence the check first.
        m_finishFrames = driver && std::string_view(driver) == "offscreen";
        engine::logDebug("host: window \"%s\", video driver %s", SDL_GetWindowTitle(m_window), driver);
        return true;
    }

    // The offscreen driver's swap shows nothing and so never waits for the
    // drawing: unpaced (an input script, the bot), the frames queued in the GL
    // driver pile up by the gigabyte. One frame is drawn while the next is built.
    void present()
    {
        SDL_GL_SwapWindow(m_window);
        if (m_finishFrames)
            m_renderer->limitFramesAhead(1);
    }

    // May be called twice, as runHost closes explicitly and the destructor does so again: each
    // handle is tested and then cleared. The order is fixed: GPU objects, view, context, window,
    // SDL, each needing the ones after it.
    void close()
    {
        removeDeviceHandlers();
        auto& director = engine::Director::shared();
        if (m_renderer) {
            // The renderer frees its GPU objects, so the context must still exist.
            director.setRenderer(nullptr);
            m_renderer = nullptr;
        }
        if (m_view) {
            // The director gets a plain view of the same frame size in place of the one tied to
            // the SDL window about to be destroyed.
            director.setView(engine::make_intrusive<engine::View>(m_view->getFrameSize()).get());
            m_view = nullptr;
        }
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
        if (m_window)
            SDL_DestroyWindow(m_window);
        m_window = nullptr;
        if (m_sdl)
            SDL_Quit();
        m_sdl = false;
    }

    [[nodiscard]] engine::DesktopView& view() { return *m_view; }
    [[nodiscard]] engine::GLRenderer& renderer() { return *m_renderer; }
    [[nodiscard]] SDL_Window* handle() const { return m_window; }

private:
    // Set once SDL_Init has succeeded, so SDL_Quit is skipped when startup failed.
    bool m_sdl = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    engine::GLRenderer* m_renderer = nullptr;
    engine::IntrusivePtr<engine::DesktopView> m_view;
    bool m_finishFrames = false;
};

bool writeShot(Window& window, const fs::path& file);

// F12's pictures: screenshots/ in the data directory, named by the time, never over an older one.
fs::path playerShotPath(const std::string& dataDir)
{
    const std::time_t now = std::time(nullptr);
    // The formatted time takes 19 characters plus the terminator, so 32 is enough.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", std::localtime(&now));
    const fs::path dir = fs::path(dataDir) / "screenshots";
    fs::path file = dir / (std::string("stonewatch_") + stamp + ".png");
    std::error_code ec;
    // exists() returns false on an error, which ends the loop; a directory that cannot be read
    // then shows up as a failed write.
    for (int n = 2; fs::exists(file, ec); ++n)
        file = dir / (std::string("stonewatch_") + stamp + "_" + std::to_string(n) + ".png");
    return file;
}

void toggleFullscreen(engine::DesktopView& view)
{
    const bool fullscreen = !view.isFullscreen();
    // The game keeps the choice for the next start; a demo only switches.
    if (GameApp* app = GameApp::getInstance())
        app->setFullscreen(fullscreen);
    else
        view.setFullscreen(fullscreen);
}

// Each pass drains the SDL events, steps one frame, takes any pictures due, presents and paces.
// Returns 1 if a requested screenshot could not be written or was never reached, else 0.
int runWindowed(const HostOptions& options, Content& content, Window& window, Session& session, WindowMemory& memory)
{
    auto& director = engine::Director::shared();
    InputMapper input(window.view());
    session.attach(input);
    bool screenshotWanted = false;
    // Claims F11 and F12 for both press and release, so the game does not see half a key stroke.
    // F12 only sets a flag, because the picture has to wait until the frame has been drawn.
    input.onHostKey = [&](engine::KeyCode key, bool pressed) {
        if (key != engine::KeyCode::F11 && key != engine::KeyCode::F12)
            return false;
        if (pressed && key == engine::KeyCode::F11)
            toggleFullscreen(window.view());
        else if (pressed)
            screenshotWanted = true;
        return true;
    };
    const bool fixedStep = options.fixedStep || session.fixedStep();
    // Ties the renderer's clock to the frame count, so animated drawing repeats exactly too: at 90
    // total frames it reads 1.5 seconds, however long they took.
    if (fixedStep)
        window.renderer().setTimeSource([&director] { return static_cast<float>(director.getTotalFrames()) * kStep; });

    long frames = 0;
    bool over = false;
    int exitCode = 0;
    bool quit = false;
    bool shotTaken = false;
    auto last = Clock::now();
    FramePacer pacer(kFramePeriod);
    std::optional<FrameStats> stats;
    if (options.stats)
        stats.emplace();
    while (!quit && !over && !director.isEndRequested() && !reachedFrameLimit(options, frames)) {
        const auto frameStart = Clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                quit = true;
            } else if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit = true; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    window.view().onWindowResized();
                    memory.seen(window.handle());
                    break;
                case SDL_WINDOWEVENT_MOVED: memory.seen(window.handle()); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    // Touches are cancelled before the app is told, so it does not go to the
                    // background with a finger still down whose release may never arrive.
                    input.cancelAll();
                    content.enterBackground();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED: content.enterForeground(); break;
                default: break;
                }
            } else if (isAltEnter(e)) {
                // Its Enter is not the game's: both halves are kept from it.
                if (e.type == SDL_KEYDOWN && !e.key.repeat)
                    toggleFullscreen(window.view());
            } else {
                input.handle(e);
            }
        }
        // Leaves before stepping, so no further frame runs once an event has asked for the end.
        if (quit || director.isEndRequested())
            break;

        auto now = Clock::now();
        // For example, a stall of 0.4 s gives a step of 0.25 s, and the other 0.15 s is dropped
        // rather than caught up later.
        float dt = fixedStep ? kStep : std::min(std::chrono::duration<float>(now - last).count(), kMaxStep);
        last = now;
        if (director.isAnimating()) {
            // Fetched before the step because the script names the frame about to run, but written
            // after it, when that frame is on the back buffer.
            const std::vector<fs::path> shots = session.beforeFrame();
            director.step(dt);
            ++frames;
            over = session.afterFrame();
            content.frameDone(static_cast<uint64_t>(frames));
            for (const fs::path& shot : shots)
                if (!writeShot(window, shot))
                    exitCode = 1;
            // A failed player picture is logged by writeShot but leaves the exit code alone,
            // unlike the pictures asked for by a script or on the command line.
            if (screenshotWanted) {
                screenshotWanted = false;
                writeShot(window, playerShotPath(options.dataDir));
            }
            // The command-line screenshot shows the last frame of the limit: with a limit of 120
            // it is taken after frame 120. If the run ends earlier, shotTaken stays false and the
            // check after the loop reports it.
            if (!options.screenshot.empty() && reachedFrameLimit(options, frames)) {
                shotTaken = true;
                engine::Image shot = window.renderer().readPixels();
                if (shot.isEmpty() || !shot.saveToPNG(options.screenshot)) {
                    engine::log("host: cannot write the screenshot '%s'", options.screenshot.c_str());
                    exitCode = 1;
                } else {
                    engine::log("host: screenshot written to %s", options.screenshot.c_str());
                }
            }
            // Has to come after the screenshots, since the back buffer's contents are undefined
            // once the buffers are swapped.
            window.present();
            recordStats(stats, frameStart);
        } else {
            // The app stopped the frame loop (it is in the background): wait for events.
            SDL_WaitEventTimeout(nullptr, 100);
            // The time spent waiting is not game time. Without these resets the first frame after
            // a pause would get a step of up to kMaxStep, and the pacer would work from an old
            // schedule. The event that ended the wait stays queued for the poll above.
            last = Clock::now();
            pacer.restart();
            continue;
        }
        // Vsync may be missing (offscreen, some drivers): cap at 60 frames a second ourselves.
        if (!session.unpaced())
            std::this_thread::sleep_until(pacer.next(Clock::now()));
    }
    printStats(stats);
    engine::logDebug("host: stopped after %ld frames", frames);
    if (session.finish() != 0)
        exitCode = 1;
    if (!options.screenshot.empty() && !shotTaken) {
        engine::log("host: no screenshot written to '%s': the run ended before frame %ld", options.screenshot.c_str(),
                    *options.frames);
        exitCode = 1;
    }
    return exitCode;
}

// Reads the frame just drawn, so call it before present(). A failure to create the folder is not
// checked separately, because the save then fails and is logged.
bool writeShot(Window& window, const fs::path& file)
{
    engine::Image shot = window.renderer().readPixels();
    std::error_code ec;
    if (file.has_parent_path())
        fs::create_directories(file.parent_path(), ec);
    if (shot.isEmpty() || !shot.saveToPNG(file.string())) {
        engine::log("host: cannot write the screenshot '%s'", file.string().c_str());
        return false;
    }
    engine::log("host: screenshot written to %s", file.string().c_str());
    return true;
}

// A directory of its own for a run that must not touch the player's saves.
class ScratchDir {
public:
    // Until this succeeds m_path is empty, and the destructor removes nothing.
    bool make()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and
        // pattern then holds the real name.
        std::string pattern = (fs::temp_directory_path() / "stonewatch-scratch-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return false;
        m_path = pattern;
        return true;
    }
    ~ScratchDir()
    {
        // Errors go into ec because a destructor must not throw; at worst the folder is left
        // behind.
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    [[nodiscard]] const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace

// Order matters throughout: the seed must be known before the recorder opens, files and the
// director must be ready before content starts, and a scratch folder must outlive the last save.
// Returns 2 for an unusable script and 1 for other failures.
int runHost(const HostOptions& given, const AppFactory& makeApp)
{
    // A copy, since the seed and data directory may be replaced below. Session refers to it until
    // the end of the run.
    HostOptions options = given;
    engine::setLogVerbose(options.verbose);
    if (!resolveContentDir(options.contentDir))
        return 1;
    // Closes the run log on each return from here on, without a call at every exit.
    struct LogCloser {
        ~LogCloser() { closeRunLog(); }
    } logCloser;
    std::optional<InputScript> script;
    if (!options.inputScript.empty()) {
        InputScript loaded;
        std::string error;
        if (!loadInputScript(options.inputScript, loaded, error)) {
            engine::log("host: %s", error.c_str());
            return 2;
        }
        if (loaded.hasScreenshots() && options.headless) {
            engine::log("host: %s asks for screenshots, which need a window; run without --headless",
                        options.inputScript.c_str());
            return 2;
        }
        // A seed from the command line wins over the one in the script; without either, runs that
        // neither record nor autoplay are seeded from the time.
        if (!options.seed && loaded.seed)
            options.seed = loaded.seed;
        script = std::move(loaded);
    }
    ScratchDir scratch;
    // These runs save like a real game, so dataDir is pointed at the scratch folder before
    // prepareFiles passes it on to FileUtils.
    if (!options.autoplay.empty() || options.validate) {
        if (!scratch.make()) {
            engine::log("host: cannot make a scratch directory for this run's saves");
            return 1;
        }
        options.dataDir = scratch.path();
    }
    // A run that reports or records its seed needs one it knows.
    if (!options.seed && (!options.autoplay.empty() || !options.recordInput.empty()))
        options.seed = static_cast<long>(std::chrono::system_clock::now().time_since_epoch().count() % 1000000007);

    prepareFiles(options);
    if (options.seed)
        engine::setRandomSeed(*options.seed);
    else
        engine::seedRandomFromTime();

    auto& director = engine::Director::shared();
    // Starts from a clean director with no renderer and a plain view. A headless or validating run
    // keeps that view; Window::open replaces it and carries over a design resolution that has been
    // set.
    director.reset();
    director.setRenderer(nullptr);
    director.setView(engine::make_intrusive<engine::View>(engine::Size(1366, 768)).get());

    if (options.validate) {
        // Built by the game's own loaders on a headless engine, as the game would.
        engine::IntrusivePtr<engine::Application> game = prepareGame();
        const int code = runValidate(options.contentDir, true);
        // Pending saves are finished before returning, because the scratch folder they go to is
        // deleted on the way out.
        director.reset();
        atomic_file::finishWrites();
        return code;
    }

    // Read after prepareFiles, which sets the writable path.
    HostSettings settings{options.contentDir, engine::FileUtils::shared().getWritablePath(), options.headless,
                          options.editor};
    JavaSide javaSide(JavaSideOptions{settings.dataDir, !options.noVideos, options.testStore});
    Content content;
    Session session(options, content);
    if (!session.open(std::move(script), options.seed.value_or(0)))
        return 1;
    if (options.headless) {
        if (!content.start(options, settings, makeApp)) {
            content.stop();
            return 1;
        }
        int code = runHeadless(options, content, session);
        content.stop();
        return code;
    }

    // Scripted runs and screenshots need the same frame every time; only the
    // player's own runs open where the last one was and remember where it went.
    const bool scripted = !options.screenshot.empty() || !options.inputScript.empty() || !options.demo.empty() ||
                          !options.autoplay.empty();
    // A width of 0 means that no size was asked for. An explicit size therefore neither uses nor
    // replaces the remembered placement.
    const bool remembered = !scripted && options.windowWidth == 0;
    WindowPlacement place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1366, 768};
    if (options.windowWidth > 0)
        place = {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.windowWidth, options.windowHeight};
    bool fullscreen = options.fullscreen;
    // The stored choice counts only when neither fullscreen nor windowed mode was asked for on the
    // command line.
    if (remembered && !options.fullscreen && !options.windowed)
        fullscreen = GameApp::storedFullscreen();
    Window window;
    if (!window.open(place, fullscreen, remembered))
        return 1;
    // A window has a sound device; a headless run keeps the silent backend.
    engine::AudioEngine::setBackend(engine::SdlMixerAudio::openOrNull());
    WindowMemory memory;
    // Notes the opening placement, so there is something to keep even if the window is never moved
    // or resized.
    memory.seen(window.handle());
    // Stays 1 if the content fails to start, and the shared teardown below still runs.
    int code = 1;
    // A player's screens never freeze on a picture; a scripted run sees each
    // screen whole on the frame it expects it.
    engine::TextureCache::shared().setDecodeOffThread(!options.fixedStep && !session.fixedStep());
    if (content.start(options, settings, makeApp))
        code = runWindowed(options, content, window, session, memory);
    if (remembered)
        memory.keep();
    // Scenes and the app are released while the GL context and sound device still exist.
    content.stop();
    // The device closes while SDL still runs.
    engine::AudioEngine::setBackend(nullptr);
    window.close();
    return code;
}

} // namespace host
