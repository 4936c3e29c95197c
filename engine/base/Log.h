// printf-style logging for the engine and the game. Lines go to stderr, to an
// optional log file and to an optional sink, which tests use to check what was
// reported. Debugging lines (logDebug) reach stderr only when it is verbose.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line for whoever debugs: kept in the file and the sink, on stderr only when verbose.
void logDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line (without a trailing newline). Pass an empty function to remove.
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);
// Stops echoing to stderr (tests that expect many errors keep their output short).
void setLogEcho(bool echo);
// Whether debugging lines reach stderr too (the default).
void setLogVerbose(bool verbose);
// Every line is also appended to this file, flushed at once; an empty path closes it.
// False (and no file) when it cannot be opened.
bool setLogFile(const std::string& path);

// printf into a std::string.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine
