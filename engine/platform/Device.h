// What the game asks of the device: its language, a message box, opening a
// web address. The host installs the handlers; without them the calls log.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Device {
public:
    // Two-letter language code, e.g. "en". Default: from LANG, else "en".
    static std::string getLanguageCode();
    static void showMessageBox(std::string_view message, std::string_view title);
    static bool openURL(std::string_view url);

    static void setLanguageHandler(std::function<std::string()> handler);
    static void setMessageBoxHandler(std::function<void(const std::string&, const std::string&)> handler);
    static void setOpenURLHandler(std::function<bool(const std::string&)> handler);
};

} // namespace engine
