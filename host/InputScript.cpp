/*
 * Turns the text of an input script into a list of events sorted by frame, plays that list into an
 * InputMapper, and writes live input back out in the same text form. Loading checks the file
 * first, then reads it whole and parses it line by line; the first bad line stops the parse with
 * its line number. Shorthands such as tap and drag are expanded into plain steps while parsing, so
 * the player sees single downs, moves and ups. The player keeps one position that moves forward
 * with the frames, and so it depends on the sorted order. Key names go through one function in
 * both directions, which lets recorded keys be parsed again.
 */
#include "host/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace host {
namespace fs = std::filesystem;
using engine::KeyCode;
using engine::Vec2;
using Kind = InputAction::Kind;

namespace {

// Indexed by the key code itself, so the order must match the first twelve KeyCode values,
// starting with None at 0.
constexpr const char* kNamedKeys[] = {"None", "Back", "Menu", "Enter", "Space", "Left", "Right",
                                      "Up", "Down", "Tab", "Backspace", "Delete"};
// Leaves ample room above the largest frame for what the shorthands add: one frame for tap and
// key, up to 10000 for drag.
constexpr long kMaxFrame = 1L << 40;
// Far past any screen, yet small enough that a drag between two never overflows.
constexpr float kMaxCoordinate = 1e7f;

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Takes the word only if all of it is a decimal number, so "12x" and "1e3" fail. On failure out
// keeps its old value.
bool readLong(const std::string& word, long& out)
{
    if (word.empty())
        return false;
    // strtol sets errno on overflow but never clears it, so a stale value would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0')
        return false;
    out = value;
    return true;
}

bool readFloat(const std::string& word, float& out)
{
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    float value = std::strtof(word.c_str(), &end);
    // strtof also accepts "inf" and "nan". The isfinite test is needed for nan, because a
    // comparison with the limit is false for it and would let it through.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || std::fabs(value) > kMaxCoordinate)
        return false;
    out = value;
    return true;
}

// Shortest text that reads back as the same float.
std::string number(float value)
{
    char buf[32];
    // Fixed notation keeps recorded coordinates readable, as in 0.5 or 1200. A very large or very
    // tiny float does not fit in 32 characters, and the plain form below, which may use an
    // exponent, then takes over.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc())
        end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

} // namespace

bool InputScript::hasScreenshots() const
{
    return std::any_of(events.begin(), events.end(), [](const ScriptEvent& e) { return e.type == ScriptEvent::Type::Screenshot; });
}

// Tries the codes after None up to Alt and compares lower-case names, so "space" and "SPACE" both
// find Space. A key code placed after Alt in the enum would not be found here.
std::optional<KeyCode> keyFromName(std::string_view name)
{
    const std::string wanted = lower(name);
    for (int code = static_cast<int>(KeyCode::None) + 1; code <= static_cast<int>(KeyCode::Alt); ++code) {
        auto key = static_cast<KeyCode>(code);
        if (lower(keyName(key)) == wanted)
            return key;
    }
    return std::nullopt;
}

// Relies on F1 to F12, A to Z and Num0 to Num9 each being consecutive in the enum: the code four
// past F1 becomes "F5", the code two past A becomes "C". A code without a name gives "None".
std::string keyName(KeyCode key)
{
    const int code = static_cast<int>(key);
    if (code < static_cast<int>(std::size(kNamedKeys)))
        return kNamedKeys[code];
    if (key >= KeyCode::F1 && key <= KeyCode::F12)
        return "F" + std::to_string(code - static_cast<int>(KeyCode::F1) + 1);
    if (key >= KeyCode::A && key <= KeyCode::Z)
        return std::string(1, static_cast<char>('A' + (code - static_cast<int>(KeyCode::A))));
    if (key >= KeyCode::Num0 && key <= KeyCode::Num9)
        return std::string(1, static_cast<char>('0' + (code - static_cast<int>(KeyCode::Num0))));
    switch (key) {
    case KeyCode::Plus: return "Plus";
    case KeyCode::Minus: return "Minus";
    case KeyCode::Shift: return "Shift";
    case KeyCode::Ctrl: return "Ctrl";
    case KeyCode::Alt: return "Alt";
    default: return "None";
    }
}

// Writes the single-step verbs, never tap, drag or key, so one action is one line. Coordinates go
// through number(), which loses no precision.
std::string formatAction(long frame, const InputAction& a)
{
    std::string line = std::to_string(frame) + " ";
    auto point = [&](const char* word) { return line + word + " " + number(a.point.x) + " " + number(a.point.y); };
    switch (a.kind) {
    case Kind::Down: return point("down");
    case Kind::Move: return point("move");
    case Kind::Up: return point("up");
    case Kind::KeyDown: return line + "keydown " + keyName(a.key);
    case Kind::KeyUp: return line + "keyup " + keyName(a.key);
    case Kind::Wheel: return line + "wheel " + number(a.scroll.x) + " " + number(a.scroll.y);
    case Kind::Cancel: return line + "cancel";
    }
    // Reached only by a kind outside the enum; the line then holds just the frame.
    return line;
}

// Clears out first, so nothing from an earlier parse remains. After a failure out may hold the
// events of the lines before the bad one, so callers must look at the result before using it.
bool parseInputScript(std::string_view text, const std::string& name, const fs::path& baseDir, InputScript& out,
                      std::string& error)
{
    out = {};
    std::istringstream lines{std::string(text)};
    std::string line;
    int lineNo = 0;
    // Returns false so that a caller can report and leave in one statement.
    auto fail = [&](const std::string& message) {
        error = name + ":" + std::to_string(lineNo) + ": " + message;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNo;
        // Cuts at the first '#', even inside a word, so a file name cannot contain one.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        std::istringstream in(line);
        std::vector<std::string> words;
        // Splitting on white space also drops the '\r' of Windows line ends, which the binary read
        // leaves in the text.
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty())
            continue;
        // Tested before the frame because a seed line has none. If several are given, the last one
        // wins.
        if (lower(words[0]) == "seed") {
            long seed = 0;
            if (words.size() != 2 || !readLong(words[1], seed))
                return fail("seed needs one whole number");
            out.seed = seed;
            continue;
        }
        long frame = 0;
        if (!readLong(words[0], frame) || frame < 1 || frame > kMaxFrame)
            return fail("a line starts with its frame, a whole number from 1, not '" + words[0] + "'");
        if (words.size() < 2)
            return fail("no event after the frame");
        const std::string verb = lower(words[1]);
        // Counts the words after the frame and the verb: "12 drag 0 0 100 50" has 6 words and 4
        // arguments. The check above for two words keeps this unsigned subtraction from wrapping.
        const size_t args = words.size() - 2;
        std::vector<float> numbers;
        auto wantNumbers = [&](size_t min, size_t max) {
            if (args < min || args > max)
                return fail(verb + " takes " + (min == max ? std::to_string(min) : std::to_string(min) + " to " + std::to_string(max)) +
                            " numbers");
            for (size_t i = 0; i < args; ++i) {
                float v = 0;
                if (!readFloat(words[2 + i], v))
                    return fail("'" + words[2 + i] + "' is not a number from -10000000 to 10000000");
                numbers.push_back(v);
            }
            return true;
        };
        auto add = [&](long f, Kind kind, Vec2 p = {}, KeyCode key = KeyCode::None, Vec2 scroll = {}) {
            ScriptEvent e;
            e.frame = f;
            e.action = {kind, p, key, scroll};
            out.events.push_back(e);
        };
        if (verb == "down" || verb == "move" || verb == "up") {
            if (!wantNumbers(2, 2))
                return false;
            add(frame, verb == "down" ? Kind::Down : verb == "move" ? Kind::Move : Kind::Up, {numbers[0], numbers[1]});
        } else if (verb == "tap") {
            if (!wantNumbers(2, 2))
                return false;
            add(frame, Kind::Down, {numbers[0], numbers[1]});
            add(frame + 1, Kind::Up, {numbers[0], numbers[1]});
        } else if (verb == "drag") {
            if (!wantNumbers(4, 5))
                return false;
            const Vec2 from{numbers[0], numbers[1]}, to{numbers[2], numbers[3]};
            const float steps = args == 5 ? numbers[4] : 10;
            // Runs before the cast to int and before the division by n, so n is a whole number
            // from 1 to 10000.
            if (steps < 1 || steps > 10000 || steps != std::floor(steps))
                return fail("drag takes from 1 to 10000 steps");
            const int n = static_cast<int>(steps);
            add(frame, Kind::Down, from);
            for (int i = 1; i <= n; ++i) {
                const float t = static_cast<float>(i) / static_cast<float>(n);
                // With 10 steps from (0, 0) to (100, 0), step 3 lands on (30, 0), three frames
                // after the down.
                add(frame + i, Kind::Move, from + (to - from) * t);
            }
            // Shares its frame with the last move and is added after it, so the pointer reaches
            // the end point before it is released.
            add(frame + n, Kind::Up, to);
        } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
            if (args != 1)
                return fail(verb + " takes one key name");
            auto key = keyFromName(words[2]);
            if (!key)
                return fail("no key named '" + words[2] + "'");
            // The plain "key" verb passes both tests and gives a press on this frame and a release
            // on the next; the other two verbs pass one each.
            if (verb != "keyup")
                add(frame, Kind::KeyDown, {}, *key);
            if (verb != "keydown")
                add(verb == "key" ? frame + 1 : frame, Kind::KeyUp, {}, *key);
        } else if (verb == "wheel") {
            if (!wantNumbers(2, 2))
                return false;
            add(frame, Kind::Wheel, {}, KeyCode::None, {numbers[0], numbers[1]});
        } else if (verb == "screenshot") {
            if (args != 1)
                return fail("screenshot takes one file name");
            fs::path file(words[2]);
            // Compares whole path parts, so "a..b.png" is allowed while "x/../y.png" is refused.
            const bool escapes = std::any_of(file.begin(), file.end(), [](const fs::path& part) { return part == ".."; });
            // The root name test catches a Windows name such as "C:shot.png", which has a drive
            // but is not absolute.
            if (file.is_absolute() || file.has_root_name() || escapes)
                return fail("a screenshot goes beside the script: a relative name without '..'");
            if (lower(file.extension().string()) != ".png")
                return fail("a screenshot is a .png file");
            ScriptEvent e;
            e.frame = frame;
            e.type = ScriptEvent::Type::Screenshot;
            e.file = (baseDir / file).lexically_normal();
            out.events.push_back(e);
        } else if (verb == "cancel") {
            if (args != 0)
                return fail("cancel takes nothing");
            add(frame, Kind::Cancel);
        } else if (verb == "end") {
            if (args != 0)
                return fail("end takes nothing");
            ScriptEvent e;
            e.frame = frame;
            e.type = ScriptEvent::Type::End;
            out.events.push_back(e);
        } else {
            return fail("unknown event '" + words[1] + "'");
        }
    }
    // Shorthands reach past their own line: a drag at frame 5 adds events up to frame 15, and the
    // next line may be for frame 6. Both deliver() and lastFrame() need ascending frames, and the
    // sort must be stable so that events of one frame keep their file order.
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

std::string inputScriptFileFault(const std::string& path)
{
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
        return "does not exist";
    // Comes before the size query, since a folder or a device has no meaningful file size.
    if (!fs::is_regular_file(status))
        return "is not a regular file";
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        return "cannot be read: " + ec.message();
    // A file of exactly 16777216 bytes still passes.
    if (size > kMaxInputScriptBytes)
        return "is " + std::to_string(size) + " bytes; an input script may have at most " +
               std::to_string(kMaxInputScriptBytes) + " bytes";
    return {};
}

bool loadInputScript(const std::string& path, InputScript& out, std::string& error)
{
    if (std::string fault = inputScriptFileFault(path); !fault.empty()) {
        error = path + ": " + fault;
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    // An empty file copies nothing and parses as a script without events, which is not an error.
    text << in.rdbuf();
    // Made absolute now, so screenshot paths still point beside the script if the working
    // directory changes during the run.
    fs::path base = fs::absolute(fs::path(path)).parent_path();
    return parseInputScript(text.str(), path, base, out, error);
}

// Must be called with rising frames, because m_next never goes back. With events at frames 3, 5
// and 5, a first call for frame 5 skips one and handles two. End events are passed over here;
// finishedAfter() looks for them.
std::vector<fs::path> ScriptPlayer::deliver(long frame, InputMapper& input)
{
    std::vector<fs::path> shots;
    const auto& events = m_script.events;
    // Events of frames already gone (a script started late) are not replayed out of order.
    while (m_next < events.size() && events[m_next].frame < frame)
        ++m_next;
    while (m_next < events.size() && events[m_next].frame == frame) {
        const ScriptEvent& e = events[m_next++];
        if (e.type == ScriptEvent::Type::Input)
            input.apply(e.action);
        else if (e.type == ScriptEvent::Type::Screenshot)
            shots.push_back(e.file);
    }
    return shots;
}

bool ScriptPlayer::finishedAfter(long frame) const
{
    // Searches the whole list, because an end may stand before later events: with "20 end" and a
    // tap at 30, the run is over after frame 20. Without an end the last event decides, and an
    // empty script is over at once.
    for (const ScriptEvent& e : m_script.events)
        if (e.type == ScriptEvent::Type::End && e.frame <= frame)
            return true;
    return frame >= m_script.lastFrame();
}

bool InputRecorder::open(const std::string& path, long seed, std::string& error)
{
    // Ends a record still open, without an end line, before the handle is replaced.
    close();
    m_file = std::fopen(path.c_str(), "w");
    if (!m_file) {
        error = "cannot write the input record '" + path + "'";
        return false;
    }
    // Both lines suit the parser: the first is a comment and the second restores the seed on
    // replay.
    std::fprintf(m_file, "# stonewatch input, one event a line: frame, event, design coordinates\nseed %ld\n", seed);
    std::fflush(m_file);
    return true;
}

void InputRecorder::add(long frame, const InputAction& action)
{
    if (!m_file)
        return;
    std::fprintf(m_file, "%s\n", formatAction(frame, action).c_str());
    std::fflush(m_file);
}

// With 0, as from the destructor, no end line is written. Clearing the handle makes a second
// close() and a late add() do nothing.
void InputRecorder::close(long lastFrame)
{
    if (!m_file)
        return;
    if (lastFrame > 0)
        std::fprintf(m_file, "%ld end\n", lastFrame);
    std::fclose(m_file);
    m_file = nullptr;
}

} // namespace host
