// The host's command line: flags, their defaults and the help text.
#pragma once
#include <optional>
#include <string>

namespace host {

struct HostOptions {
    bool headless = false;
    std::optional<long> frames; // stop after this many frames
    std::optional<long> seed;
    std::string contentDir;
    std::string dataDir;
    std::string screenshot; // PNG written after the last frame
    bool fixedStep = false;
    std::string demo;
    bool editor = false;
    // Starts the level of this index straight away, past the title and the map.
    std::optional<long> level;
    bool help = false;
    std::string inputScript;
    std::string recordInput;
    std::string autoplay; // "", "reference" or "idle"
    std::string mode = "normal";
    // --upgrades all: the bot plays with every permanent upgrade learned.
    bool allUpgrades = false;
    bool validate = false;
    // --window WxH: a window of this size that stays out of full screen.
    int windowWidth = 0;
    int windowHeight = 0;
};

struct ParseResult {
    HostOptions options;
    std::string error; // not empty: bad usage, exit with code 2
};

// Accepts "--flag value" and "--flag=value". Defaults are filled in.
[[nodiscard]] ParseResult parseCommandLine(int argc, char** argv);
[[nodiscard]] std::string usageText(const char* program);
// $XDG_DATA_HOME/stonewatch, else ~/.local/share/stonewatch.
[[nodiscard]] std::string defaultDataDir();

} // namespace host
