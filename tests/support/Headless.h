// Test harness: boots the engine headless with a design size of 1366x768, the
// bundled content as resource root, a fresh temporary writable directory and a
// fixed random seed; steps frames with a fixed time step; captures log lines.
#pragma once
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sw_test {

constexpr float kFrame = 1.f / 60.f;

// Collects log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] std::vector<std::string> lines() const;
    // Whether any line contains the text.
    [[nodiscard]] bool contains(std::string_view text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Advances the director frame by frame with the fixed step.
    void stepFrames(int frames, float dt = kFrame);
    // Advances by a number of seconds in fixed steps.
    void stepSeconds(float seconds, float dt = kFrame);
    // A scene created, run and entered, ready to receive children.
    engine::Scene* runEmptyScene();

    [[nodiscard]] const std::string& writableDir() const { return m_writable; }
    [[nodiscard]] static std::string dataPath(std::string_view relative);

    LogCapture logs;

private:
    std::string m_writable;
};

// Boots the same state outside a fixture (benchmarks, fuzzers).
void bootHeadless();

} // namespace sw_test
