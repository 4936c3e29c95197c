/*
 * Replaces files so that a reader finds either the old content or the new at the path, never a
 * mixture. write() fills and syncs a temporary beside the target, keeps the old file as the
 * backup, renames the temporary over the path and then syncs the directory; that order is what
 * makes a kill at any point survivable. read() sorts the outcome into content, missing or error,
 * and keepAside() moves a file to an unused name. The helpers pass a failure's reason up as text,
 * and the public functions log it.
 */
#include "progress/store/AtomicFile.h"

#include "engine/base/Log.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace atomic_file {
namespace {

// Null unless setStepHook() was called; a set hook also makes writeTemporary() write in two parts.
StepHook g_hook = nullptr;
bool g_hardLinks = true;

void reach(Step step)
{
    if (g_hook)
        g_hook(step);
}

std::string errnoText(int error) { return std::strerror(error); }

// write() may take fewer bytes than asked, so the loop goes on from where it stopped: if 6 of 10
// bytes are taken, the next call offers the last 4. A call interrupted by a signal is repeated; on
// any other error errno is left for the caller.
bool writeAll(int fd, std::string_view data)
{
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// "a/b.dat" gives "a", "/b.dat" gives "/" and a bare "b.dat" gives ".", so the result can always
// be opened as a directory name.
std::string parentOf(const std::string& file)
{
    const size_t slash = file.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Every sync goes through here, so the hook sees each one that succeeded.
bool syncToDisk(int fd)
{
    if (::fsync(fd) != 0)
        return false;
    reach(Step::Synced);
    return true;
}

// A rename is an entry in the directory, which needs its own sync to outlast a power loss. A
// failure is only logged, since the rename has already taken place.
void syncDirectory(const std::string& file)
{
    const std::string dir = parentOf(file);
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || !syncToDisk(fd))
        engine::log("cannot sync directory [%s]: %s", dir.c_str(), errnoText(errno).c_str());
    if (fd >= 0)
        ::close(fd);
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as present.
bool present(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Written whole and synced before any rename puts it in the path's place.
bool writeTemporary(const std::string& temporary, std::string_view data, std::string& failure)
{
    auto fail = [&](const char* step) {
        // The text is built before the unlink, which may change errno.
        failure = std::string(step) + " [" + temporary + "]: " + errnoText(errno);
        ::unlink(temporary.c_str());
        return false;
    };
    auto failClosing = [&](int fd, const char* step) {
        // close may overwrite errno, so the error of the failed step is put back for the message.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return fail(step);
    };

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("cannot create");
    // With a hook the data goes out in two parts, so PartlyWritten is reached with a truly
    // incomplete file: 101 bytes are split into 50 and 51. Without a hook, or with no data, the
    // second part is skipped.
    const size_t half = g_hook ? data.size() / 2 : data.size();
    if (!writeAll(fd, data.substr(0, half)))
        return failClosing(fd, "cannot write");
    if (half < data.size()) {
        reach(Step::PartlyWritten);
        if (!writeAll(fd, data.substr(half)))
            return failClosing(fd, "cannot write");
    }
    // The sync has to come before the rename in write(); otherwise the new name could reach the
    // disk ahead of the content, and a power loss would leave a damaged file at the path.
    if (!syncToDisk(fd))
        return failClosing(fd, "cannot sync");
    if (::close(fd) != 0)
        return fail("cannot close");
    reach(Step::TemporarySynced);
    return true;
}

bool renameOver(const std::string& temporary, const std::string& path, std::string& failure)
{
    if (::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    failure = "cannot rename [" + temporary + "]: " + errnoText(errno);
    ::unlink(temporary.c_str());
    return false;
}

// The previous file stays readable at backup; without hard links it is
// copied, through its own temporary so a kill never leaves half a backup.
void keepBackup(const std::string& path, const std::string& backup)
{
    if (g_hardLinks) {
        ::unlink(backup.c_str());
        if (::link(path.c_str(), backup.c_str()) == 0)
            return;
        // EPERM, ENOTSUP, ENOSYS...: a file system without links.
    }
    // The copy goes through read(), so a file that is not regular or cannot be read is logged and
    // not kept.
    ReadResult previous = read(path);
    std::string failure;
    if (previous.status != ReadStatus::Ok) {
        engine::log("cannot keep [%s] as [%s]: %s", path.c_str(), backup.c_str(), previous.reason.c_str());
        return;
    }
    if (!writeTemporary(backup + ".tmp", previous.bytes, failure) ||
        !renameOver(backup + ".tmp", backup, failure))
        engine::log("cannot keep [%s] as [%s]: %s", path.c_str(), backup.c_str(), failure.c_str());
}

} // namespace

ReadResult read(const std::string& path)
{
    ReadResult result;
    // Non-blocking, so a FIFO in the file's place cannot hang the launch.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // ENOTDIR means that a part of the path is not a directory, so no file can be there; it
        // counts as missing just like ENOENT.
        if (error == ENOENT || error == ENOTDIR) {
            result.status = ReadStatus::Missing;
            return result;
        }
        result.status = ReadStatus::Error;
        result.reason = errnoText(error);
        return result;
    }
    struct stat st {};
    // The type is asked of the open descriptor, not of the path, so the answer belongs to the very
    // file that is read below.
    if (::fstat(fd, &st) != 0) {
        result.status = ReadStatus::Error;
        result.reason = errnoText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        result.status = ReadStatus::Error;
        result.reason = "is a directory";
    } else if (!S_ISREG(st.st_mode)) {
        result.status = ReadStatus::Error;
        result.reason = "is not a regular file";
    } else {
        result.status = ReadStatus::Ok;
        if (st.st_size > 0)
            result.bytes.reserve(static_cast<size_t>(st.st_size));
        char buffer[16384];
        // The size only served to reserve memory; the loop reads until the end of the file,
        // whatever its length has become.
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.status = ReadStatus::Error;
                result.reason = errnoText(errno);
                // Bytes read before the error are dropped, so an Error never carries part of a
                // file.
                result.bytes.clear();
                break;
            }
            if (n == 0)
                break;
            result.bytes.append(buffer, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return result;
}

// The temporary's name depends on the path alone, so two writes to the same path must not overlap.
// Backup trouble is logged and does not stop the new bytes from going in.
bool write(const std::string& path, std::string_view bytes, const std::string& backup)
{
    const std::string temporary = path + ".tmp";
    std::string failure;
    if (!writeTemporary(temporary, bytes, failure)) {
        engine::log("cannot save [%s]: %s", path.c_str(), failure.c_str());
        return false;
    }
    // Without a file at path the backup there is still the latest good save.
    if (!backup.empty() && present(path)) {
        keepBackup(path, backup);
        reach(Step::BackupKept);
    }
    if (!renameOver(temporary, path, failure)) {
        engine::log("cannot save [%s]: %s", path.c_str(), failure.c_str());
        return false;
    }
    reach(Step::Renamed);
    syncDirectory(path);
    return true;
}

std::string keepAside(const std::string& path)
{
    constexpr int kMaxCopies = 1000;
    int lastError = 0;
    // Tries ".corrupt", then ".corrupt.1" up to ".corrupt.999". An existing name moves on to the
    // next; another link failure falls through to a check and a rename, for file systems without
    // links.
    for (int n = 0; n < kMaxCopies; ++n) {
        const std::string name = path + ".corrupt" + (n == 0 ? std::string() : "." + std::to_string(n));
        // A link fails on an existing name, so no earlier copy is ever replaced.
        if (g_hardLinks && ::link(path.c_str(), name.c_str()) == 0) {
            // The file now has two names. If the old one cannot be removed, the new one is taken
            // back, so the file stays just where it was.
            if (::unlink(path.c_str()) != 0) {
                lastError = errno;
                ::unlink(name.c_str());
                break;
            }
            syncDirectory(path);
            return name;
        }
        if (g_hardLinks && errno == EEXIST)
            continue;
        if (present(name))
            continue;
        if (::rename(path.c_str(), name.c_str()) == 0) {
            syncDirectory(path);
            return name;
        }
        lastError = errno;
        break;
    }
    // lastError is still 0 only when the loop ran through every name.
    engine::log("cannot keep [%s] aside as [%s.corrupt...]: %s", path.c_str(), path.c_str(),
        lastError ? errnoText(lastError).c_str() : "every name is taken");
    return {};
}

void setStepHook(StepHook hook) { g_hook = hook; }

void setHardLinksForTesting(bool enabled) { g_hardLinks = enabled; }

} // namespace atomic_file
