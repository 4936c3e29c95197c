// Where the game's content is when --content does not say: beside an installed
// binary, where $STONEWATCH_DATA_DIR points, or in the source tree when the
// binary runs from its own build directory.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct ContentPlaces {
    std::string environment;          // $STONEWATCH_DATA_DIR, may be empty
    std::filesystem::path executable; // the running binary, may be empty
    std::filesystem::path buildDir;   // the build tree the binary was made in
    std::filesystem::path sourceContent;
};

// The places of this process.
[[nodiscard]] ContentPlaces currentContentPlaces();

// The places to look, in order.
[[nodiscard]] std::vector<std::filesystem::path> contentCandidates(const ContentPlaces& places);
// A directory holds content when it has the node files.
[[nodiscard]] bool looksLikeContent(const std::filesystem::path& dir);
// The first candidate that holds content; the tried places go to `tried`.
[[nodiscard]] std::optional<std::filesystem::path> findContent(const ContentPlaces& places,
                                                               std::vector<std::filesystem::path>& tried);
// Fills an empty directory with the content found; false, after saying where
// it looked, when there is none.
[[nodiscard]] bool resolveContentDir(std::string& dir);

} // namespace host
