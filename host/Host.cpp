#include "host/Host.h"

#include "engine/backend/DesktopView.h"
#include "engine/backend/GLRenderer.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "host/AppFactory.h"
#include "host/Demos.h"
#include "host/DeviceHandlers.h"
#include "host/InputMapper.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace host {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.f / 60.f;
constexpr auto kFramePeriod = std::chrono::microseconds(16667);
// Longer stalls (a debugger, a dragged window) are not replayed as one huge step.
constexpr float kMaxStep = 0.25f;

// What the host runs: the registered app, a demo or an empty scene.
class Content {
public:
    bool start(const HostOptions& options, const HostSettings& settings, const AppFactory& makeApp)
    {
        auto& director = engine::Director::shared();
        // Scripted runs log a frame counter; free play in a window stays quiet.
        m_countFrames = options.headless || options.frames.has_value();
        if (!options.demo.empty()) {
            director.getView()->setDesignResolutionSize(1366, 768);
            const DemoFactory* factory = findDemo(options.demo);
            auto scene = engine::IntrusivePtr<engine::Scene>::adopt(factory ? (*factory)() : nullptr);
            if (!scene) {
                engine::log("host: demo '%s' made no scene", options.demo.c_str());
                return false;
            }
            director.runWithScene(scene.get());
            return true;
        }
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

    void frameDone(uint64_t frame)
    {
        if (m_countFrames && frame % 60 == 0)
            engine::log("frame %llu", static_cast<unsigned long long>(frame));
    }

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

    void stop()
    {
        engine::Director::shared().reset();
        m_app = nullptr;
    }

private:
    engine::IntrusivePtr<engine::Application> m_app;
    bool m_countFrames = false;
    bool m_background = false;
};

void prepareFiles(const HostOptions& options)
{
    std::error_code ec;
    engine::log("host: content from '%s', saves in '%s'", options.contentDir.c_str(), options.dataDir.c_str());
    if (!fs::is_directory(options.contentDir, ec))
        engine::log("host: the content directory '%s' does not exist; no resources will be found",
                    options.contentDir.c_str());
    fs::create_directories(options.dataDir, ec);
    // The game still runs without a usable data directory, it just cannot keep its saves.
    if (!fs::is_directory(options.dataDir, ec))
        engine::log("host: cannot create the data directory '%s' (%s); nothing will be saved",
                    options.dataDir.c_str(), ec ? ec.message().c_str() : "not a directory");
    else if (::access(options.dataDir.c_str(), W_OK) != 0)
        engine::log("host: the data directory '%s' is not writable; nothing will be saved", options.dataDir.c_str());
    auto& files = engine::FileUtils::shared();
    files.setResourceRoot(options.contentDir);
    files.setSearchPaths({""});
    files.setWritablePath(options.dataDir);
}

bool reachedFrameLimit(const HostOptions& options, long frames) { return options.frames && frames >= *options.frames; }

int runHeadless(const HostOptions& options, Content& content)
{
    auto& director = engine::Director::shared();
    long frames = 0;
    auto next = Clock::now();
    while (!director.isEndRequested() && !reachedFrameLimit(options, frames)) {
        if (director.isAnimating()) {
            director.step(kStep);
            ++frames;
            content.frameDone(static_cast<uint64_t>(frames));
        }
        // Without a frame limit this is a real-time run, so don't spin.
        if (!options.frames) {
            next += kFramePeriod;
            std::this_thread::sleep_until(next);
        }
    }
    engine::log("host: stopped after %ld frames", frames);
    return 0;
}

class Window {
public:
    ~Window() { close(); }

    bool open()
    {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            engine::log("host: cannot start SDL video: %s (try --headless, or SDL_VIDEODRIVER=offscreen)",
                        SDL_GetError());
            return false;
        }
        m_sdl = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        std::string title = engine::Director::shared().getView()->getTitle();
        m_window = SDL_CreateWindow(title.empty() ? "Stonewatch" : title.c_str(), SDL_WINDOWPOS_CENTERED,
                                    SDL_WINDOWPOS_CENTERED, 1366, 768, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
        if (!m_window) {
            engine::log("host: cannot open a window: %s (try --headless, or SDL_VIDEODRIVER=offscreen)",
                        SDL_GetError());
            return false;
        }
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
        m_renderer = renderer.get();
        auto& director = engine::Director::shared();
        director.setRenderer(std::move(renderer));
        m_view = engine::make_intrusive<engine::DesktopView>(m_window);
        // Keep the design resolution someone may already have chosen.
        engine::View* old = director.getView();
        if (old && old->hasDesignResolution())
            m_view->setDesignResolutionSize(old->getDesignResolutionSize().width, old->getDesignResolutionSize().height);
        director.setView(m_view.get());
        installDeviceHandlers(m_window);
        engine::log("host: window \"%s\", video driver %s", SDL_GetWindowTitle(m_window), SDL_GetCurrentVideoDriver());
        return true;
    }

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
    bool m_sdl = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    engine::GLRenderer* m_renderer = nullptr;
    engine::IntrusivePtr<engine::DesktopView> m_view;
};

int runWindowed(const HostOptions& options, Content& content, Window& window)
{
    auto& director = engine::Director::shared();
    InputMapper input(window.view());
    if (options.fixedStep)
        window.renderer().setTimeSource([&director] { return static_cast<float>(director.getTotalFrames()) * kStep; });

    long frames = 0;
    int exitCode = 0;
    bool quit = false;
    bool shotTaken = false;
    auto last = Clock::now();
    while (!quit && !director.isEndRequested() && !reachedFrameLimit(options, frames)) {
        auto frameStart = Clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) {
                quit = true;
            } else if (e.type == SDL_WINDOWEVENT) {
                switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit = true; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED: window.view().onWindowResized(); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    input.cancelAll();
                    content.enterBackground();
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED: content.enterForeground(); break;
                default: break;
                }
            } else {
                input.handle(e);
            }
        }
        if (quit || director.isEndRequested())
            break;

        auto now = Clock::now();
        float dt = options.fixedStep ? kStep : std::min(std::chrono::duration<float>(now - last).count(), kMaxStep);
        last = now;
        if (director.isAnimating()) {
            director.step(dt);
            ++frames;
            content.frameDone(static_cast<uint64_t>(frames));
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
            SDL_GL_SwapWindow(window.handle());
        } else {
            // The app stopped the frame loop (it is in the background): wait for events.
            SDL_WaitEventTimeout(nullptr, 100);
            last = Clock::now();
            continue;
        }
        // Vsync may be missing (offscreen, some drivers): cap at 60 frames a second ourselves.
        std::this_thread::sleep_until(frameStart + kFramePeriod);
    }
    engine::log("host: stopped after %ld frames", frames);
    if (!options.screenshot.empty() && !shotTaken) {
        engine::log("host: no screenshot written to '%s': the run ended before frame %ld", options.screenshot.c_str(),
                    *options.frames);
        exitCode = 1;
    }
    return exitCode;
}

} // namespace

int runHost(const HostOptions& options, const AppFactory& makeApp)
{
    prepareFiles(options);
    if (options.seed)
        engine::setRandomSeed(*options.seed);
    else
        engine::seedRandomFromTime();

    auto& director = engine::Director::shared();
    director.reset();
    director.setRenderer(nullptr);
    director.setView(engine::make_intrusive<engine::View>(engine::Size(1366, 768)).get());

    HostSettings settings{options.contentDir, engine::FileUtils::shared().getWritablePath(), options.headless,
                          options.editor};
    Content content;
    if (options.headless) {
        if (!content.start(options, settings, makeApp)) {
            content.stop();
            return 1;
        }
        int code = runHeadless(options, content);
        content.stop();
        return code;
    }

    Window window;
    if (!window.open())
        return 1;
    int code = 1;
    if (content.start(options, settings, makeApp))
        code = runWindowed(options, content, window);
    content.stop();
    window.close();
    return code;
}

} // namespace host
