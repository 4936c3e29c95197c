// What --stats reports: each frame's main-thread time (input, update and
// drawing, not the pacing sleep) and the renderer's draw calls, a line a
// second and a summary at the end, on stderr.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

class FrameStats {
public:
    void add(double seconds, uint32_t drawCalls);
    // The line for the last second's frames ("" before a second is full).
    [[nodiscard]] std::string secondLine() const;
    [[nodiscard]] std::string summary() const;

private:
    struct Frame {
        double seconds;
        uint32_t drawCalls;
    };
    std::vector<Frame> m_frames;
};

} // namespace host
