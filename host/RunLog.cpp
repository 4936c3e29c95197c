/*
 * Shifts the logs of earlier runs along by renaming them, then points the engine's log at a new
 * file.
 */
#include "host/RunLog.h"

#include "engine/base/Log.h"

#include <string>
#include <system_error>

namespace host {
namespace fs = std::filesystem;

namespace {
fs::path logName(const fs::path& dir, int age)
{
    return dir / (age == 0 ? std::string("stonewatch.log") : "stonewatch." + std::to_string(age) + ".log");
}
} // namespace

fs::path openRunLog(const fs::path& dataDir)
{
    const fs::path dir = dataDir / "logs";
    std::error_code ec;
    fs::create_directories(dir, ec);
    // Oldest first, so no log is overwritten before it has moved: 1 becomes 2, then 0 becomes 1.
    // Failed renames are ignored.
    for (int age = kKeptRunLogs - 1; age > 0; --age) {
        fs::rename(logName(dir, age - 1), logName(dir, age), ec);
    }
    const fs::path file = logName(dir, 0);
    if (!engine::setLogFile(file.string())) {
        engine::log("host: cannot write the log file '%s'; logging to stderr only", file.string().c_str());
        return {};
    }
    return file;
}

void closeRunLog() { engine::setLogFile({}); }

} // namespace host
