// Input scripts: timed pointer, key and wheel input in design coordinates,
// one event a line, that a run plays through the same path as real input;
// a recorded session is written in the same form, so it replays as played.
//
//   seed 7                         the random seed, unless --seed gives one
//   FRAME down X Y                 finger 0 (the left mouse button) goes down
//   FRAME move X Y                 the pointer moves (dragging when down)
//   FRAME up X Y
//   FRAME tap X Y                  down on FRAME, up on the next frame
//   FRAME drag X1 Y1 X2 Y2 [N]     down, N frames of moves (default 10), up
//   FRAME key NAME                 pressed on FRAME, released on the next
//   FRAME keydown NAME / keyup NAME
//   FRAME wheel DX DY              scroll steps at the pointer
//   FRAME cancel                   every touch in progress ends as cancelled
//   FRAME screenshot FILE.png      the picture after FRAME is drawn
//   FRAME end                      the run stops after FRAME
//
// FRAME counts from 1; an event for frame F reaches the game just before it
// steps frame F. "#" starts a comment.
#pragma once
#include "host/InputMapper.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptEvent {
    enum class Type { Input, Screenshot, End };
    long frame = 1;
    Type type = Type::Input;
    InputAction action;
    std::filesystem::path file; // Screenshot
};

struct InputScript {
    std::vector<ScriptEvent> events; // by frame, in file order within a frame
    std::optional<long> seed;
    [[nodiscard]] long lastFrame() const { return events.empty() ? 0 : events.back().frame; }
    [[nodiscard]] bool hasScreenshots() const;
};

// Errors read "name:line: message". Screenshot files are taken relative to
// baseDir and may not leave it, so a script from elsewhere writes nowhere else.
[[nodiscard]] bool parseInputScript(std::string_view text, const std::string& name,
                                    const std::filesystem::path& baseDir, InputScript& out, std::string& error);
[[nodiscard]] bool loadInputScript(const std::string& path, InputScript& out, std::string& error);
// A script is read whole: a device, a folder or a file far past any session is no script.
inline constexpr std::uintmax_t kMaxInputScriptBytes = 16u << 20;
// Why the file cannot be a script ("is not a regular file", "is ... bytes, ..."), or "".
[[nodiscard]] std::string inputScriptFileFault(const std::string& path);

[[nodiscard]] std::optional<engine::KeyCode> keyFromName(std::string_view name);
[[nodiscard]] std::string keyName(engine::KeyCode key);
// One script line for the action (no newline).
[[nodiscard]] std::string formatAction(long frame, const InputAction& action);

// Hands a script's events to the input mapper frame by frame.
class ScriptPlayer {
public:
    explicit ScriptPlayer(InputScript script) : m_script(std::move(script)) {}
    // Delivers the input of this frame; returns the screenshots due after it.
    std::vector<std::filesystem::path> deliver(long frame, InputMapper& input);
    // The run is over after this frame (the last event or an "end").
    [[nodiscard]] bool finishedAfter(long frame) const;
    [[nodiscard]] const InputScript& script() const { return m_script; }

private:
    InputScript m_script;
    size_t m_next = 0;
};

// Writes what the input mapper hears, line by line, so an interrupted
// session keeps what was played.
class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder() { close(); }
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    bool open(const std::string& path, long seed, std::string& error);
    void add(long frame, const InputAction& action);
    // The last frame played, so a replay runs as long as the session did.
    void close(long lastFrame = 0);

private:
    std::FILE* m_file = nullptr;
};

} // namespace host
