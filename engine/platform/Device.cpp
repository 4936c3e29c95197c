/*
 * Forwards each request to a handler the host has installed, or falls back to the environment or
 * the log. The handlers are shared by the whole process, and setting an empty one brings the
 * fallback back.
 */
#include "engine/platform/Device.h"

#include "engine/base/Log.h"

#include <cctype>
#include <cstdlib>

namespace engine {
namespace {
std::function<std::string()> g_language;
std::function<void(const std::string&, const std::string&)> g_messageBox;
std::function<bool(const std::string&)> g_openURL;
} // namespace

std::string Device::getLanguageCode()
{
    if (g_language)
        return g_language();
    const char* lang = std::getenv("LANG");
    // An empty LANG fails on its terminator, so the second character is not read. The casts matter
    // because isalpha is undefined for negative char values.
    if (lang && std::isalpha(static_cast<unsigned char>(lang[0])) && std::isalpha(static_cast<unsigned char>(lang[1]))) {
        // "de_DE.UTF-8" gives "de". "POSIX" gives "po", which is turned down below, so the result
        // is "en".
        std::string code{static_cast<char>(std::tolower(lang[0])), static_cast<char>(std::tolower(lang[1]))};
        if (code != "c" && code != "po")
            return code;
    }
    return "en";
}

void Device::showMessageBox(std::string_view message, std::string_view title)
{
    if (g_messageBox) {
        g_messageBox(std::string(message), std::string(title));
        return;
    }
    log("message box [%.*s]: %.*s", static_cast<int>(title.size()), title.data(), static_cast<int>(message.size()),
        message.data());
}

bool Device::openURL(std::string_view url)
{
    if (g_openURL)
        return g_openURL(std::string(url));
    log("open url: %.*s", static_cast<int>(url.size()), url.data());
    // False tells the caller that nothing was opened.
    return false;
}

void Device::setLanguageHandler(std::function<std::string()> handler) { g_language = std::move(handler); }
void Device::setMessageBoxHandler(std::function<void(const std::string&, const std::string&)> handler)
{
    g_messageBox = std::move(handler);
}
void Device::setOpenURLHandler(std::function<bool(const std::string&)> handler) { g_openURL = std::move(handler); }

} // namespace engine
