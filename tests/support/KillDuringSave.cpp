/*
 * Runs both ends of a crash test over one pipe: the forked child reports its saves as plain ints,
 * and the parent kills it with SIGKILL and reads what was sent. A positive number is a save begun,
 * a negative one a save done and 0 the stop in the step hook, so generations have to start at 1.
 */
#include "tests/support/KillDuringSave.h"

#include "progress/store/SaveWriter.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace sw_test {

namespace {
int g_pauseFd = -1;
int g_pauseAtCall = 0;
int g_hookCalls = 0;

void send(int fd, int message) { (void)!::write(fd, &message, sizeof message); }

void pauseForTheKill(atomic_file::Step)
{
    if (++g_hookCalls != g_pauseAtCall)
        return;
    send(g_pauseFd, 0);
    for (;;)
        ::pause();
}
} // namespace

void SaveReporter::begun(int generation) const { send(m_fd, generation); }
void SaveReporter::done(int generation) const { send(m_fd, -generation); }

void SaveReporter::pauseAtStepCall(int call) const
{
    g_pauseFd = m_fd;
    g_pauseAtCall = call;
    g_hookCalls = 0;
    atomic_file::setStepHook(pauseForTheKill);
}

namespace detail {

pid_t forkReporting(int fds[2])
{
    if (::pipe(fds) != 0) {
        std::perror("pipe");
        std::abort();
    }
    // A write still in flight here would land over the child's while we wait.
    atomic_file::finishWrites();
    const pid_t pid = ::fork();
    if (pid < 0) {
        std::perror("fork");
        std::abort();
    }
    // Each side drops the end it does not use. Were the parent to keep its write end, the final
    // drain would never see end of file and would block.
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(20); // never outlive a parent that stopped waiting
    } else {
        ::close(fds[1]);
    }
    return pid;
}

// _exit skips the atexit handlers and the stdio flush that the child inherited from the test
// process.
void endChild() { ::_exit(0); }

KillResult killAndDrain(pid_t child, int readFd, int lastDone, KillAt at, unsigned delayMicros)
{
    KillResult result;
    result.lastDone = lastDone;
    result.lastBegun = lastDone;
    auto receive = [&](int message) {
        if (message == 0)
            result.reachedPause = true;
        else if (message > 0)
            result.lastBegun = message;
        else
            result.lastDone = -message;
    };
    int message = 0;
    if (at == KillAt::Pause) {
        while (!result.reachedPause && ::read(readFd, &message, sizeof message) == sizeof message)
            receive(message);
    } else {
        if (at == KillAt::SaveLoop && ::read(readFd, &message, sizeof message) == sizeof message)
            receive(message);
        ::usleep(delayMicros);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The child has been reaped, so this reads what is left in the pipe and then meets its end.
    // Reports 4, -4, 5 leave lastBegun 5 and lastDone 4: killed during save 5.
    while (::read(readFd, &message, sizeof message) == sizeof message)
        receive(message);
    ::close(readFd);
    return result;
}

} // namespace detail
} // namespace sw_test
