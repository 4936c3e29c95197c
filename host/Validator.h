// Checks a content tree without starting the game: every XML file parses;
// pictures and atlas frames named anywhere exist; #key# parts of texts are in
// a language pack; unit files have their upgrade data and, when they shoot,
// the machine transition that lets them see targets; no figure of 0 makes a
// unit useless; levels name existing units, routes and lanes, give every
// creep a health rate, and can be reached on the map; every file the game
// opens by a name of its own (host/ContentFiles.h) is there, and every sound
// played by name is defined.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace host {

struct ContentFault {
    std::string file; // relative to the content root
    int line = 0;
    std::string message;
    // What the game does without on purpose (an optional file): said, but no fault.
    bool warning = false;
    [[nodiscard]] std::string text() const
    {
        return file + ":" + std::to_string(line) + ": " + (warning ? "warning: " : "") + message;
    }
};

// The faults found, in file order. Reads the upgrade data through the game's
// loader, so it sets the resource root. With build, every node file with a
// type and every unit file is also built by the game's own loaders, and what
// they complain of is a fault; that needs the game prepared (type names
// registered) on a running engine.
[[nodiscard]] std::vector<ContentFault> validateContent(const std::filesystem::path& contentDir, bool build = false);

// Prints every fault and warning to stdout; 0 when there is no fault, 1 otherwise.
int runValidate(const std::filesystem::path& contentDir, bool build = false);

} // namespace host
