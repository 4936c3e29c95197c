/*
 * Keeps the player's learned upgrades in a file with a backup beside it. Loading tries the current
 * file, then the backup, then starts a fresh model, and adds entries for units and upgrades the
 * data has gained since. A file that cannot be read, or a damaged one that cannot be moved away,
 * turns on a read-only state in which the game plays from memory and both ways of saving refuse to
 * write.
 */
#include "progress/model/ModelStorage.h"

#include "progress/model/DataStorage.h"
#include "progress/store/AtomicFile.h"
#include "progress/store/SaveWriter.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <pugixml.hpp>

bool decodeModel(std::string_view bytes, tz::Model& model, std::string& fault)
{
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    pugi::xml_node root = doc.first_child();
    // On failure the model is untouched and fault says why: either the parser's message with its
    // byte offset, or a wrong root element in well-formed XML.
    if (!parsed || std::string_view(root.name()) != "Model") {
        fault = parsed ? std::string("no Model element")
                       : std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    model.deserialize(root);
    return true;
}

void ModelStorage::onCreate() { load(); }

// The two parts are joined as they are, with no separator added between them.
std::string ModelStorage::path() const { return engine::FileUtils::shared().getWritablePath() + kFile; }

std::string ModelStorage::backupPath() const { return path() + ".bak"; }

// Sets m_fault only for Unreadable and Undecodable, so it has to be used before the next read
// replaces it. Loaded means the content is already in this object.
ModelStorage::Read ModelStorage::readFile(const std::string& file)
{
    atomic_file::ReadResult read = atomic_file::read(file);
    if (read.status == atomic_file::ReadStatus::Missing)
        return Read::Missing;
    if (read.status == atomic_file::ReadStatus::Error) {
        m_fault = read.reason;
        return Read::Unreadable;
    }
    return decodeModel(read.bytes, *this, m_fault) ? Read::Loaded : Read::Undecodable;
}

// Expects to follow directly on a readFile() that answered Undecodable, since the log takes its
// reason from m_fault.
void ModelStorage::keepAside(const std::string& file)
{
    const std::string kept = atomic_file::keepAside(file);
    if (kept.empty()) {
        // Left in place, the next save would make it the backup over a good one.
        m_readOnly = true;
        engine::log("upgrade model [%s] is not a model (%s); not saved this run", file.c_str(), m_fault.c_str());
        return;
    }
    engine::log("upgrade model [%s] is not a model (%s); kept as [%s]", file.c_str(), m_fault.c_str(), kept.c_str());
}

void ModelStorage::load()
{
    DataStorage& data = DataStorage::shared();
    // The file as the last save left it.
    atomic_file::finishWrites();
    units.clear();
    m_readOnly = false;

    const std::string current = path(), backup = backupPath();
    Read state = readFile(current);
    if (state == Read::Undecodable)
        keepAside(current);
    if (state == Read::Unreadable) {
        // Not corruption: the file may read again next launch, so it is left alone.
        engine::log("upgrade model [%s] cannot be read (%s); playing from memory, not saved this run",
            current.c_str(), m_fault.c_str());
        m_readOnly = true;
    }
    // A missing, unreadable or damaged current file all lead to the backup. The restored model is
    // written back at once unless saving is off.
    if (state != Read::Loaded) {
        units.clear();
        Read fromBackup = readFile(backup);
        if (fromBackup == Read::Loaded) {
            engine::log("upgrade model restored from [%s]", backup.c_str());
            state = Read::Loaded;
            if (!m_readOnly)
                save();
        } else {
            units.clear();
            if (fromBackup == Read::Undecodable)
                keepAside(backup);
            else if (fromBackup == Read::Unreadable)
                engine::log("upgrade model backup [%s] cannot be read (%s)", backup.c_str(), m_fault.c_str());
        }
    }
    // Neither file gave a model. If saving was turned off above, the new model exists in memory
    // only, because save() refuses.
    if (state != Read::Loaded) {
        initialize();
        return;
    }
    // Writes only if the data has units or upgrades the loaded model lacked; otherwise the file
    // stays as it was.
    if (complete(data.units))
        save();
}

void ModelStorage::initialize()
{
    units.clear();
    complete(DataStorage::shared().units);
    save();
}

std::string ModelStorage::getSerializedString() const
{
    pugi::xml_document doc;
    // The root element is named by get_type(), and decodeModel() accepts only "Model" there.
    serialize(doc.append_child(get_type().c_str()));
    struct Writer : pugi::xml_writer {
        std::string text;
        // pugixml may deliver the text in several chunks, so each one is appended.
        void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    } writer;
    // One element per line, no indentation, no declaration.
    doc.save(writer, "", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    // A member of a local object is not moved on return by itself, so the move avoids copying the
    // text.
    return std::move(writer.text);
}

bool ModelStorage::save()
{
    if (m_readOnly)
        return false;
    auto& files = engine::FileUtils::shared();
    const std::string directory = files.getWritablePath();
    if (!files.createDirectory(directory)) {
        engine::log("cannot save upgrade model [%s]: cannot create the directory [%s]", path().c_str(),
            directory.c_str());
        return false;
    }
    // Writes queued by saveLater() are finished first, so older text cannot land on top of this
    // newer one.
    atomic_file::finishWrites();
    return atomic_file::write(path(), getSerializedString(), backupPath());
}

// The text is made now, so changes to the model after this call are not part of the write. True
// means the write was handed over, not that it has reached the disk.
bool ModelStorage::saveLater()
{
    if (m_readOnly)
        return false;
    atomic_file::writeLater(path(), getSerializedString(), backupPath());
    return true;
}
