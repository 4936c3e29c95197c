// The files the game opens by a name of its own rather than one a content file
// gives it. The validator reports each one missing from a content tree; a test
// holds this table to the names written in the game's sources.
#pragma once
#include <string>
#include <vector>

namespace host {

struct KnownFile {
    enum class Need {
        required, // without it a screen or a battle is broken: a fault
        optional, // the game checks for it and does without: a warning
    };
    // Fixed, or with "{level}" (each level's index), "{map}" (the index + 1, as
    // the backgrounds count) or "{tower}{grade}" (each grade of each tower).
    std::string name;
    Need need = Need::required;
    std::string without; // what the player meets when it is missing
    // Read only for units that set this attribute; not needed while none does.
    std::string onlyWith = {};
};

[[nodiscard]] const std::vector<KnownFile>& knownFiles();
// The sounds the game's code plays by name (macros ini/sounds.xml defines).
[[nodiscard]] const std::vector<std::string>& knownSounds();

} // namespace host
