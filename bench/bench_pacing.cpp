// The frame loop's pacing on a busy machine: the schedule the host keeps
// (each deadline the last plus a period) against sleeping until the frame's
// own start plus a period, run one after the other for the same time, each
// with a frame's worth of work. Prints both mean frame rates; the target is
// 59 to 61. Threads that spin on half the cores make the machine busy.
// Usage: bench_pacing [seconds per loop, default 10]
#include "host/FramePacer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::microseconds(16667);
constexpr auto kWork = std::chrono::milliseconds(2);

void work()
{
    const auto until = Clock::now() + kWork;
    while (Clock::now() < until) {
    }
}

template <class Wait>
double framesPerSecond(double seconds, Wait wait)
{
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    long frames = 0;
    while (Clock::now() < end) {
        const auto frameStart = Clock::now();
        work();
        ++frames;
        wait(frameStart);
    }
    return static_cast<double>(frames) / std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores / 2; ++i)
        load.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });

    const double own = framesPerSecond(seconds, [](Clock::time_point frameStart) {
        std::this_thread::sleep_until(frameStart + kPeriod);
    });
    host::FramePacer pacer(kPeriod);
    const double scheduled = framesPerSecond(seconds, [&pacer](Clock::time_point) {
        std::this_thread::sleep_until(pacer.next(Clock::now()));
    });
    stop = true;
    for (std::thread& t : load)
        t.join();
    std::printf("paced from each frame's start: %.2f fps\n", own);
    std::printf("paced by the schedule:         %.2f fps (target 59 to 61)%s\n", scheduled,
                scheduled >= 59 && scheduled <= 61 ? "" : "  OUT");
    return 0;
}
