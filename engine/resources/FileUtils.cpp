/*
 * Finds files by name along an ordered list of folders, and reads, writes and removes them through
 * POSIX calls and the standard library. A relative name to be read goes through
 * fullPathForFilename, which tries the search paths in order and remembers hits in m_found; an
 * absolute name bypasses the search. Methods that change the root, the search paths or the disk
 * call forgetFound, because a remembered hit is returned without looking at the disk again.
 */
#include "engine/resources/FileUtils.h"

#include "engine/base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {
namespace fs = std::filesystem;

namespace {
bool isAbsolute(std::string_view p) { return !p.empty() && p.front() == '/'; }

// An empty string stays empty, so the search path "" adds nothing to the root and means the root
// itself.
std::string withSlash(std::string p)
{
    if (!p.empty() && p.back() != '/')
        p.push_back('/');
    return p;
}
} // namespace

FileUtils& FileUtils::shared()
{
    static FileUtils instance;
    return instance;
}

FileUtils::FileUtils() : m_searchPaths{""}
{
    std::error_code ec;
    m_root = withSlash(fs::current_path(ec).string());
    m_writable = withSlash((fs::temp_directory_path(ec) / "stonewatch").string());
}

void FileUtils::forgetFound() const
{
    std::lock_guard lock(m_foundMutex);
    m_found.clear();
}

void FileUtils::setResourceRoot(std::string root)
{
    m_root = withSlash(std::move(root));
    forgetFound();
}

void FileUtils::setSearchPaths(std::vector<std::string> paths)
{
    forgetFound();
    m_searchPaths = std::move(paths);
    // The list must keep at least one entry, or no relative name could be found; "" searches the
    // root.
    if (m_searchPaths.empty())
        m_searchPaths.push_back("");
}

void FileUtils::addSearchPath(std::string path, bool front)
{
    forgetFound();
    if (front)
        m_searchPaths.insert(m_searchPaths.begin(), std::move(path));
    else
        m_searchPaths.push_back(std::move(path));
}

std::string FileUtils::resolveDirectory(const std::string& searchPath) const
{
    if (isAbsolute(searchPath))
        return withSlash(searchPath);
    return m_root + withSlash(searchPath);
}

std::string FileUtils::fullPathForFilename(std::string_view filename) const
{
    if (filename.empty())
        return {};
    std::error_code ec;
    if (isAbsolute(filename))
        return fs::is_regular_file(std::string(filename), ec) ? std::string(filename) : std::string();
    {
        // The lock covers the map access only, not the search on disk below. Two threads may
        // therefore find the same file at once, and the later emplace leaves the first entry as it
        // is.
        std::lock_guard lock(m_foundMutex);
        if (auto it = m_found.find(std::string(filename)); it != m_found.end())
            return it->second;
    }
    // A folder outside the root may gain the file later, and would then come
    // first: what is found after (or in) one is not remembered.
    bool remember = true;
    // With the paths "a", "/mods" and "b", a hit in "a" is remembered, but one in "/mods" or "b"
    // is not, as the flag stays false from the first absolute path on. A miss is not remembered
    // either, so a file that appears later is found.
    for (const std::string& searchPath : m_searchPaths) {
        remember = remember && !isAbsolute(searchPath);
        std::string candidate = resolveDirectory(searchPath);
        candidate.append(filename);
        if (fs::is_regular_file(candidate, ec)) {
            if (remember) {
                std::lock_guard lock(m_foundMutex);
                m_found.emplace(std::string(filename), candidate);
            }
            return candidate;
        }
    }
    return {};
}

bool FileUtils::isFileExist(std::string_view filename) const { return !fullPathForFilename(filename).empty(); }

bool FileUtils::isDirectoryExist(std::string_view path) const
{
    std::error_code ec;
    if (isAbsolute(path))
        return fs::is_directory(std::string(path), ec);
    for (const std::string& searchPath : m_searchPaths) {
        if (fs::is_directory(resolveDirectory(searchPath) + std::string(path), ec))
            return true;
    }
    return false;
}

namespace {
// A regular file in one read, its size asked of the open file. The read asks
// for one byte more: a regular file reads short only at its end, so a read
// that fills the buffer means the file grew meanwhile, and it is read on to
// its end.
template <class Bytes>
Bytes readWhole(const std::string& path)
{
    Bytes bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    struct stat info {};
    // Opening a directory for reading can succeed, so the type is checked on the open file.
    // Callers see the same empty result for a missing, an unsuitable and an empty file.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return bytes;
    }
    // A file of 10 bytes is asked for 11 and gives 10, which ends the loop after one read. If it
    // has grown to 20, the first read fills all 11 and the next one asks for 4096 and gets the
    // remaining 9.
    size_t want = static_cast<size_t>(info.st_size) + 1;
    size_t got = 0;
    for (;;) {
        bytes.resize(got + want);
        const ssize_t n = ::read(fd, bytes.data() + got, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < want)
            break;
        want = 4096;
    }
    bytes.resize(got);
    ::close(fd);
    return bytes;
}
} // namespace

// An absolute path is opened as it is: the read itself says whether it is there.
std::string FileUtils::getStringFromFile(std::string_view filename) const
{
    std::string full = isAbsolute(filename) ? std::string(filename) : fullPathForFilename(filename);
    if (full.empty())
        return {};
    return readWhole<std::string>(full);
}

std::vector<uint8_t> FileUtils::getDataFromFile(std::string_view filename) const
{
    std::string full = isAbsolute(filename) ? std::string(filename) : fullPathForFilename(filename);
    if (full.empty())
        return {};
    return readWhole<std::vector<uint8_t>>(full);
}

void FileUtils::setWritablePath(std::string path) { m_writable = withSlash(std::move(path)); }

bool FileUtils::createDirectory(std::string_view path) const
{
    forgetFound();
    std::error_code ec;
    fs::create_directories(std::string(path), ec);
    // create_directories returns false for a folder that already exists, so the answer comes from
    // looking afterwards.
    return fs::is_directory(std::string(path), ec);
}

bool FileUtils::removeFile(std::string_view path) const
{
    forgetFound();
    std::error_code ec;
    // The result is false both when nothing was there and when the removal failed. The path is
    // used as given, without the root or the search paths.
    return fs::remove(std::string(path), ec);
}

bool FileUtils::writeStringToFile(std::string_view data, std::string_view fullPath) const
{
    forgetFound();
    // Existing content is replaced. The stream creates the file but not its parent folders, so
    // createDirectory has to come first for a new folder.
    std::ofstream out(std::string(fullPath), std::ios::binary | std::ios::trunc);
    if (!out) {
        log("cannot open file for writing: %.*s", static_cast<int>(fullPath.size()), fullPath.data());
        return false;
    }
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

} // namespace engine
