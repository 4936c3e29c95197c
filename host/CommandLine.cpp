#include "host/CommandLine.h"

#include "host/Demos.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

#ifndef SW_DEFAULT_CONTENT
#define SW_DEFAULT_CONTENT "content"
#endif

namespace host {
namespace {

bool parseInteger(const std::string& text, long min, long& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < min)
        return false;
    out = value;
    return true;
}

} // namespace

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
                       "  --level N           start the level of ini/maps/mapN.xml directly, past the title and the map\n"
                       "  --help              show this text\n";
    auto names = demoNames();
    if (!names.empty()) {
        text += "demos:";
        for (const auto& name : names)
            text += " " + name;
        text += "\n";
    }
    return text;
}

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
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasInlineValue = true;
        }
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
        else {
            result.error = "unknown option '" + arg + "'";
            ok = false;
        }
        if (!ok)
            return result;
    }

    if (o.help)
        return result;
    // The engine puts its root in front of any relative path it resolves, a
    // second time for one already relative to the working directory.
    for (std::string* dir : {&o.contentDir, &o.dataDir}) {
        std::error_code ec;
        std::filesystem::path absolute = std::filesystem::absolute(*dir, ec);
        if (ec) {
            result.error = "cannot resolve the directory '" + *dir + "': " + ec.message();
            return result;
        }
        *dir = absolute.lexically_normal().string();
    }
    if (!o.screenshot.empty() && (!o.frames || *o.frames < 1))
        result.error = "--screenshot needs --frames N (the frame to capture), N at least 1";
    else if (!o.screenshot.empty() && o.headless)
        result.error = "--screenshot needs a window; headless frames have no pixels";
    else if (!o.demo.empty() && !findDemo(o.demo))
        result.error = "no demo named '" + o.demo + "'";
    return result;
}

} // namespace host
