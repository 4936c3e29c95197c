#include "units/UnitFiles.h"

#include "engine/resources/FileUtils.h"
#include "framework/xmlLoader.h"
#include "progress/store/ProtectedFiles.h"

#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Stamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

struct Entry {
    std::string resolved;
    Stamp stamp;
    // A file changed this close before it was read may change again within
    // the same timestamp tick: its bytes are checked on every use.
    bool racy = true;
    CryptoData bytes;
    pugi::xml_document doc;
};

// Far more than any file system's timestamp granularity.
constexpr time_t kRacySeconds = 2;

bool stampOf(const std::string& path, Stamp& out)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    out = {info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    return true;
}

std::shared_ptr<pugi::xml_document> uncached(std::string_view path) { return xmlLoader::getDoc(path); }

// The loader consumes the document it builds from: each caller gets its own copy.
std::shared_ptr<pugi::xml_document> copyOf(const pugi::xml_document& doc)
{
    auto copy = std::make_shared<pugi::xml_document>();
    copy->reset(doc);
    return copy;
}

} // namespace

std::shared_ptr<pugi::xml_document> unitFileDocument(std::string_view path)
{
    static std::mutex mutex;
    static std::unordered_map<std::string, Entry> cache;
    const std::lock_guard lock(mutex);
    const engine::FileUtils& files = engine::FileUtils::shared();
    const std::string resolved = files.fullPathForFilename(path);
    Stamp stamp;
    if (resolved.empty() || !stampOf(resolved, stamp))
        return uncached(path);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);

    auto [it, added] = cache.try_emplace(std::string(path));
    Entry& entry = it->second;
    if (!added && entry.doc.document_element() && entry.resolved == resolved && entry.stamp == stamp) {
        if (!entry.racy)
            return copyOf(entry.doc);
        CryptoData bytes = files.getDataFromFile(resolved);
        if (bytes.size() == entry.bytes.size() && bytes.view() == entry.bytes.view()) {
            entry.racy = stamp.changed.tv_sec + kRacySeconds >= now.tv_sec;
            return copyOf(entry.doc);
        }
    }

    entry.doc.reset();
    entry.bytes = files.getDataFromFile(resolved);
    const CryptoData text = isEncodedData(entry.bytes) ? decode(entry.bytes) : entry.bytes;
    // Anything short of a clean parse takes the shared loader's way, with its fallbacks and log lines.
    if (text.empty() || !entry.doc.load_buffer(text.data(), text.size()) || !entry.doc.document_element()) {
        cache.erase(it);
        return uncached(path);
    }
    entry.resolved = resolved;
    entry.stamp = stamp;
    entry.racy = stamp.changed.tv_sec + kRacySeconds >= now.tv_sec;
    return copyOf(entry.doc);
}
