/*
 * Turns the program's arguments into a HostOptions or an error text, and writes the usage text
 * from the same table of flags. parseCommandLine looks each argument up in the table, settles its
 * value by the row's Takes and hands it to the row's apply, which stores it or returns a fault.
 * After the last argument a content directory that was not given is looked for, both directories
 * are made absolute, and only then do checkTogether and checkFiles judge the options as a whole.
 * The first fault ends the parsing.
 */
#include "host/CommandLine.h"

#include "host/ContentLookup.h"
#include "host/Demos.h"
#include "host/InputScript.h"
#include "progress/model/LevelsManager.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>


namespace host {
namespace {

using Takes = CommandLineOption::Takes;
using Apply = std::function<std::string(HostOptions&, const std::string&)>;

// Accepts a decimal number that runs to the end of the text and is at least min; out is written
// only on success. strtol skips leading blanks and takes a sign, so "+7" passes as 7, while "7s"
// stops at the s and is refused.
bool parseInteger(const std::string& text, long min, long& out)
{
    // strtol leaves end on the closing null of an empty text, which would otherwise pass as 0.
    if (text.empty())
        return false;
    // strtol reports overflow through errno but never clears it, so a value left by an earlier
    // call has to go first.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min)
        return false;
    out = value;
    return true;
}

// Makes the apply of a flag without a value. The pointer to member lets one lambda serve any bool
// of HostOptions. The value is ignored, since parseCommandLine has already refused one, and the
// empty result means no fault.
Apply setSwitch(bool HostOptions::*field)
{
    return [field](HostOptions& o, const std::string&) {
        o.*field = true;
        return std::string();
    };
}

// Takes any text as it stands; --demo and --mode are judged later in checkTogether, --content and
// --input-script in checkFiles.
Apply setText(std::string HostOptions::*field)
{
    return [field](HostOptions& o, const std::string& value) {
        o.*field = value;
        return std::string();
    };
}

// min is the lowest number accepted and also shapes the fault: with min 0, "--frames ten" ends in
// "needs a whole number of at least 0, not 'ten'". A negative min leaves the bound out of the
// text, as for --seed, which takes the whole range of long.
Apply setInteger(std::optional<long> HostOptions::*field, long min)
{
    return [field, min](HostOptions& o, const std::string& value) {
        long number = 0;
        if (!parseInteger(value, min, number))
            return "needs a whole number" + (min >= 0 ? " of at least " + std::to_string(min) : "") + ", not '" +
                   value + "'";
        o.*field = number;
        return std::string();
    };
}

// The levels the game counts; past them the level's number would not even fit its int.
std::string setLevel(HostOptions& o, const std::string& value)
{
    long number = 0;
    // Levels count from 0, so the last one is one less than the number of levels.
    const long last = static_cast<long>(LevelsManager::kMaxLevels) - 1;
    if (!parseInteger(value, 0, number) || number > last)
        return "needs a level from 0 to " + std::to_string(last) + ", not '" + value + "'";
    o.level = number;
    return {};
}

std::string setWindow(HostOptions& o, const std::string& value)
{
    // Splits at the first x: "1280x720" gives 1280 and 720, while "800x600x2" leaves "600x2" as
    // the height and is refused. Neither side may be 0, so checkTogether can read a stored width
    // above 0 as a sign that --window was given.
    const auto x = value.find('x');
    long w = 0, h = 0;
    if (x == std::string::npos || !parseInteger(value.substr(0, x), 1, w) || !parseInteger(value.substr(x + 1), 1, h) ||
        w > 16384 || h > 16384)
        return "needs WIDTHxHEIGHT between 1 and 16384, not '" + value + "'";
    // The limit of 16384 checked above makes both numbers fit an int.
    o.windowWidth = static_cast<int>(w);
    o.windowHeight = static_cast<int>(h);
    return {};
}

std::string setUpgrades(HostOptions& o, const std::string& value)
{
    if (value != "all")
        return "takes 'all', not '" + value + "'";
    o.allUpgrades = true;
    return {};
}

// The bot's name is optional: "--autoplay --level 1" and "--autoplay idle" both work.
std::string setAutoplay(HostOptions& o, const std::string& value)
{
    // The option must become non-empty even when no bot is named, because checkTogether reads an
    // empty autoplay as a run without the bot.
    o.autoplay = value.empty() ? "reference" : value;
    if (o.autoplay != "reference" && o.autoplay != "idle")
        return "takes 'idle' or 'reference', not '" + o.autoplay + "'";
    return {};
}

// What the flag table cannot say: flags that need, or exclude, each other.
std::string checkTogether(const HostOptions& o)
{
    // The table lets --frames 0 through, but a screenshot needs at least one frame, so that is
    // asked for here.
    if (!o.screenshot.empty() && (!o.frames || *o.frames < 1))
        return "--screenshot needs --frames N (the frame to capture), N at least 1";
    if (o.windowWidth > 0 && o.headless)
        return "--window needs a window; not with --headless";
    if ((o.fullscreen || o.windowed) && o.headless)
        return std::string(o.fullscreen ? "--fullscreen" : "--windowed") + " needs a window; not with --headless";
    if (o.fullscreen && (o.windowed || o.windowWidth > 0))
        return "--fullscreen goes with neither --windowed nor --window";
    if (!o.screenshot.empty() && o.headless)
        return "--screenshot needs a window; headless frames have no pixels";
    if (!o.demo.empty() && !findDemo(o.demo))
        return "no demo named '" + o.demo + "'";
    // setText stored the mode unjudged, so its spelling is checked here. Further down a mode
    // counts as given only if it differs from the default, so "--mode normal" passes without
    // --autoplay.
    if (o.mode != "normal" && o.mode != "hard")
        return "--mode takes 'normal' or 'hard', not '" + o.mode + "'";
    if (!o.autoplay.empty() && !o.level)
        return "--autoplay needs --level N";
    if (o.autoplay.empty() && o.mode != "normal")
        return "--mode goes with --autoplay";
    if (o.autoplay.empty() && o.allUpgrades)
        return "--upgrades goes with --autoplay";
    if (!o.autoplay.empty() && (!o.inputScript.empty() || !o.recordInput.empty() || !o.demo.empty() || o.editor))
        return "--autoplay plays alone: no --input-script, --record-input, --demo or --editor";
    if (o.validate && (!o.autoplay.empty() || !o.inputScript.empty() || !o.recordInput.empty() || !o.demo.empty() ||
                       o.editor || o.frames || !o.screenshot.empty()))
        return "--validate runs alone (with --content)";
    return {};
}

// What the named files and folders say against the flags: a run that would
// open a blank game is refused before it starts.
std::string checkFiles(const HostOptions& o)
{
    namespace fs = std::filesystem;
    // With an error_code these filesystem calls return false instead of throwing, so a path that
    // cannot be examined is refused with a message like any other.
    std::error_code ec;
    // No content found at all: the run says where it looked (runHost).
    if (o.contentDir.empty())
        return {};
    // is_directory is false for a plain file as well as for nothing at all; exists then picks the
    // wording.
    if (!fs::is_directory(o.contentDir, ec))
        return "--content " + o.contentDir + (fs::exists(o.contentDir, ec) ? " is not a directory" : " does not exist");
    // The validator says what is wrong with a tree; it need not be whole for that.
    if (!o.validate && !fs::is_directory(fs::path(o.contentDir) / "ini", ec))
        return "--content " + o.contentDir + " has no ini/ folder, so it holds no game";
    if (o.level && o.demo.empty() && !o.editor) {
        const std::string map = "ini/maps/map" + std::to_string(*o.level) + ".xml";
        if (!fs::is_regular_file(fs::path(o.contentDir) / map, ec))
            return "--level " + std::to_string(*o.level) + ": there is no " + map + " in " + o.contentDir;
    }
    if (!o.inputScript.empty())
        if (std::string fault = inputScriptFileFault(o.inputScript); !fault.empty())
            return "--input-script " + o.inputScript + " " + fault;
    return {};
}

// Matches whole spellings only, so a shortened flag is not found. Without the test for an empty
// alias, an empty argument would match the first row that has none. The pointer leads into the
// static table and stays valid for the rest of the run.
const CommandLineOption* findOption(std::string_view name)
{
    for (const CommandLineOption& option : commandLineOptions())
        if (option.name == name || (!option.alias.empty() && option.alias == name))
            return &option;
    return nullptr;
}

} // namespace

const std::vector<CommandLineOption>& commandLineOptions()
{
    // Built on the first call and kept, so references and pointers to its rows stay valid. A row
    // gives name, alias, Takes, value name, help and apply, in the order of CommandLineOption's
    // fields. A row with Takes::Nothing leaves the value name empty, because usageText prints one
    // wherever it finds it. Long help is broken by hand with '\n', as usageText does not wrap
    // lines.
    static const std::vector<CommandLineOption> options = {
        {"--headless", "", Takes::Nothing, "", "no window and no OpenGL; frames advance by a fixed 1/60 s",
         setSwitch(&HostOptions::headless)},
        {"--frames", "", Takes::Value, "N", "run N frames, then exit with code 0",
         setInteger(&HostOptions::frames, 0)},
        {"--seed", "", Takes::Value, "N", "seed the game's random numbers (default: the clock)",
         setInteger(&HostOptions::seed, std::numeric_limits<long>::min())},
        {"--content", "", Takes::Value, "DIR",
         "resource root (default: $STONEWATCH_DATA_DIR, else ../share/stonewatch\n"
         "beside the binary, else the source tree's content/ for a build)",
         setText(&HostOptions::contentDir)},
        {"--data-dir", "", Takes::Value, "DIR",
         "writable directory for saves (default: $XDG_DATA_HOME/stonewatch\n"
         "or ~/.local/share/stonewatch), created if missing",
         setText(&HostOptions::dataDir)},
        {"--screenshot", "", Takes::Value, "FILE", "write the last frame as PNG (needs --frames, not --headless)",
         setText(&HostOptions::screenshot)},
        {"--fixed-step", "", Takes::Nothing, "", "advance exactly 1/60 s per frame",
         setSwitch(&HostOptions::fixedStep)},
        {"--demo", "", Takes::Value, "NAME", "run a demo scene instead of the game", setText(&HostOptions::demo)},
        {"--editor", "", Takes::Nothing, "", "start the level editor", setSwitch(&HostOptions::editor)},
        {"--window", "", Takes::Value, "WxH", "open a window of W by H pixels and keep it out of full screen",
         setWindow},
        {"--fullscreen", "", Takes::Nothing, "", "start in full screen this time (F11 or Alt+Enter toggles it)",
         setSwitch(&HostOptions::fullscreen)},
        {"--windowed", "", Takes::Nothing, "", "start in a window this time, of the size it had last",
         setSwitch(&HostOptions::windowed)},
        {"--verbose", "", Takes::Nothing, "", "print every log line on stderr, not only warnings (the log file\n"
         "in the data directory's logs/ has them all)",
         setSwitch(&HostOptions::verbose)},
        {"--input-script", "", Takes::Value, "FILE",
         "play timed input from FILE (see below); the run ends after its\n"
         "last event unless --frames says otherwise; frames are fixed 1/60 s",
         setText(&HostOptions::inputScript)},
        {"--record-input", "", Takes::Value, "FILE",
         "write the player's input to FILE in the same form, with the seed,\n"
         "so it replays with the same result (frames are fixed 1/60 s)",
         setText(&HostOptions::recordInput)},
        {"--autoplay", "", Takes::OptionalValue, "[idle]",
         "play --level to its end with the reference bot (builds and upgrades\n"
         "towers, calls waves early when the field is clear), or with 'idle'\n"
         "(answers only the first wave's call); prints one JSON line: level,\n"
         "mode, seed, bot, upgrades, result, stars, lives, killed, earned (the\n"
         "silver the battle paid: kill bounties and early wave calls, not the\n"
         "starting silver), spent (what the towers and upgrades cost), frames,\n"
         "a hash of the board after each wave and at the end.\n"
         "Runs as fast as the machine allows; saves go to a throwaway\n"
         "directory",
         setAutoplay},
        {"--level", "", Takes::Value, "N",
         "start the level of ini/maps/mapN.xml directly, past the title and the\n"
         "map; with --autoplay, the level the bot plays",
         setLevel},
        {"--mode", "", Takes::Value, "normal|hard", "the game mode for --autoplay (default normal)",
         setText(&HostOptions::mode)},
        {"--upgrades", "", Takes::Value, "all",
         "with --autoplay: learn every permanent upgrade of the upgrade data\n"
         "before the level (in the throwaway saves), as a player who has\n"
         "bought them all (the JSON says \"upgrades\":\"all\", else \"none\")",
         setUpgrades},
        {"--validate", "", Takes::Nothing, "",
         "check every node, unit, level, atlas, language and upgrade file\n"
         "under --content without starting the game (node and unit files\n"
         "are also built by the game's loaders); prints each fault as\n"
         "file:line: message and exits with 1 if there is any (warnings,\n"
         "for files the game does without, do not count)",
         setSwitch(&HostOptions::validate)},
        {"--version", "", Takes::Nothing, "", "print the version and exit", setSwitch(&HostOptions::version)},
        {"--no-videos", "", Takes::Nothing, "",
         "no rewarded videos (the bonus break that stands in for them):\n"
         "every video offer is hidden",
         setSwitch(&HostOptions::noVideos)},
        {"--test-store", "", Takes::Nothing, "",
         "a store whose purchases succeed, for tests and designers; what was\n"
         "bought and not yet confirmed is kept in test_store.xml in the data\n"
         "directory and credited at the next start",
         setSwitch(&HostOptions::testStore)},
        {"--stats", "", Takes::Nothing, "",
         "print on stderr, each second and at the end, the frames' main-thread\n"
         "time (slowest and median) and the renderer's draw calls a frame",
         setSwitch(&HostOptions::stats)},
        {"--help", "-h", Takes::Nothing, "", "show this text", setSwitch(&HostOptions::help)},
    };
    return options;
}

#ifndef SW_VERSION
// Whatever the build defines instead must be a quoted string, because versionText joins it to its
// neighbours as adjacent literals.
#define SW_VERSION "unknown"
#endif

std::string versionText()
{
    return "stonewatch " SW_VERSION "\n"
           "Copyright (c) The Stonewatch developers; MIT licence, see share/doc/stonewatch/LICENSE.\n";
}

// A variable that is set but empty counts as not set. With neither variable the path starts at
// ".", and parseCommandLine then makes it absolute against the working directory.
std::string defaultDataDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
        return std::string(xdg) + "/stonewatch";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/stonewatch";
}

std::string usageText(const char* program)
{
    constexpr std::size_t helpColumn = 22;
    std::string text = std::string("usage: ") + program + " [options]\n";
    for (const CommandLineOption& option : commandLineOptions()) {
        std::string line = "  " + option.name;
        if (!option.value.empty())
            line += " " + option.value;
        // Pads the flag to the help column but leaves at least one blank after a long one. "
        // --input-script FILE" has 21 characters and just fits with its blank; anything longer
        // would push its first help line to the right.
        line.resize(std::max(line.size() + 1, helpColumn), ' ');
        std::string_view help = option.help;
        // Prints one line for each piece between '\n's. The <= lets a flag with empty help still
        // print its own line, and at the last piece end is help.size(), so start moves past it and
        // the loop stops.
        for (std::size_t start = 0; start <= help.size();) {
            std::size_t end = std::min(help.find('\n', start), help.size());
            text += line;
            text += help.substr(start, end - start);
            text += '\n';
            // Continuation lines carry blanks instead of the flag, which lines their text up under
            // the first.
            line.assign(helpColumn, ' ');
            start = end + 1;
        }
    }
    text += "input scripts: one event a line, '#' starts a comment; FRAME counts from 1 and the\n"
            "event reaches the game just before that frame; X Y are design coordinates:\n"
            "  seed N | FRAME down X Y | FRAME move X Y | FRAME up X Y | FRAME tap X Y\n"
            "  FRAME drag X1 Y1 X2 Y2 [STEPS] | FRAME key NAME | FRAME keydown NAME | FRAME keyup NAME\n"
            "  FRAME wheel DX DY | FRAME screenshot NAME.png (beside the script; needs a window)\n"
            "  FRAME cancel (touches end as when the window loses focus) | FRAME end\n";
    auto names = demoNames();
    if (!names.empty()) {
        text += "demos:";
        for (const auto& name : names)
            text += " " + name;
        text += "\n";
    }
    return text;
}

// Reads from left to right, and a repeated flag replaces its earlier value because each apply
// assigns. After a fault the options are only partly filled, so the caller has to look at error
// before using them.
ParseResult parseCommandLine(int argc, char** argv)
{
    ParseResult result;
    HostOptions& o = result.options;
    // Set before the loop so that --data-dir replaces it. contentDir stays empty instead, which
    // later tells that --content was not given.
    o.dataDir = defaultDataDir();

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasInlineValue = false;
        // Only the first '=' splits, so "--content=/a=b" keeps "/a=b" as its value.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasInlineValue = true;
        }
        const CommandLineOption* option = findOption(arg);
        if (!option) {
            result.error = "unknown option '" + arg + "'";
            return result;
        }
        switch (option->takes) {
        case Takes::Nothing:
            if (hasInlineValue) {
                result.error = arg + " takes no value";
                return result;
            }
            break;
        case Takes::Value:
            // The next argument is taken whatever it looks like, which is what lets "--seed -5"
            // work. In "--frames --headless" the second flag becomes the value, and setInteger
            // refuses it.
            if (!hasInlineValue && i + 1 < argc)
                value = argv[++i];
            // Catches a flag at the end of the line and an empty value alike; after "--content="
            // the next argument is not taken in its place.
            if (value.empty()) {
                result.error = arg + " needs a value";
                return result;
            }
            break;
        case Takes::OptionalValue:
            // An argument that starts with two dashes is the next flag, not the value: in
            // "--autoplay --level 1" the value stays empty and --level is read on the next round.
            if (!hasInlineValue && i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0)
                value = argv[++i];
            break;
        }
        // Runs for flags without a value too, with an empty text. The fault reads on from the
        // flag's name.
        if (std::string fault = option->apply(o, value); !fault.empty()) {
            result.error = arg + " " + fault;
            return result;
        }
    }

    // Help and version must work without any game content, so they return before the directories
    // are looked for and checked.
    if (o.help || o.version)
        return result;
    if (o.contentDir.empty()) {
        std::vector<std::filesystem::path> tried;
        if (std::optional<std::filesystem::path> found = findContent(currentContentPlaces(), tried))
            o.contentDir = found->string();
    }
    // The engine puts its root in front of any relative path it resolves, a
    // second time for one already relative to the working directory.
    for (std::string* dir : {&o.contentDir, &o.dataDir}) {
        // An empty content directory has to stay empty, because checkFiles takes that to mean that
        // none was found.
        if (dir->empty())
            continue;
        std::error_code ec;
        // Puts the working directory in front of a relative path; lexically_normal then folds the
        // dots without asking the disk. In /srv/game, "../content" becomes "/srv/content".
        std::filesystem::path absolute = std::filesystem::absolute(*dir, ec);
        if (ec) {
            result.error = "cannot resolve the directory '" + *dir + "': " + ec.message();
            return result;
        }
        *dir = absolute.lexically_normal().string();
    }
    // Flags that contradict each other are reported before the disk is looked at. Only a fault
    // from checkFiles turns showUsage off, since there the flags themselves were well formed.
    result.error = checkTogether(o);
    if (result.error.empty()) {
        result.error = checkFiles(o);
        result.showUsage = result.error.empty();
    }
    return result;
}

} // namespace host
