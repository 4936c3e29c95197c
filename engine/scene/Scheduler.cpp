/*
 * Runs per-frame callbacks in priority order, then the keyed timers, once per update() call, after
 * emptying the queue of functions handed over for the main thread. Targets are plain addresses
 * used only for comparison, and the paused list holds them apart from the entries. Removal marks
 * an entry dead and sweep() frees it, at once when idle or at the end of the outermost update(),
 * so a running callback is not destroyed under itself.
 */
#include "engine/scene/Scheduler.h"

#include <algorithm>

namespace engine {

struct Scheduler::UpdateEntry {
    const void* target;
    int priority;
    uint64_t sequence;
    Callback callback;
    // Set instead of erasing: lookups and the update loop skip dead entries until the sweep frees
    // them.
    bool dead = false;
};

struct Scheduler::Timer {
    const void* target;
    std::string key;
    Callback callback;
    float interval;
    // Runs after the first one: 2 gives three runs in all, 0 gives one.
    unsigned repeat;
    float delay;
    // Time gathered towards the delay at first, then towards the next interval.
    float elapsed = 0;
    unsigned timesExecuted = 0;
    bool delayDone = false;
    bool dead = false;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::scheduleUpdate(const void* target, int priority, bool paused, Callback callback)
{
    for (auto& e : m_updates) {
        if (e->target == target && !e->dead) {
            // The old callback may be the one running now: it goes at the sweep.
            if (m_updating)
                m_retired.push_back(std::move(e->callback));
            e->callback = std::move(callback);
            if (e->priority != priority) {
                e->priority = priority;
                // The sequence breaks ties, so an entry moved to a new priority takes its place
                // there by when it was first added.
                std::stable_sort(m_updates.begin(), m_updates.end(), [](const auto& a, const auto& b) {
                    return a->priority != b->priority ? a->priority < b->priority : a->sequence < b->sequence;
                });
            }
            return;
        }
    }
    auto entry = std::make_unique<UpdateEntry>(UpdateEntry{target, priority, m_sequence++, std::move(callback)});
    // Lower priorities run first, and equal ones in order of arrival: a new 0 among 0, 0, 5 goes
    // in at index 2.
    auto pos = std::upper_bound(m_updates.begin(), m_updates.end(), priority,
                                [](int p, const auto& e) { return p < e->priority; });
    m_updates.insert(pos, std::move(entry));
    if (paused)
        pauseTarget(target);
}

void Scheduler::unscheduleUpdate(const void* target)
{
    for (auto& e : m_updates) {
        if (e->target == target && !e->dead) {
            e->dead = true;
            m_needsSweep = true;
        }
    }
    if (!m_updating)
        sweep();
}

bool Scheduler::isUpdateScheduled(const void* target) const
{
    return std::any_of(m_updates.begin(), m_updates.end(),
                       [&](const auto& e) { return e->target == target && !e->dead; });
}

void Scheduler::schedule(Callback callback, const void* target, float interval, unsigned repeat, float delay,
                         bool paused, std::string_view key)
{
    for (auto& t : m_timers) {
        // A live timer with this key keeps its callback, repeat count, delay and elapsed time;
        // only the interval changes. A dead one does not match, so a callback on its last run can
        // schedule its own key afresh.
        if (!t->dead && t->target == target && t->key == key) {
            t->interval = interval;
            return;
        }
    }
    auto timer = std::make_unique<Timer>(Timer{target, std::string(key), std::move(callback), interval, repeat, delay});
    timer->delayDone = delay <= 0;
    m_timers.push_back(std::move(timer));
    if (paused)
        pauseTarget(target);
}

void Scheduler::unschedule(std::string_view key, const void* target)
{
    for (auto& t : m_timers) {
        if (!t->dead && t->target == target && t->key == key) {
            t->dead = true;
            m_needsSweep = true;
        }
    }
    if (!m_updating)
        sweep();
}

void Scheduler::unscheduleAllForTarget(const void* target)
{
    for (auto& t : m_timers) {
        if (t->target == target && !t->dead) {
            t->dead = true;
            m_needsSweep = true;
        }
    }
    // Its sweep, when no update is running, also frees the timers marked above.
    unscheduleUpdate(target);
    // Forgets the pause as well, so a later object at the same address does not start out paused.
    std::erase(m_pausedTargets, target);
}

void Scheduler::unscheduleAll()
{
    for (auto& t : m_timers)
        t->dead = true;
    for (auto& e : m_updates)
        e->dead = true;
    m_needsSweep = true;
    m_pausedTargets.clear();
    if (!m_updating)
        sweep();
}

bool Scheduler::isScheduled(std::string_view key, const void* target) const
{
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const auto& t) { return !t->dead && t->target == target && t->key == key; });
}

void Scheduler::pauseTarget(const void* target)
{
    if (!isTargetPaused(target))
        m_pausedTargets.push_back(target);
}

void Scheduler::resumeTarget(const void* target) { std::erase(m_pausedTargets, target); }

bool Scheduler::isTargetPaused(const void* target) const
{
    return std::find(m_pausedTargets.begin(), m_pausedTargets.end(), target) != m_pausedTargets.end();
}

void Scheduler::performFunctionInMainThread(std::function<void()> function)
{
    std::lock_guard lock(m_queueMutex);
    m_mainThreadQueue.push_back(std::move(function));
}

void Scheduler::runMainThreadQueue()
{
    std::vector<std::function<void()>> queue;
    {
        std::lock_guard lock(m_queueMutex);
        // The swap keeps the lock short and releases it before anything runs: a function may queue
        // another, which then waits for the next call.
        queue.swap(m_mainThreadQueue);
    }
    for (auto& f : queue)
        f();
}

void Scheduler::sweep()
{
    // Replaced callbacks are retired without setting the flag, so both are checked.
    if (!m_needsSweep && m_retired.empty())
        return;
    std::erase_if(m_updates, [](const auto& e) { return e->dead; });
    std::erase_if(m_timers, [](const auto& t) { return t->dead; });
    m_retired.clear();
    m_needsSweep = false;
}

void Scheduler::update(float dt)
{
    runMainThreadQueue();
    // A callback may call update() again; only the outermost call may sweep, as the outer loops
    // still hold raw pointers.
    bool nested = m_updating;
    m_updating = true;

    // Entries added during this pass wait for the next frame. They may be inserted
    // anywhere in priority order, so walk a copy of the addresses; nothing (not
    // even a replaced callback) is freed until the sweep.
    std::vector<UpdateEntry*> entries;
    entries.reserve(m_updates.size());
    for (const auto& e : m_updates)
        entries.push_back(e.get());
    for (UpdateEntry* e : entries) {
        // Checked just before each call, because an earlier callback in this pass may have
        // unscheduled or paused this target.
        if (e->dead || isTargetPaused(e->target))
            continue;
        e->callback(dt);
    }

    // Counted after the update callbacks, so timers they added take part in this pass, while those
    // added by timer callbacks wait.
    size_t timerCount = m_timers.size();
    for (size_t i = 0; i < timerCount && i < m_timers.size(); ++i) {
        Timer* t = m_timers[i].get();
        if (t->dead || isTargetPaused(t->target))
            continue;
        t->elapsed += dt;
        if (!t->delayDone) {
            if (t->elapsed < t->delay)
                continue;
            // The overshoot counts towards the first interval: with a delay of 1 and steps of
            // 0.75, the second step reaches 1.5, runs the callback with 1 and leaves 0.5.
            t->elapsed -= t->delay;
            t->delayDone = true;
            ++t->timesExecuted;
            // Marked dead before the call, so the timer already counts as unscheduled while its
            // last run is under way.
            if (t->repeat != kRepeatForever && t->timesExecuted > t->repeat) {
                t->dead = true;
                m_needsSweep = true;
            }
            t->callback(t->delay > 0 ? t->delay : dt);
            continue;
        }
        if (t->interval <= 0) {
            ++t->timesExecuted;
            if (t->repeat != kRepeatForever && t->timesExecuted > t->repeat) {
                t->dead = true;
                m_needsSweep = true;
            }
            // Kept at zero so that a later change to a real interval starts counting from nothing.
            t->elapsed = 0;
            t->callback(dt);
            continue;
        }
        // Catch up when a long frame covers several intervals; a callback may remove its own timer.
        while (!t->dead && t->elapsed >= t->interval) {
            // Far beyond the interval the subtraction stops changing a float: drop the backlog.
            float left = t->elapsed - t->interval;
            t->elapsed = left < t->elapsed ? left : 0;
            ++t->timesExecuted;
            if (t->repeat != kRepeatForever && t->timesExecuted > t->repeat) {
                t->dead = true;
                m_needsSweep = true;
            }
            // Each run gets the interval, not the frame time: an interval of 0.25 with 1.0 elapsed
            // gives four runs of 0.25, unless the repeat count or the callback ends it sooner.
            t->callback(t->interval);
        }
    }

    m_updating = nested;
    if (!nested)
        sweep();
}

} // namespace engine
