// The host's command line: one table of flags yields both the parser and the
// usage text, so a flag added to the table is also documented by --help.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct HostOptions {
    bool headless = false;
    std::optional<long> frames; // stop after this many frames
    std::optional<long> seed;
    std::string contentDir; // empty: looked for beside the binary (host/ContentLookup.h)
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
    // This run only: the stored full-screen choice stays as it is.
    bool fullscreen = false;
    bool windowed = false;
    bool version = false;
    // Every log line on stderr, not only warnings and faults.
    bool verbose = false;
    // No rewarded videos: every video offer is hidden.
    bool noVideos = false;
    // Purchases succeed and stay unconsumed across runs until the game confirms them.
    bool testStore = false;
    // Frame times and draw calls on stderr, a line a second and a summary.
    bool stats = false;
};

// One row of the flag table.
struct CommandLineOption {
    enum class Takes { Nothing, Value, OptionalValue };
    std::string name;  // "--frames"
    std::string alias; // another spelling, left out of the usage text ("-h")
    Takes takes = Takes::Nothing;
    std::string value; // the value's name in the usage text ("N", "FILE")
    std::string help;  // '\n' starts a continuation line
    // Stores the value; returns what is wrong with it, to follow the flag's
    // name ("needs a whole number..."), or nothing. An optional value that was
    // not given arrives empty.
    std::function<std::string(HostOptions&, const std::string& value)> apply;
};

// Every flag, in the order of the usage text.
[[nodiscard]] const std::vector<CommandLineOption>& commandLineOptions();

struct ParseResult {
    HostOptions options;
    std::string error; // not empty: bad usage, exit with code 2
    // A flag well written that names what cannot be used: the usage text would only hide the line.
    bool showUsage = true;
};

// Accepts "--flag value" and "--flag=value". Defaults are filled in.
[[nodiscard]] ParseResult parseCommandLine(int argc, char** argv);
[[nodiscard]] std::string usageText(const char* program);
// "stonewatch VERSION" and the licence, for --version.
[[nodiscard]] std::string versionText();
// $XDG_DATA_HOME/stonewatch, else ~/.local/share/stonewatch.
[[nodiscard]] std::string defaultDataDir();

} // namespace host
