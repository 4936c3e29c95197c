/*
 * Finds a content folder when the caller names none. The facts about the process are gathered once
 * into a ContentPlaces, turned into an ordered list of candidates, and tested one by one until a
 * folder passes. Only the gathering step reads the environment and the build macros, so the later
 * steps can also be run on made-up places.
 */
#include "host/ContentLookup.h"

#include "engine/base/Log.h"

#include <cstdlib>
#include <system_error>

#ifndef SW_DEFAULT_CONTENT
#define SW_DEFAULT_CONTENT ""
#endif
#ifndef SW_BUILD_DIR
#define SW_BUILD_DIR ""
#endif

namespace host {
namespace fs = std::filesystem;

ContentPlaces currentContentPlaces()
{
    ContentPlaces places;
    if (const char* env = std::getenv("STONEWATCH_DATA_DIR"))
        places.environment = env;
    std::error_code ec;
    places.executable = fs::read_symlink("/proc/self/exe", ec);
    places.buildDir = SW_BUILD_DIR;
    places.sourceContent = SW_DEFAULT_CONTENT;
    return places;
}

std::vector<fs::path> contentCandidates(const ContentPlaces& places)
{
    std::vector<fs::path> out;
    if (!places.environment.empty())
        out.emplace_back(places.environment);
    // For example /opt/sw/bin/stonewatch gives /opt/sw/share/stonewatch; normalizing takes out the
    // "..".
    if (!places.executable.empty())
        out.push_back((places.executable.parent_path() / ".." / "share" / "stonewatch").lexically_normal());
    // The source tree is only for a binary still in its build directory: an
    // installed or moved copy must not depend on where it was built.
    std::error_code ec;
    // equivalent compares the folders themselves, not their spelling, so a path through a symbolic
    // link still matches. On an error it gives false and the source tree is left out.
    if (!places.executable.empty() && !places.buildDir.empty() && !places.sourceContent.empty() &&
        fs::equivalent(places.executable.parent_path(), places.buildDir, ec))
        out.push_back(places.sourceContent);
    return out;
}

bool looksLikeContent(const fs::path& dir)
{
    std::error_code ec;
    return fs::is_directory(dir / "ini", ec);
}

std::optional<fs::path> findContent(const ContentPlaces& places, std::vector<fs::path>& tried)
{
    for (const fs::path& dir : contentCandidates(places)) {
        // Noted before the test, so that the places that failed can be listed for the user.
        tried.push_back(dir);
        if (looksLikeContent(dir)) {
            std::error_code ec;
            fs::path absolute = fs::absolute(dir, ec);
            return ec ? dir : absolute.lexically_normal();
        }
    }
    return std::nullopt;
}

bool resolveContentDir(std::string& dir)
{
    // A folder the caller gave is kept as it is, with no look for ini/ in it.
    if (!dir.empty())
        return true;
    std::vector<fs::path> tried;
    if (std::optional<fs::path> found = findContent(currentContentPlaces(), tried)) {
        dir = found->string();
        return true;
    }
    std::string places;
    for (const fs::path& place : tried)
        places += "\n  " + place.string();
    engine::log("stonewatch: no game content found (a folder with ini/ in it); looked in:%s%s\n"
                "Give its place with --content DIR or $STONEWATCH_DATA_DIR.",
                places.empty() ? " nowhere" : "", places.c_str());
    return false;
}

} // namespace host
