/*
 * Collects one record a frame and turns the records into report lines. secondLine looks only at
 * the newest 60 frames, while summary goes over the whole run, so every frame is kept until the
 * object goes.
 */
#include "host/FrameStats.h"

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

constexpr size_t kFramesASecond = 60;

double millis(double seconds) { return seconds * 1000.0; }

} // namespace

void FrameStats::add(double seconds, uint32_t drawCalls) { m_frames.push_back({seconds, drawCalls}); }

std::string FrameStats::secondLine() const
{
    // A second here is 60 frames, not clock time: a line comes at frames 60, 120 and so on, and
    // the calls between give an empty string.
    if (m_frames.empty() || m_frames.size() % kFramesASecond != 0)
        return {};
    double total = 0, slowest = 0;
    uint32_t calls = 0;
    for (size_t i = m_frames.size() - kFramesASecond; i < m_frames.size(); ++i) {
        total += m_frames[i].seconds;
        slowest = std::max(slowest, m_frames[i].seconds);
        calls = std::max(calls, m_frames[i].drawCalls);
    }
    char line[160];
    std::snprintf(line, sizeof line, "stats: frame %zu: %.2f ms a frame, slowest %.2f ms, up to %u draw calls",
                  m_frames.size(), millis(total / kFramesASecond), millis(slowest), calls);
    return line;
}

std::string FrameStats::summary() const
{
    if (m_frames.empty())
        return "stats: no frames";
    std::vector<double> times;
    times.reserve(m_frames.size());
    size_t slowest = 0, mostCalls = 0;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        times.push_back(m_frames[i].seconds);
        if (m_frames[i].seconds > m_frames[slowest].seconds)
            slowest = i;
        if (m_frames[i].drawCalls > m_frames[mostCalls].drawCalls)
            mostCalls = i;
    }
    // Only the middle element needs to be in its sorted place. With an even count it is the upper
    // of the two middle ones: of 4 times, the third smallest.
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    const double median = times[times.size() / 2];
    char line[256];
    // Frames are counted from 1 in the text, hence the + 1 on both indexes. A median of zero
    // prints a ratio of 0.0 instead of dividing.
    std::snprintf(line, sizeof line,
                  "stats: %zu frames; median %.2f ms, slowest %.2f ms (frame %zu, %.1f x the median); most draw "
                  "calls %u (frame %zu)",
                  m_frames.size(), millis(median), millis(m_frames[slowest].seconds), slowest + 1,
                  median > 0 ? m_frames[slowest].seconds / median : 0.0, m_frames[mostCalls].drawCalls,
                  mostCalls + 1);
    return line;
}

} // namespace host
