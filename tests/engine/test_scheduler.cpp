/*
 * Drives Scheduler through per-frame updates ordered by priority, keyed timers with interval,
 * repeat count and delay, pausing, and functions posted from other threads. The tests register
 * lambdas that write to local variables, advance time by hand with chosen steps, then check what
 * ran. No real clock is read, so results depend on the steps passed in. Targets are plain local
 * ints, used just for their address as the identity a callback is registered under.
 */
#include "engine/scene/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using engine::Scheduler;

TEST(Scheduler, UpdatesRunByPriorityThenOrderOfScheduling)
{
    Scheduler s;
    std::vector<std::string> order;
    int a, b, c, d;
    s.scheduleUpdate(&a, 5, false, [&](float) { order.push_back("a5"); });
    s.scheduleUpdate(&b, -1, false, [&](float) { order.push_back("b-1"); });
    s.scheduleUpdate(&c, 5, false, [&](float) { order.push_back("c5"); });
    s.scheduleUpdate(&d, 0, false, [&](float) { order.push_back("d0"); });
    s.update(0.016f);
    EXPECT_EQ(order, (std::vector<std::string>{"b-1", "d0", "a5", "c5"}));
}

TEST(Scheduler, TimeScaleMultipliesTheStep)
{
    Scheduler s;
    int target;
    float seen = 0;
    s.scheduleUpdate(&target, 0, false, [&](float dt) { seen = dt; });
    s.setTimeScale(2.5f);
    s.step(0.1f);
    EXPECT_FLOAT_EQ(seen, 0.25f);
}

TEST(Scheduler, IntervalRepeatAndDelay)
{
    Scheduler s;
    int target;
    std::vector<int> calls;
    int frame = 0;
    // After 0.5 s delay, then every 0.25 s, three runs in all.
    s.schedule([&](float) { calls.push_back(frame); }, &target, 0.25f, 2, 0.5f, false, "k");
    // Each frame is 0.125 s, so the 0.5 s delay ends on frame 4 and each 0.25 s interval takes two
    // more. These fractions are exact in binary, so rounding cannot push a run into a neighbouring
    // frame.
    for (frame = 1; frame <= 20; ++frame)
        s.update(0.125f);
    EXPECT_EQ(calls, (std::vector<int>{4, 6, 8}));
    EXPECT_FALSE(s.isScheduled("k", &target));
}

TEST(Scheduler, TimerRemovedInsideItsOwnCallback)
{
    Scheduler s;
    int target;
    int runs = 0, other = 0;
    s.schedule([&](float) {
        ++runs;
        // Removes the timer while its callback is still running; the timer scheduled after it must
        // still run in the same pass.
        s.unschedule("self", &target);
    }, &target, 0, false, "self");
    s.schedule([&](float) { ++other; }, &target, 0, false, "other");
    s.update(0.1f);
    s.update(0.1f);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(other, 2);
    EXPECT_FALSE(s.isScheduled("self", &target));
}

TEST(Scheduler, PausedTargetsSkipAndResume)
{
    Scheduler s;
    int target;
    int runs = 0;
    s.schedule([&](float) { ++runs; }, &target, 0, false, "k");
    s.pauseTarget(&target);
    s.update(0.1f);
    EXPECT_EQ(runs, 0);
    s.resumeTarget(&target);
    s.update(0.1f);
    EXPECT_EQ(runs, 1);
}

TEST(Scheduler, FunctionsPostedFromOtherThreadsRunOnUpdate)
{
    Scheduler s;
    int sum = 0;
    std::vector<std::thread> threads;
    for (int i = 1; i <= 4; ++i)
        threads.emplace_back([&s, &sum, i] { s.performFunctionInMainThread([&sum, i] { sum += i; }); });
    for (auto& t : threads)
        t.join();
    // After the joins all four posts are done, yet nothing has run: the functions wait for update,
    // which runs them on this thread, so sum needs no lock.
    EXPECT_EQ(sum, 0);
    s.update(0);
    EXPECT_EQ(sum, 10);
}

TEST(Scheduler, UpdateScheduledDuringThePassWaitsAndOthersRunOnce)
{
    Scheduler s;
    std::vector<std::string> order;
    int a, b, c;
    s.scheduleUpdate(&a, 0, false, [&](float) {
        order.push_back("a");
        // Lands before a in priority order; must not shift a or b into a second run.
        s.scheduleUpdate(&c, -5, false, [&](float) { order.push_back("c"); });
    });
    s.scheduleUpdate(&b, 1, false, [&](float) { order.push_back("b"); });
    s.update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b"}));
    order.clear();
    s.update(0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(Scheduler, RepeatCountsUnderLongFrames)
{
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        float dt;
        int frames;
        int expectedRuns;
    };
    // The repeat value counts the runs after the first, so expectedRuns is repeat + 1: with repeat
    // 4, a 100 s frame gives five runs and not a thousand.
    const Case cases[] = {
        {"repeat 0 runs once", 0.1f, 0, 0, 0.05f, 20, 1},
        {"repeat 0 every frame runs once", 0, 0, 0, 0.05f, 5, 1},
        {"once after a delay", 0, 0, 0.3f, 0.1f, 10, 1},
        {"a long frame catches up only the runs left", 0.1f, 4, 0, 100.f, 3, 5},
        {"a delay then a long frame", 0.5f, 2, 1.f, 50.f, 3, 3},
    };
    for (const Case& c : cases) {
        Scheduler s;
        int target;
        int runs = 0;
        s.schedule([&](float) { ++runs; }, &target, c.interval, c.repeat, c.delay, false, "k");
        for (int i = 0; i < c.frames; ++i)
            s.update(c.dt);
        EXPECT_EQ(runs, c.expectedRuns) << c.name;
        EXPECT_FALSE(s.isScheduled("k", &target)) << c.name;
    }
}

TEST(Scheduler, HugeFrameDoesNotHangARepeatingTimer)
{
    Scheduler s;
    int target;
    int runs = 0;
    // Near 1e9 neighbouring floats are 64 apart, so a loop that caught up by taking off 0.5 at a
    // time would never end.
    s.schedule([&](float) { ++runs; }, &target, 0.5f, false, "forever");
    // So far beyond the interval that subtracting it no longer changes a float.
    s.update(1e9f);
    EXPECT_GE(runs, 1);
    runs = 0;
    s.update(0.5f);
    EXPECT_EQ(runs, 1); // back to one run an interval
}
