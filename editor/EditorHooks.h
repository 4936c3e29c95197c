// What the level editor asks of the program around it. The host fills these
// in (it has the content validator and can start the game) and hands them to
// the editor scene; an empty hook means the editor goes without.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct EditorHooks {
    // The content validator's faults for a level file's text, before it is written; each
    // "file:line: message". levelFile is relative to the content root.
    std::function<std::vector<std::string>(const std::string& levelFile, const std::string& text)> validate;
    // Starts the game on a level; false with the reason.
    std::function<bool(int levelIndex, std::string& reason)> play;
    // Whether the game started by play is still running.
    std::function<bool()> playing;
    // The content root cannot be written: the editor opens read-only.
    bool readOnly = false;
};
