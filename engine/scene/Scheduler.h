// Per-frame updates ordered by priority, keyed timers (interval, repeat,
// delay), pause/resume by target, a time scale, and a queue of functions that
// other threads post for the main thread. Targets are plain object addresses.
#pragma once
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

constexpr unsigned kRepeatForever = UINT_MAX - 1;

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;

    Scheduler();
    ~Scheduler();

    // Advances everything by dt (already multiplied by the time scale by step()).
    void update(float dt);
    // Scales dt, then update(); what the director calls each frame.
    void step(float dt) { update(dt * m_timeScale); }
    void setTimeScale(float scale) { m_timeScale = scale; }
    [[nodiscard]] float getTimeScale() const { return m_timeScale; }

    // Per-frame update; lower priorities run first, equal ones in order of scheduling.
    void scheduleUpdate(const void* target, int priority, bool paused, Callback callback);
    void unscheduleUpdate(const void* target);
    [[nodiscard]] bool isUpdateScheduled(const void* target) const;

    // Runs callback every interval seconds (0: every frame), after an initial delay,
    // 1 + repeat times (kRepeatForever: until unscheduled). Re-scheduling a key changes its interval.
    void schedule(Callback callback, const void* target, float interval, unsigned repeat, float delay,
                  bool paused, std::string_view key);
    void schedule(Callback callback, const void* target, float interval, bool paused, std::string_view key)
    {
        schedule(std::move(callback), target, interval, kRepeatForever, 0, paused, key);
    }
    void scheduleOnce(Callback callback, const void* target, float delay, std::string_view key)
    {
        schedule(std::move(callback), target, 0, 0, delay, false, key);
    }
    void unschedule(std::string_view key, const void* target);
    void unscheduleAllForTarget(const void* target);
    void unscheduleAll();
    [[nodiscard]] bool isScheduled(std::string_view key, const void* target) const;

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);
    [[nodiscard]] bool isTargetPaused(const void* target) const;

    // Thread-safe: queued and run at the start of the next update on the main thread.
    void performFunctionInMainThread(std::function<void()> function);

private:
    struct UpdateEntry;
    struct Timer;
    void runMainThreadQueue();
    void sweep();

    float m_timeScale = 1;
    std::vector<std::unique_ptr<UpdateEntry>> m_updates;
    std::vector<std::unique_ptr<Timer>> m_timers;
    std::vector<const void*> m_pausedTargets;
    std::vector<Callback> m_retired;
    bool m_updating = false;
    bool m_needsSweep = false;
    uint64_t m_sequence = 0;

    std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_mainThreadQueue;
};

} // namespace engine
