#pragma once
// Reads the floor table and the #include lines of a source tree, and names every edge
// that points up the order, every SDL or GL header outside the backends, and every file
// that sits on no floor.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace layers {

struct Private {
    std::string dir;
    std::vector<std::string> seenBy;
};

struct Table {
    std::vector<std::string> floors; // lowest first
    std::vector<std::string> scan;
    std::vector<Private> privates;
    std::vector<std::string> sdl;

    // Index into floors of the longest floor that prefixes path, or -1.
    [[nodiscard]] int floorOf(std::string_view path) const;
};

// Parses the table text; faults (unknown keyword, a floor listed twice) go to errors.
Table parseTable(std::string_view text, std::vector<std::string>& errors);

struct Violation {
    std::string file; // relative to the root, with forward slashes
    int line = 0;
    std::string message;
};

// Checks every .h/.hpp/.cpp/.cc/.inl file under the table's scan folders of root.
std::vector<Violation> check(const std::filesystem::path& root, const Table& table);

// Checks one file's text as if it lived at path (relative to root).
std::vector<Violation> checkFile(const std::filesystem::path& root, const Table& table, const std::string& path,
                                 std::string_view text);

[[nodiscard]] bool isSdlOrGlHeader(std::string_view include);

} // namespace layers
