/*
 * Queues file snapshots and writes them one after another on a background thread. writeLater()
 * adds or merges a job under the mutex and wakes the thread, which takes the job from the front,
 * writes it with the lock released and posts the callbacks to the main thread. finishWrites()
 * sleeps until the queue is empty and no job is in hand.
 */
#include "progress/store/SaveWriter.h"

#include "engine/scene/Director.h"
#include "progress/store/AtomicFile.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace atomic_file {
namespace {

struct Job {
    std::string path, bytes, backup;
    // Holds more than one callback when later saves were merged into this job; all of them get the
    // one outcome.
    std::vector<std::function<void(bool)>> done;
};

// The writer's state lives for the process; the thread is made on the first
// save. A forked child (the crash tests) starts without it and makes its own.
struct Writer {
    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<Job> queue;
    bool busy = false;
    bool failedSinceFinish = false;
    std::thread* thread = nullptr; // never joined: finishWrites() is the exit's wait

    Writer()
    {
        // The lock is held across the fork, so the child's copy of the queue is never caught
        // halfway through a change. Parent and child each release their own copy.
        pthread_atfork([] { writer().mutex.lock(); }, [] { writer().mutex.unlock(); },
                       [] {
                           Writer& w = writer();
                           w.mutex.unlock();
                           // Only the forking thread goes on in a child.
                           w.thread = nullptr;
                           // The thread that would clear this flag does not exist in the child,
                           // and finishWrites() would wait for it forever.
                           w.busy = false;
                           w.queue.clear(); // the parent writes its own snapshots
                       });
    }

    static Writer& writer()
    {
        static Writer* w = new Writer; // outlives every static destructor that might save
        return *w;
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return !queue.empty(); });
            Job job = std::move(queue.front());
            queue.pop_front();
            // Set before the lock is released: the job has left the queue, and this flag alone
            // shows that it is still being written.
            busy = true;
            lock.unlock();
            const bool ok = write(job.path, job.bytes, job.backup);
            if (!job.done.empty()) {
                // Posted before busy is cleared, so once finishWrites() returns the callbacks are
                // already queued, though they may not have run.
                engine::Director::shared().getScheduler().performFunctionInMainThread(
                    [done = std::move(job.done), ok] {
                        for (const auto& f : done)
                            f(ok);
                    });
            }
            lock.lock();
            busy = false;
            failedSinceFinish = failedSinceFinish || !ok;
            if (queue.empty())
                idle.notify_all();
        }
    }
};

Writer& writer() { return Writer::writer(); }

} // namespace

void writeLater(std::string path, std::string bytes, std::string backup, std::function<void(bool)> done)
{
    Writer& w = writer();
    std::lock_guard lock(w.mutex);
    if (!w.thread)
        w.thread = new std::thread([&w] { w.run(); });
    // Only the last job may take newer bytes. With A, B waiting, a new A is added after B; merging
    // it into the first A would put it on disk ahead of B. The job being written is no longer in
    // the queue, so its bytes cannot change.
    if (!w.queue.empty() && w.queue.back().path == path) {
        Job& waiting = w.queue.back();
        waiting.bytes = std::move(bytes);
        waiting.backup = std::move(backup);
        if (done)
            waiting.done.push_back(std::move(done));
    } else {
        Job job{std::move(path), std::move(bytes), std::move(backup), {}};
        if (done)
            job.done.push_back(std::move(done));
        w.queue.push_back(std::move(job));
    }
    w.wake.notify_one();
}

bool finishWrites()
{
    Writer& w = writer();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&] { return w.queue.empty() && !w.busy; });
    const bool ok = !w.failedSinceFinish;
    // Cleared on reading, so each failure is reported by one call and the next call covers only
    // later writes.
    w.failedSinceFinish = false;
    return ok;
}

bool writesPending()
{
    Writer& w = writer();
    std::lock_guard lock(w.mutex);
    return !w.queue.empty() || w.busy;
}

} // namespace atomic_file
