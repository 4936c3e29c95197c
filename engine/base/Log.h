// printf-style logging for the engine and the game. Lines go to stderr and to
// an optional sink, which tests use to check what was reported.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives every line (without a trailing newline). Pass an empty function to remove.
using LogSink = std::function<void(std::string_view line)>;
void setLogSink(LogSink sink);
// Stops echoing to stderr (tests that expect many errors keep their output short).
void setLogEcho(bool echo);

// printf into a std::string.
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace engine
