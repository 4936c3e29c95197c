/*
 * Connects the engine's device calls to SDL. An address reaches SDL_OpenURL only after
 * isWebAddress has accepted it, and both refusal and failure come back as false. The message box
 * handler keeps the window pointer it was installed with, so the handlers have to be removed
 * before that window is destroyed.
 */
#include "host/DeviceHandlers.h"

#include "engine/base/Log.h"
#include "engine/platform/Device.h"

#include <SDL2/SDL.h>

#include <cctype>
#include <cstring>
#include <string>

namespace host {

bool isWebAddress(const char* url)
{
    if (!url)
        return false;
    std::string lower;
    for (const char* p = url; *p && lower.size() < 8; ++p)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    bool scheme = lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
    if (!scheme)
        return false;
    // No control characters or spaces: the address goes to the desktop's opener as one argument.
    for (const char* p = url; *p; ++p)
        if (static_cast<unsigned char>(*p) <= 0x20 || *p == 0x7f)
            return false;
    return true;
}

void installDeviceHandlers(SDL_Window* window)
{
    engine::Device::setMessageBoxHandler([window](const std::string& message, const std::string& title) {
        engine::log("message box [%s]: %s", title.c_str(), message.c_str());
        if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), message.c_str(), window) != 0)
            engine::log("host: cannot show a message box: %s", SDL_GetError());
    });
    engine::Device::setOpenURLHandler([](const std::string& url) {
        if (!isWebAddress(url.c_str())) {
            engine::log("host: refusing to open [%s]: not a web address", url.c_str());
            return false;
        }
        if (SDL_OpenURL(url.c_str()) != 0) {
            engine::log("host: cannot open [%s]: %s", url.c_str(), SDL_GetError());
            return false;
        }
        return true;
    });
    engine::Device::setLanguageHandler([] {
        // This stays when SDL reports no locale or a language shorter than two characters. SDL
        // allocates the list, so SDL_free releases it.
        std::string code = "en";
        if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
            if (locales[0].language && std::strlen(locales[0].language) >= 2)
                code.assign(locales[0].language, 2);
            SDL_free(locales);
        }
        return code;
    });
}

void removeDeviceHandlers()
{
    engine::Device::setMessageBoxHandler({});
    engine::Device::setOpenURLHandler({});
    engine::Device::setLanguageHandler({});
}

} // namespace host
