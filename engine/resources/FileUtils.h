// Resource file access: an ordered list of search paths under a resource root,
// whole-file reads, and the writable directory where the game keeps its save.
// Relative paths are looked up along the search paths, first match wins;
// absolute paths are used as they are.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class FileUtils {
public:
    static FileUtils& shared();

    // The folder every search path is relative to (the game's content/).
    void setResourceRoot(std::string root);
    [[nodiscard]] const std::string& resourceRoot() const { return m_root; }

    // Search paths relative to the resource root ("" is the root itself) or absolute.
    void setSearchPaths(std::vector<std::string> paths);
    void addSearchPath(std::string path, bool front = false);
    [[nodiscard]] const std::vector<std::string>& searchPaths() const { return m_searchPaths; }

    // The first existing file along the search paths, or "" if none.
    [[nodiscard]] std::string fullPathForFilename(std::string_view filename) const;
    [[nodiscard]] bool isFileExist(std::string_view filename) const;
    [[nodiscard]] bool isDirectoryExist(std::string_view path) const;

    // Whole-file reads; empty when the file is missing or unreadable.
    [[nodiscard]] std::string getStringFromFile(std::string_view filename) const;
    [[nodiscard]] std::vector<uint8_t> getDataFromFile(std::string_view filename) const;

    // The writable directory, always ending in "/". Set by the host (--data-dir).
    void setWritablePath(std::string path);
    [[nodiscard]] const std::string& getWritablePath() const { return m_writable; }

    bool createDirectory(std::string_view path) const;
    bool removeFile(std::string_view path) const;
    bool writeStringToFile(std::string_view data, std::string_view fullPath) const;

private:
    FileUtils();
    [[nodiscard]] std::string resolveDirectory(const std::string& searchPath) const;
    void forgetFound() const;

    std::string m_root;
    std::vector<std::string> m_searchPaths;
    std::string m_writable;
    // Files found under the resource root (the game's own content, which does
    // not change while it runs); cleared when the paths change or this class
    // writes or removes anything. Misses are not kept: a file may appear.
    mutable std::mutex m_foundMutex;
    mutable std::unordered_map<std::string, std::string> m_found;
};

} // namespace engine
