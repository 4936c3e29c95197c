// A child process saves in a loop and is killed part-way; the parent learns
// which save was the last to finish and which one was being written, so a
// test can check what the next launch finds on disk.
#pragma once

#include "progress/store/AtomicFile.h"

#include <sys/types.h>

namespace sw_test {

// The child's end of the pipe: a save's generation before it (+n) and after it (-n).
class SaveReporter {
public:
    explicit SaveReporter(int fd) : m_fd(fd) {}
    void begun(int generation) const;
    void done(int generation) const;
    // Installs the write's step hook: the child stops at the hook's n-th call
    // (counted from 1) and says so, so the kill lands inside that save.
    void pauseAtStepCall(int call) const;

private:
    int m_fd;
};

struct KillResult {
    int lastBegun = 0;
    int lastDone = 0;
    bool reachedPause = false;
    bool killedMidSave() const { return lastBegun != lastDone; }
};

enum class KillAt {
    Startup,         // after a random delay from the fork
    SaveLoop,        // after the first report, then a random delay
    Pause,           // when the child says it stopped in its hook
};

// Forks; the child runs `child(reporter)` and must never return normally
// (it is cut short by an alarm after 20 s should the parent stop waiting).
// The parent kills it as `at` says and drains every report it sent.
// `lastDone` is the generation the files held before this round.
template <class Child>
KillResult killDuringSaves(Child&& child, int lastDone, KillAt at, unsigned delayMicros);

namespace detail {
pid_t forkReporting(int fds[2]);
[[noreturn]] void endChild();
KillResult killAndDrain(pid_t child, int readFd, int lastDone, KillAt at, unsigned delayMicros);
} // namespace detail

template <class Child>
KillResult killDuringSaves(Child&& child, int lastDone, KillAt at, unsigned delayMicros)
{
    int fds[2];
    const pid_t pid = detail::forkReporting(fds);
    if (pid == 0) {
        child(SaveReporter(fds[1]));
        detail::endChild();
    }
    return detail::killAndDrain(pid, fds[0], lastDone, at, delayMicros);
}

} // namespace sw_test
