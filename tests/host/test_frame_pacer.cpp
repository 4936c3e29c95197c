#include "host/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono;
using host::FramePacer;

// Each case: when every frame ended (ms from the start) and the deadline the
// pacer gives back (ms), with a 10 ms period.
TEST(FramePacer, DeadlinesFollowTheScheduleAndResyncAfterAStall)
{
    struct Case {
        const char* what;
        std::vector<int> ends;
        std::vector<int> deadlines;
    };
    const Case cases[] = {
        {"on time", {0, 10, 20, 30}, {10, 20, 30, 40}},
        // Woken 3 ms late each time: the next wait is shorter, the schedule stays.
        {"oversleeps do not add up", {0, 13, 23, 33}, {10, 20, 30, 40}},
        {"a slow frame is caught up", {0, 10, 35, 36, 37}, {10, 20, 30, 40, 50}},
        // More than four periods behind: the schedule starts again from then.
        {"a long stall resyncs", {0, 10, 200, 210}, {10, 20, 200, 210}},
    };
    for (const Case& c : cases) {
        FramePacer pacer(milliseconds(10));
        const FramePacer::Clock::time_point start{};
        for (size_t i = 0; i < c.ends.size(); ++i) {
            const auto deadline = pacer.next(start + milliseconds(c.ends[i]));
            EXPECT_EQ(duration_cast<milliseconds>(deadline - start).count(), c.deadlines[i]) << c.what << ", frame " << i;
        }
    }
}

TEST(FramePacer, ARestartBeginsTheScheduleAtTheNextFrame)
{
    FramePacer pacer(milliseconds(10));
    const FramePacer::Clock::time_point start{};
    (void)pacer.next(start);
    pacer.restart();
    EXPECT_EQ(pacer.next(start + milliseconds(25)) - start, milliseconds(35));
}

} // namespace
