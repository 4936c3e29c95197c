#include "progress/store/UserDataFile.h"

#include "progress/store/ProtectedFiles.h"
#include "progress/store/deprecated_crypto.h"
#include "progress/store/AtomicFile.h"
#include "progress/store/SaveWriter.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <filesystem>
#include <optional>

namespace __userdata {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<pugi::xml_document> g_doc;
bool g_joined = false;
Paths g_paths;
// Set while the file at "sd.dat" is known unreadable and could not be moved
// aside: a save must not make it the backup.
bool g_currentUnusable = false;
// Set while the file at "sd.dat" exists but could not be read: this run
// plays from memory and never saves over it.
bool g_saveBlocked = false;
// Told apart from the documents before a reset, whose outcomes may still come back.
unsigned g_generation = 0;

bool exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool usable(const pugi::xml_document& doc) { return static_cast<bool>(doc.first_child()); }

enum class Found { Usable, Missing, Unreadable, Corrupt };

// Only a file read whole that does not decode is corrupt; a read error says
// nothing about the bytes on disk.
// The caller logs a read error with the system's reason.
Found loadStoreFile(const std::string& path, pugi::xml_document& doc, std::string& reason)
{
    doc.reset();
    atomic_file::ReadResult file = atomic_file::read(path);
    if (file.status == atomic_file::ReadStatus::Missing)
        return Found::Missing;
    if (file.status == atomic_file::ReadStatus::Error) {
        reason = std::move(file.reason);
        return Found::Unreadable;
    }
    const CryptoData bytes{std::string_view(file.bytes)};
    doc = loadDocFromData(bytes, path);
    // A plain document whose size happens to read as a container header.
    if (!usable(doc) && isEncodedData(bytes) && !doc.load_buffer(file.bytes.data(), file.bytes.size()))
        doc.reset();
    return usable(doc) ? Found::Usable : Found::Corrupt;
}

// Moves an undecodable "sd.dat" out of the way of the next save.
void keepCorrupt()
{
    const Paths& p = g_paths;
    const std::string kept = atomic_file::keepAside(p.current);
    if (!kept.empty()) {
        engine::log("user data [%s] does not decode; kept as [%s]", p.current.c_str(), kept.c_str());
        return;
    }
    engine::log("user data [%s] does not decode and cannot be kept aside; the next save replaces it without a backup",
        p.current.c_str());
    g_currentUnusable = true;
}

pugi::xml_document loadExisting(const std::string& path)
{
    if (!exists(path))
        return {};
    return loadDoc(path);
}

// The deleted legacy files must be the ones whose content is now in "sd.dat".
bool savedAndReadsBack()
{
    if (!saveDoc())
        return false;
    pugi::xml_document back;
    std::string reason;
    if (loadStoreFile(g_paths.current, back, reason) != Found::Usable || serialize(back) != serialize(*g_doc)) {
        engine::log("user data [%s] does not read back as written", g_paths.current.c_str());
        return false;
    }
    return true;
}

} // namespace

void init()
{
    if (g_joined)
        return;
    const std::string dir = engine::FileUtils::shared().getWritablePath();
    g_paths.directory = dir;
    g_paths.current = dir + "sd.dat";
    g_paths.fallback = dir + "sda.dat";
    g_paths.legacyXml = dir + "savedata.xml";
    g_paths.legacyDat = dir + "savedata.dat";
    g_paths.legacyDat2 = dir + "savedata2.dat";
    g_paths.backup = dir + "sd.dat.bak";
    g_paths.temporary = dir + "sd.dat.tmp";
    g_joined = true;
}

const Paths& paths()
{
    init();
    return g_paths;
}

std::shared_ptr<pugi::xml_document> openDoc()
{
    if (g_doc)
        return g_doc;
    init();
    const Paths& p = g_paths;
    g_doc = std::make_shared<pugi::xml_document>();

    const bool legacy = exists(p.legacyDat) || exists(p.legacyXml);
    if (legacy && !exists(p.current) && !exists(p.backup)) {
        openDoc_previuos();
        return g_doc;
    }

    std::string reason;
    switch (loadStoreFile(p.current, *g_doc, reason)) {
    case Found::Usable:
        // Rewritten at once, so the file is always in the current form.
        saveDoc();
        return g_doc;
    case Found::Corrupt:
        keepCorrupt();
        break;
    case Found::Unreadable:
        g_saveBlocked = true;
        engine::log("user data [%s] cannot be read (%s); it is left as it is, and this run plays from memory and "
                    "saves nothing over it",
            p.current.c_str(), reason.c_str());
        break;
    case Found::Missing:
        break;
    }

    switch (loadStoreFile(p.backup, *g_doc, reason)) {
    case Found::Usable:
        if (g_saveBlocked) {
            engine::log("user data read from [%s] for this run only", p.backup.c_str());
            return g_doc;
        }
        engine::log("user data restored from [%s]", p.backup.c_str());
        saveDoc();
        return g_doc;
    case Found::Corrupt:
        engine::log("user data backup [%s] does not decode either", p.backup.c_str());
        break;
    case Found::Unreadable:
        engine::log("user data backup [%s] cannot be read (%s)", p.backup.c_str(), reason.c_str());
        break;
    case Found::Missing:
        break;
    }

    *g_doc = loadExisting(p.fallback);
    if (usable(*g_doc))
        return g_doc;

    g_doc->reset();
    return g_doc;
}

void openDoc_previuos()
{
    init();
    const Paths& p = g_paths;
    if (!g_doc)
        g_doc = std::make_shared<pugi::xml_document>();

    if (!usable(*g_doc) && exists(p.legacyXml))
        *g_doc = deprecated_crypto::loadDoc("", p.legacyXml);
    if (!usable(*g_doc)) {
        g_doc->reset();
        CryptoData chunk = deprecated_crypto::readFromFile(p.fallback, "savedata.xml");
        if (!chunk.empty() && !g_doc->load_buffer(chunk.data(), chunk.size()))
            g_doc->reset();
    }

    if (!usable(*g_doc)) {
        // Nothing of the old progress could be read; the files stay for a
        // later, better reader rather than being deleted as migrated.
        g_doc->reset();
        engine::log("legacy user data [%s] holds nothing readable; the legacy files are kept", p.legacyXml.c_str());
        saveDoc();
        return;
    }
    if (!savedAndReadsBack()) {
        engine::log("legacy user data not migrated: [%s] was not written; the legacy files are kept", p.current.c_str());
        return;
    }
    auto& files = engine::FileUtils::shared();
    files.removeFile(p.legacyXml);
    files.removeFile(p.legacyDat);
    files.removeFile(p.legacyDat2);
    engine::log("legacy user data migrated to [%s]", p.current.c_str());
}

namespace {

// The masked bytes of the document, or nothing (logged) when it cannot be saved.
std::optional<std::string> snapshot()
{
    std::shared_ptr<pugi::xml_document> doc = openDoc();
    const Paths& p = g_paths;
    // Said once when the file was found unreadable.
    if (g_saveBlocked)
        return std::nullopt;
    // A file without a first child reads as unusable and would send the next
    // launch to the backup; an emptied store saves as an empty root.
    if (!doc->first_child())
        doc->append_child("root");

    if (!engine::FileUtils::shared().createDirectory(p.directory)) {
        engine::log("cannot save user data [%s]: cannot create the directory [%s]", p.current.c_str(),
            p.directory.c_str());
        return std::nullopt;
    }
    CryptoData masked = encode(CryptoData(serialize(*doc)));
    if (masked.empty()) {
        engine::log("cannot save user data [%s]: the document is too large", p.current.c_str());
        return std::nullopt;
    }
    return std::string(masked.view());
}

// Until a save has replaced an unusable file, that file is no backup.
std::string backupPath() { return g_currentUnusable ? std::string() : g_paths.backup; }

} // namespace

bool saveDoc()
{
    std::optional<std::string> bytes = snapshot();
    if (!bytes)
        return false;
    atomic_file::finishWrites();
    if (!atomic_file::write(g_paths.current, *bytes, backupPath()))
        return false;
    g_currentUnusable = false;
    return true;
}

bool saveDocLater()
{
    std::optional<std::string> bytes = snapshot();
    if (!bytes)
        return false;
    const unsigned generation = g_generation;
    atomic_file::writeLater(g_paths.current, std::move(*bytes), backupPath(), [generation](bool written) {
        if (written && generation == g_generation)
            g_currentUnusable = false;
    });
    return true;
}

void clearDoc()
{
    init();
    g_doc = std::make_shared<pugi::xml_document>();
}

void reset()
{
    // The files as the next launch finds them.
    atomic_file::finishWrites();
    ++g_generation;
    g_doc.reset();
    g_joined = false;
    g_paths = {};
    g_currentUnusable = false;
    g_saveBlocked = false;
}

std::string serialize(const pugi::xml_document& doc)
{
    struct StringWriter : pugi::xml_writer {
        std::string text;
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    };
    StringWriter writer;
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration);
    return std::move(writer.text);
}

} // namespace __userdata
