// Whole-file reads and writes for files the player must never lose: a write
// never leaves a partial file at the path, and a read tells a missing file
// from one that exists but cannot be read.
#pragma once
#include <string>
#include <string_view>

namespace atomic_file {

// Error: the path exists but cannot be read (permission, I/O, a FIFO, a directory).
enum class ReadStatus { Ok, Missing, Error };
struct ReadResult {
    ReadStatus status = ReadStatus::Missing;
    std::string bytes;
    std::string reason; // the system's reason for an Error
};

// Never blocks on a FIFO and never follows into a directory.
[[nodiscard]] ReadResult read(const std::string& path);

// Writes path+".tmp", syncs it, keeps the file at path as backup (hard link,
// copy where links are not supported; none when backup is empty), renames
// the temporary over path and syncs the directory. Logs and returns false on
// failure, leaving path as it was.
bool write(const std::string& path, std::string_view bytes, const std::string& backup);

// Moves a file that does not decode aside under the first free name of
// path+".corrupt", ".corrupt.1", ...; an earlier copy is never replaced.
// Returns the name it got; "" (with a log line) on failure.
std::string keepAside(const std::string& path);

// Seams for the crash tests: the points inside write() where a kill must
// still leave a loadable file, and each sync of a file or a directory.
enum class Step { PartlyWritten, TemporarySynced, BackupKept, Renamed, Synced };
using StepHook = void (*)(Step);
void setStepHook(StepHook hook);
// Makes write() take the path of file systems without hard links.
void setHardLinksForTesting(bool enabled);

} // namespace atomic_file
