/*
 * Turns the program's arguments into a filled HostOptions, or into one error message for bad
 * usage, and builds the help text. parseCommandLine sets the defaults, reads the arguments left to
 * right, makes both directories absolute, and last checks which options may go together. The first
 * problem ends the parsing and is returned as text in ParseResult, with the options as far as they
 * were filled, so a caller must look at the error before using them. The demo registry supplies
 * the names for the help text and the check of --demo.
 */
#include "host/CommandLine.h"

#include "host/Demos.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

#ifndef SW_DEFAULT_CONTENT
// Must be a string literal, because usageText joins it to the neighbouring literals at compile
// time. A build can define its own value beforehand.
#define SW_DEFAULT_CONTENT "content"
#endif

namespace host {
namespace {

// Reads the whole text as a decimal number of at least min; out is written only on success. "12"
// gives 12, while "12x" fails because strtol stops at the 'x' and not at the end of the text.
bool parseInteger(const std::string& text, long min, long& out)
{
    // strtol on an empty text returns 0 with end at the terminator, which would pass the checks
    // below as a valid 0.
    if (text.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so an older error would make a good
    // number fail.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min)
        return false;
    out = value;
    return true;
}

} // namespace

// An empty variable counts as unset. With neither variable usable the path starts at ".";
// parseCommandLine later makes it absolute.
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
    std::string text = std::string("usage: ") + program + " [options]\n" +
                       "  --headless          no window and no OpenGL; frames advance by a fixed 1/60 s\n"
                       "  --frames N          run N frames, then exit with code 0\n"
                       "  --seed N            seed the game's random numbers (default: the clock)\n"
                       "  --content DIR       resource root (default: " SW_DEFAULT_CONTENT ")\n"
                       "  --data-dir DIR      writable directory for saves (default: $XDG_DATA_HOME/stonewatch\n"
                       "                      or ~/.local/share/stonewatch), created if missing\n"
                       "  --screenshot FILE   write the last frame as PNG (needs --frames, not --headless)\n"
                       "  --fixed-step        advance exactly 1/60 s per frame\n"
                       "  --demo NAME         run a demo scene instead of the game\n"
                       "  --editor            start the level editor\n"
                       "  --window WxH        open a window of W by H pixels and keep it out of full screen\n"
                       "  --input-script FILE play timed input from FILE (see below); the run ends after its\n"
                       "                      last event unless --frames says otherwise; frames are fixed 1/60 s\n"
                       "  --record-input FILE write the player's input to FILE in the same form, with the seed,\n"
                       "                      so it replays with the same result (frames are fixed 1/60 s)\n"
                       "  --autoplay [idle]   play --level to its end with the reference bot (builds and upgrades\n"
                       "                      towers, calls waves early when the field is clear), or with 'idle'\n"
                       "                      (answers only the first wave's call); prints one JSON line: level,\n"
                       "                      mode, seed, bot, upgrades, result, stars, lives, killed, earned,\n"
                       "                      spent, frames, a hash of the board after each wave and at the end.\n"
                       "                      Runs as fast as the machine allows; saves go to a throwaway\n"
                       "                      directory\n"
                       "  --level N           start the level of ini/maps/mapN.xml directly, past the title and the\n"
                       "                      map; with --autoplay, the level the bot plays\n"
                       "  --mode normal|hard  the game mode for --autoplay (default normal)\n"
                       "  --upgrades all      with --autoplay: learn every permanent upgrade of the upgrade data\n"
                       "                      before the level (in the throwaway saves), as a player who has\n"
                       "                      bought them all (the JSON says \"upgrades\":\"all\", else \"none\")\n"
                       "  --validate          check every node, unit, level, atlas, language and upgrade file\n"
                       "                      under --content without starting the game (node and unit files\n"
                       "                      are also built by the game's loaders); prints each fault as\n"
                       "                      file:line: message and exits with 1 if there is any\n"
                       "  --help              show this text\n"
                       "input scripts: one event a line, '#' starts a comment; FRAME counts from 1 and the\n"
                       "event reaches the game just before that frame; X Y are design coordinates:\n"
                       "  seed N | FRAME down X Y | FRAME move X Y | FRAME up X Y | FRAME tap X Y\n"
                       "  FRAME drag X1 Y1 X2 Y2 [STEPS] | FRAME key NAME | FRAME keydown NAME | FRAME keyup NAME\n"
                       "  FRAME wheel DX DY | FRAME screenshot NAME.png (beside the script; needs a window)\n"
                       "  FRAME cancel (touches end as when the window loses focus) | FRAME end\n";
    // The names come from a sorted map, so the list is alphabetical. With no demo registered the
    // whole line is left out.
    auto names = demoNames();
    if (!names.empty()) {
        text += "demos:";
        for (const auto& name : names)
            text += " " + name;
        text += "\n";
    }
    return text;
}

// Flags may come in any order, and a repeated flag overwrites its earlier value. A returned error
// may come with half-filled options and directories that are still relative.
ParseResult parseCommandLine(int argc, char** argv)
{
    ParseResult result;
    HostOptions& o = result.options;
    o.contentDir = SW_DEFAULT_CONTENT;
    o.dataDir = defaultDataDir();

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasInlineValue = false;
        // Only arguments starting with "--" are split, and at the first '=', so "--content=a=b"
        // gives the flag "--content" and the value "a=b". The value has to be copied out before
        // arg is cut down to the flag's name, which the comparisons and messages below use.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasInlineValue = true;
        }
        // Prefers the value after '='; otherwise it takes the next argument and moves i on, so the
        // loop doesn't read that argument as a flag. The next argument is taken whatever it looks
        // like, which lets "--seed -5" work. An empty value is refused in both forms.
        auto takeValue = [&](std::string& out) {
            if (hasInlineValue) {
                out = value;
            } else if (i + 1 < argc) {
                out = argv[++i];
            } else {
                result.error = arg + " needs a value";
                return false;
            }
            if (out.empty()) {
                result.error = arg + " needs a value";
                return false;
            }
            return true;
        };
        // Leaves the option unset on failure, so "not given" stays distinct from 0. The message
        // names the lower bound only when it isn't negative: "--frames -1" reports "at least 0",
        // while --seed, whose bound is the lowest long, mentions none.
        auto takeInteger = [&](std::optional<long>& out, long min) {
            std::string text;
            if (!takeValue(text))
                return false;
            long number = 0;
            if (!parseInteger(text, min, number)) {
                result.error = arg + " needs a whole number" + (min >= 0 ? " of at least " + std::to_string(min) : "") +
                               ", not '" + text + "'";
                return false;
            }
            out = number;
            return true;
        };
        auto noValue = [&] {
            if (hasInlineValue) {
                result.error = arg + " takes no value";
                return false;
            }
            return true;
        };

        // In the switches below the assignment itself yields true, so ok becomes true and the
        // option is set in one expression. When noValue fails, && skips the assignment.
        bool ok = true;
        if (arg == "--headless")
            ok = noValue() && (o.headless = true);
        else if (arg == "--fixed-step")
            ok = noValue() && (o.fixedStep = true);
        else if (arg == "--editor")
            ok = noValue() && (o.editor = true);
        else if (arg == "--help" || arg == "-h")
            ok = noValue() && (o.help = true);
        else if (arg == "--frames")
            ok = takeInteger(o.frames, 0);
        else if (arg == "--level")
            ok = takeInteger(o.level, 0);
        else if (arg == "--seed")
            ok = takeInteger(o.seed, std::numeric_limits<long>::min());
        else if (arg == "--content")
            ok = takeValue(o.contentDir);
        else if (arg == "--data-dir")
            ok = takeValue(o.dataDir);
        else if (arg == "--screenshot")
            ok = takeValue(o.screenshot);
        else if (arg == "--demo")
            ok = takeValue(o.demo);
        else if (arg == "--input-script")
            ok = takeValue(o.inputScript);
        else if (arg == "--record-input")
            ok = takeValue(o.recordInput);
        else if (arg == "--validate")
            ok = noValue() && (o.validate = true);
        else if (arg == "--mode")
            ok = takeValue(o.mode);
        else if (arg == "--upgrades") {
            std::string which;
            ok = takeValue(which);
            // Testing ok first keeps takeValue's own message when the value is missing.
            if (ok && which != "all") {
                result.error = "--upgrades takes 'all', not '" + which + "'";
                ok = false;
            }
            o.allUpgrades = ok;
        }
        else if (arg == "--window") {
            std::string text;
            ok = takeValue(text);
            // Splits at the first 'x': "800x600" gives 800 and 600, while "800x600x2" fails
            // because "600x2" isn't a whole number. The npos test must come before the substr
            // calls, since x + 1 would wrap to 0. Sizes start at 1, so a width of 0 keeps meaning
            // that no window size was given, and the upper limit keeps the casts to int exact.
            const auto x = text.find('x');
            long w = 0, h = 0;
            if (ok && (x == std::string::npos || !parseInteger(text.substr(0, x), 1, w) ||
                       !parseInteger(text.substr(x + 1), 1, h) || w > 16384 || h > 16384)) {
                result.error = "--window needs WIDTHxHEIGHT between 1 and 16384, not '" + text + "'";
                ok = false;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
        }
        else if (arg == "--autoplay") {
            // The bot's name is optional: "--autoplay --level 1" and "--autoplay idle" both work.
            if (hasInlineValue)
                o.autoplay = value;
            else if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("--", 0) != 0)
                o.autoplay = argv[++i];
            else
                o.autoplay = "reference";
            // Also catches "--autoplay=", whose empty name would otherwise read as no bot at all
            // in the checks after the loop.
            if (o.autoplay != "reference" && o.autoplay != "idle") {
                result.error = "--autoplay takes 'idle' or 'reference', not '" + o.autoplay + "'";
                ok = false;
            }
        }
        else {
            // Plain words that no flag took as a value end up here too. For "--foo=3" the message
            // names only "--foo".
            result.error = "unknown option '" + arg + "'";
            ok = false;
        }
        // Later arguments are not looked at, so a --help after a bad flag has no effect.
        if (!ok)
            return result;
    }

    // Help skips the directory work and the combination checks, so "--help --screenshot a.png" is
    // no error.
    if (o.help)
        return result;
    // The engine puts its root in front of any relative path it resolves, a
    // second time for one already relative to the working directory.
    for (std::string* dir : {&o.contentDir, &o.dataDir}) {
        // With an error code, absolute reports failure here instead of throwing. The directory
        // needn't exist, and lexically_normal works on the text alone: "/a/./b/../c" becomes
        // "/a/c" without following links.
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(*dir, ec);
        if (ec) {
            result.error = "cannot resolve the directory '" + *dir + "': " + ec.message();
            return result;
        }
        *dir = absolute.lexically_normal().string();
    }
    // These checks wait until every flag is read, so the order of flags doesn't matter, and the
    // chain reports only the first conflict. --frames 0 is valid alone but not with --screenshot,
    // as there would be no frame to capture. The mode's spelling is tested before its need for
    // --autoplay, so "--mode foo" complains about 'foo'; an explicit "--mode normal" equals the
    // default and passes without a bot. The level is held to the range of int, the type
    // AutoplayOptions stores it in.
    if (!o.screenshot.empty() && (!o.frames || *o.frames < 1))
        result.error = "--screenshot needs --frames N (the frame to capture), N at least 1";
    else if (o.windowWidth > 0 && o.headless)
        result.error = "--window needs a window; not with --headless";
    else if (!o.screenshot.empty() && o.headless)
        result.error = "--screenshot needs a window; headless frames have no pixels";
    else if (!o.demo.empty() && !findDemo(o.demo))
        result.error = "no demo named '" + o.demo + "'";
    else if (o.mode != "normal" && o.mode != "hard")
        result.error = "--mode takes 'normal' or 'hard', not '" + o.mode + "'";
    else if (o.level && *o.level > std::numeric_limits<int>::max())
        result.error = "--level is too large";
    else if (!o.autoplay.empty() && !o.level)
        result.error = "--autoplay needs --level N";
    else if (o.autoplay.empty() && o.mode != "normal")
        result.error = "--mode goes with --autoplay";
    else if (o.autoplay.empty() && o.allUpgrades)
        result.error = "--upgrades goes with --autoplay";
    else if (!o.autoplay.empty() && (!o.inputScript.empty() || !o.recordInput.empty() || !o.demo.empty() || o.editor))
        result.error = "--autoplay plays alone: no --input-script, --record-input, --demo or --editor";
    else if (o.validate && (!o.autoplay.empty() || !o.inputScript.empty() || !o.recordInput.empty() ||
                            !o.demo.empty() || o.editor || o.frames || !o.screenshot.empty()))
        result.error = "--validate runs alone (with --content)";
    return result;
}

} // namespace host
