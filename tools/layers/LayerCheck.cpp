/*
 * Turns the text of a layer table into ordered folder lists and tests the include lines of source
 * files against them. parseTable fills a Table and gathers faults, check walks the scan folders,
 * and checkFile judges one file's text at a time. Folders are matched as plain string prefixes
 * throughout, which works because the parser ends them with a slash. A floor's index is its
 * height: a file may include from its own floor or a lower one.
 */
#include "tools/layers/LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string withSlash(std::string dir)
{
    // Without the slash, src/ui would also match src/uikit/Button.h as a prefix.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> out;
    std::istringstream in{std::string(line)};
    for (std::string word; in >> word;)
        out.push_back(word);
    return out;
}

bool underAny(std::string_view path, const std::vector<std::string>& dirs)
{
    return std::any_of(dirs.begin(), dirs.end(), [&](const std::string& dir) { return startsWith(path, dir); });
}

bool isSource(const fs::path& file)
{
    static const std::set<std::string> kExtensions{".h", ".hpp", ".cpp", ".cc", ".inl"};
    return kExtensions.count(file.extension().string()) != 0;
}

} // namespace

int Table::floorOf(std::string_view path) const
{
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < floors.size(); ++i) {
        // The longest match wins whatever the table order: with floors src/ and src/ui/,
        // src/ui/Panel.h matches lengths 4 and 7 and gets the index of the second.
        if (startsWith(path, floors[i]) && floors[i].size() > bestLength) {
            best = static_cast<int>(i);
            bestLength = floors[i].size();
        }
    }
    return best;
}

Table parseTable(std::string_view text, std::vector<std::string>& errors)
{
    Table table;
    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Cut the comment before splitting, so a line that holds only a comment has no words and
        // is skipped.
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        auto parts = words(line);
        if (parts.empty())
            continue;
        const std::string& keyword = parts[0];
        auto fault = [&](const std::string& what) { errors.push_back("line " + std::to_string(number) + ": " + what); };
        if (keyword == "floor" || keyword == "scan" || keyword == "sdl") {
            if (parts.size() != 2) {
                fault(keyword + " takes one folder");
                continue;
            }
            auto& list = keyword == "floor" ? table.floors : keyword == "scan" ? table.scan : table.sdl;
            std::string dir = withSlash(parts[1]);
            if (std::find(list.begin(), list.end(), dir) != list.end())
                fault(dir + " is listed twice");
            else
                list.push_back(dir);
        } else if (keyword == "private") {
            // The colon must be attached to the folder: "private src/a: src/b" gives three words,
            // while a space before the colon leaves parts[1] without it and is a fault.
            if (parts.size() < 3 || parts[1].back() != ':') {
                fault("private takes a folder, a colon and the folders that may see it");
                continue;
            }
            Private entry{withSlash(parts[1].substr(0, parts[1].size() - 1)), {}};
            for (size_t i = 2; i < parts.size(); ++i)
                entry.seenBy.push_back(withSlash(parts[i]));
            table.privates.push_back(std::move(entry));
        } else {
            fault("unknown keyword [" + keyword + "]");
        }
    }
    if (table.floors.empty())
        errors.push_back("no floors");
    return table;
}

bool isSdlOrGlHeader(std::string_view include)
{
    static const std::regex kPattern(R"(^(SDL|GL/|GLES\d*/|EGL/|KHR/|OpenGL/|glad/|GLFW/))");
    return std::regex_search(std::string(include), kPattern);
}

std::vector<Violation> checkFile(const fs::path& root, const Table& table, const std::string& path, std::string_view text)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Violation> out;
    const int own = table.floorOf(path);
    if (own < 0) {
        out.push_back({path, 0, "is on no floor (see tools/layers.txt)"});
        return out;
    }
    const std::string& ownName = table.floors[static_cast<size_t>(own)];
    const std::string dir = fs::path(path).parent_path().generic_string();

    std::istringstream in{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::smatch match;
        if (!std::regex_search(line, match, kInclude))
            continue;
        const bool quoted = match[1] == "\"";
        const std::string target = match[2];
        const std::string shown = quoted ? "\"" + target + "\"" : "<" + target + ">";

        // This comes before the floor lookup and covers both include forms, as a permitted header
        // in quotes could otherwise be reported below as being on no floor.
        if (isSdlOrGlHeader(target)) {
            if (!underAny(path, table.sdl))
                out.push_back({path, number, "includes " + shown + ": SDL and GL headers belong to the backends only, not to " + ownName});
            continue;
        }
        if (!quoted)
            continue;

        // A header beside the includer is spelled from the root everywhere else; accept both.
        std::string resolved = target;
        // The root spelling wins when both files exist, and an empty root turns the disk lookup
        // off. Normalising matters for the prefix match: from src/ui, ../base/Log.h becomes
        // src/base/Log.h rather than src/ui/../base/Log.h, which would count as src/ui/.
        if (!dir.empty() && !root.empty() && fs::exists(root / dir / target) && !fs::exists(root / target))
            resolved = (fs::path(dir) / target).lexically_normal().generic_string();

        const int theirs = table.floorOf(resolved);
        if (theirs < 0) {
            out.push_back({path, number, "includes " + shown + ", which is on no floor (from " + ownName + ")"});
            continue;
        }
        const std::string& theirName = table.floors[static_cast<size_t>(theirs)];
        if (theirs > own) {
            out.push_back({path, number, "includes " + shown + ": " + ownName + " may not see " + theirName + ", which is above it"});
            continue;
        }
        // Reached only by includes that the floor order permits. Only seenBy opens a wall, so
        // files inside wall.dir need an entry that covers them too.
        for (const Private& wall : table.privates) {
            if (startsWith(resolved, wall.dir) && !underAny(path, wall.seenBy))
                out.push_back({path, number, "includes " + shown + ": " + wall.dir + " is private to its layer, not seen by " + ownName});
        }
    }
    return out;
}

std::vector<Violation> check(const fs::path& root, const Table& table)
{
    std::vector<std::string> files;
    for (const std::string& dir : table.scan) {
        fs::path base = root / dir;
        if (!fs::is_directory(base))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (entry.is_regular_file() && isSource(entry.path()))
                files.push_back(entry.path().lexically_relative(root).generic_string());
        }
    }
    // Overlapping scan folders such as src/ and src/ui/ yield the same file twice; unique drops
    // only neighbours, so it needs the sort, which also makes the report order independent of the
    // directory walk.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());

    std::vector<Violation> out;
    for (const std::string& file : files) {
        std::ifstream in(root / file, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto found = checkFile(root, table, file, text);
        out.insert(out.end(), found.begin(), found.end());
    }
    return out;
}

} // namespace layers
