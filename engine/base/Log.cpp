/*
 * Formats printf-style messages and sends each line to stderr, a file and a sink, as the settings
 * allow. log() and logDebug() both format first and then go through emit(), which reads the shared
 * settings under the one mutex that the setters also take.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {
namespace {
std::mutex g_mutex;
LogSink g_sink;
bool g_echo = true;
bool g_verbose = true;
std::FILE* g_file = nullptr;

std::string vformat(const char* fmt, va_list args)
{
    // The first vsnprintf only measures and uses up its argument list, so the second needs one of
    // its own.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    // The extra byte is the string's own terminator, which vsnprintf writes as a null.
    std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    return out;
}

void emit(std::string line, bool debug)
{
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    LogSink sink;
    {
        std::lock_guard lock(g_mutex);
        if (g_echo && (g_verbose || !debug))
            std::fprintf(stderr, "%s\n", line.c_str());
        if (g_file) {
            std::fprintf(g_file, "%s\n", line.c_str());
            // A crash must not take its last lines with it.
            std::fflush(g_file);
        }
        // Copied so that the sink runs after the lock is released; a sink that calls log() itself
        // would otherwise deadlock on the mutex.
        sink = g_sink;
    }
    if (sink)
        sink(line);
}
} // namespace

void log(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string line = vformat(fmt, args);
    va_end(args);
    emit(std::move(line), false);
}

void logDebug(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string line = vformat(fmt, args);
    va_end(args);
    emit(std::move(line), true);
}

void setLogVerbose(bool verbose)
{
    std::lock_guard lock(g_mutex);
    g_verbose = verbose;
}

bool setLogFile(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    if (g_file)
        std::fclose(g_file);
    // Mode "w" empties an existing file when it is opened.
    g_file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    return path.empty() || g_file;
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

void setLogEcho(bool echo)
{
    std::lock_guard lock(g_mutex);
    g_echo = echo;
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = vformat(fmt, args);
    va_end(args);
    return out;
}

} // namespace engine
