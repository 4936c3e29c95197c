// Paces the frame loop by a fixed schedule: each deadline is the previous one
// plus the period, so a sleep that overshoots is taken back by the next one
// instead of adding up (reading the clock anew each frame ran at 53 fps under
// load). After a stall of more than a few frames the schedule starts again
// from now, rather than racing through the frames it missed.
#pragma once
#include <chrono>

namespace host {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kMaxFramesBehind = 4;

    explicit FramePacer(Clock::duration period) : m_period(period) {}

    // The moment to sleep until, asked once a frame when the frame is done.
    [[nodiscard]] Clock::time_point next(Clock::time_point now)
    {
        if (!m_started) {
            m_deadline = now;
            m_started = true;
        }
        m_deadline += m_period;
        if (now - m_deadline > m_period * kMaxFramesBehind)
            m_deadline = now;
        return m_deadline;
    }

    // The loop stopped (the app went to the background): start afresh.
    void restart() { m_started = false; }

private:
    Clock::duration m_period;
    Clock::time_point m_deadline{};
    bool m_started = false;
};

} // namespace host
