// The log file of a run: logs/stonewatch.log in the data directory, the two
// runs before it kept as stonewatch.1.log and stonewatch.2.log.
#pragma once
#include <filesystem>

namespace host {

inline constexpr int kKeptRunLogs = 3;

// Moves the older logs along and opens a fresh one; the path it writes, or
// empty when the directory cannot take it (the run goes on without a file).
std::filesystem::path openRunLog(const std::filesystem::path& dataDir);
void closeRunLog();

} // namespace host
