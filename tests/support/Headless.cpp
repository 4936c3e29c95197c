#include "tests/support/Headless.h"

#include "engine/base/Random.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"

#include <cstdlib>
#include <unistd.h>
#include <filesystem>

namespace sw_test {
namespace fs = std::filesystem;

namespace {
// Before any test: no display or sound device is needed, and Mesa's shader disk
// cache stays off (its writer thread outlives the test and trips the leak
// checker at exit; tests must not write to ~/.cache either). The software
// rasteriser draws on the test's own thread: its worker threads, still parked
// at exit, crash the leak checker's tracer. Set values win.
const bool g_environment = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    return true;
}();
} // namespace

LogCapture::LogCapture()
{
    engine::setLogEcho(std::getenv("SW_TEST_LOG") != nullptr);
    engine::setLogSink([this](std::string_view line) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(line);
    });
}

LogCapture::~LogCapture()
{
    engine::setLogSink({});
    engine::setLogEcho(true);
}

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

bool LogCapture::contains(std::string_view text) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& line : m_lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

void LogCapture::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

void bootHeadless()
{
    engine::Director& director = engine::Director::shared();
    director.reset();
    director.setRenderer(nullptr);
    director.setView(engine::make_intrusive<engine::View>(engine::Size(1366, 768)).get());
    director.getView()->setDesignResolutionSize(1366, 768);
    auto& files = engine::FileUtils::shared();
    files.setResourceRoot(SW_CONTENT_DIR);
    files.setSearchPaths({""});
    engine::setRandomSeed(12345);
}

void HeadlessTest::SetUp()
{
    bootHeadless();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    fs::path dir = fs::temp_directory_path() / ("stonewatch-test-" + std::to_string(::getpid())) / name;
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    m_writable = dir.string() + "/";
    engine::FileUtils::shared().setWritablePath(m_writable);
}

void HeadlessTest::TearDown()
{
    engine::Director::shared().reset();
    std::error_code ec;
    fs::remove_all(m_writable, ec);
}

void HeadlessTest::stepFrames(int frames, float dt)
{
    for (int i = 0; i < frames; ++i)
        engine::Director::shared().step(dt);
}

void HeadlessTest::stepSeconds(float seconds, float dt)
{
    int frames = static_cast<int>(seconds / dt + 0.5f);
    stepFrames(frames, dt);
}

engine::Scene* HeadlessTest::runEmptyScene()
{
    auto scene = engine::Scene::create();
    engine::Director::shared().runWithScene(scene.get());
    return scene.get();
}

std::string HeadlessTest::dataPath(std::string_view relative) { return std::string(SW_TEST_DATA) + "/" + std::string(relative); }

} // namespace sw_test
