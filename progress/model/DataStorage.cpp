/*
 * Reads a listing file and the unit and upgrade files it names into two maps, then answers lookups
 * by name. Units are read first; while m_loaded is false, referUpgrade hands out an entry for a
 * name it does not know yet, and the upgrades pass fills that same object, so pointers taken
 * earlier stay valid. Entries that were never filled are then removed from the units and from the
 * map. Once m_loaded is true, lookups only find and no longer create.
 */
#include "progress/model/DataStorage.h"

#include "framework/xmlLoader.h"

#include "engine/base/Log.h"

#include <set>

namespace {

// Does not own the storage. The constructor overwrites it, so by default the storage built last is
// the one that names resolve against.
DataStorage* g_storage = nullptr;

// Names the upgrade files filled during the current load.
std::set<std::string>& filledUpgrades()
{
    // Shared by every storage, so load clears it before and after use. It holds listing names, the
    // keys of the upgrades map, and not the names read from the files.
    static std::set<std::string> names;
    return names;
}

struct Entry {
    std::string name;
    std::string path;
    pugi::xml_node element; // the file's first element
    // A pugixml node is only a handle into its document; this pointer keeps the tree alive while
    // element is in use.
    std::shared_ptr<pugi::xml_document> doc;
};

// The listed file's first element, or none with a line naming the fault.
bool readEntry(const pugi::xml_node& item, std::string_view list, std::string_view data, Entry& entry)
{
    entry.name = item.attribute("name").as_string();
    entry.path = item.attribute("path").as_string();
    if (entry.name.empty() || entry.path.empty()) {
        // A string_view need not end in a zero, so its length is passed along with %.*s.
        engine::log("upgrade data [%.*s]: an entry of \"%.*s\" without a name or path is skipped",
            static_cast<int>(data.size()), data.data(), static_cast<int>(list.size()), list.data());
        return false;
    }
    entry.doc = xmlLoader::getDoc(entry.path);
    entry.element = entry.doc->first_child();
    // The first child may be a comment or a declaration, depending on the parse options; only an
    // element can be deserialized.
    while (entry.element && entry.element.type() != pugi::node_element)
        entry.element = entry.element.next_sibling();
    if (!entry.element) {
        engine::log("upgrade data [%s]: [%s] holds nothing; \"%s\" is not loaded", std::string(data).c_str(),
            entry.path.c_str(), entry.name.c_str());
        return false;
    }
    return true;
}

} // namespace

void set_data_storage(DataStorage* storage) { g_storage = storage; }
DataStorage* get_data_storage() { return g_storage; }

// Registered on construction, so that names met during load already resolve against this object.
DataStorage::DataStorage() { set_data_storage(this); }

void DataStorage::onCreate() { load(kFile); }

void DataStorage::load(std::string_view path)
{
    units.clear();
    upgrades.clear();
    // Must be false before any file is read: it is what lets get and referUpgrade create entries,
    // also when a second load replaces the first.
    m_loaded = false;
    filledUpgrades().clear();

    std::shared_ptr<pugi::xml_document> doc = xmlLoader::getDoc(path);
    pugi::xml_node root = doc->first_child();
    if (!root)
        engine::log("upgrade data [%.*s] holds no units", static_cast<int>(path.size()), path.data());
    // With an empty document root is a null node whose children are null too; both passes then do
    // nothing and the storage ends up loaded but empty.
    loadUnits(root.child("units"), path);
    loadUpgrades(root.child("upgrades"), path);
    // Needs the names gathered by loadUpgrades, so it must run before they are cleared.
    dropUnfilledUpgrades();
    filledUpgrades().clear();
    m_loaded = true;
}

void DataStorage::loadUnits(const pugi::xml_node& list, std::string_view path)
{
    for (pugi::xml_node item : list.children()) {
        if (item.type() != pugi::node_element)
            continue;
        Entry entry;
        if (!readEntry(item, "units", path, entry))
            continue;
        // The entry may already exist, because get can create it during loading. It is filled in
        // place so that pointers handed out before stay good.
        IntrusivePtr<tz::DataUnit>& unit = units[entry.name];
        if (!unit)
            unit = make_intrusive<tz::DataUnit>();
        unit->deserialize(entry.element);
        // A name given in the unit's own file wins, but the map key remains the name from the
        // listing.
        if (unit->name.empty())
            unit->name = entry.name;
    }
}

void DataStorage::loadUpgrades(const pugi::xml_node& list, std::string_view path)
{
    for (pugi::xml_node item : list.children()) {
        if (item.type() != pugi::node_element)
            continue;
        Entry entry;
        if (!readEntry(item, "upgrades", path, entry))
            continue;
        // The units already hold this entry: it is filled, not replaced.
        IntrusivePtr<tz::DataUpgrade> upgrade = referUpgrade(entry.name);
        upgrade->deserialize(entry.element);
        if (upgrade->name.empty())
            upgrade->name = entry.name;
        // Records the key and not upgrade->name, since the file may carry a different name and
        // dropUnfilledUpgrades compares keys.
        filledUpgrades().insert(entry.name);
    }
}

// An upgrade a unit names but no file defines would be a free upgrade of
// default figures; it is taken off the unit's list instead.
void DataStorage::dropUnfilledUpgrades()
{
    for (auto& item : units) {
        const std::string& unitName = item.first;
        std::erase_if(item.second->upgrades, [&](const IntrusivePtr<tz::DataUpgrade>& upgrade) {
            // The match is by object and not by name, as the name inside an upgrade can differ
            // from its key. If a unit lists "a" and "b" and only "b" was filled, "a" is logged and
            // leaves the list while "b" keeps its place.
            for (const auto& [key, stored] : upgrades) {
                if (stored == upgrade && !filledUpgrades().contains(key)) {
                    engine::log("upgrade data: unit [%s] names upgrade [%s], which the data does not define",
                        unitName.c_str(), key.c_str());
                    return true;
                }
            }
            return false;
        });
    }
    // Comes after the units are done: the loop above finds an unfilled upgrade's key only while it
    // is still in the map.
    std::erase_if(upgrades, [](const auto& item) { return !filledUpgrades().contains(item.first); });
}

IntrusivePtr<tz::DataUnit> DataStorage::findUnit(const std::string& name) const
{
    auto found = units.find(name);
    return found != units.end() ? found->second : nullptr;
}

IntrusivePtr<tz::DataUpgrade> DataStorage::findUpgrade(const std::string& name) const
{
    auto found = upgrades.find(name);
    return found != upgrades.end() ? found->second : nullptr;
}

IntrusivePtr<tz::DataUpgrade> DataStorage::referUpgrade(const std::string& name)
{
    // After loading an unknown name gives null; creating an entry here would put an upgrade with
    // default figures into finished data.
    if (m_loaded)
        return findUpgrade(name);
    IntrusivePtr<tz::DataUpgrade>& upgrade = upgrades[name];
    if (!upgrade) {
        upgrade = make_intrusive<tz::DataUpgrade>();
        upgrade->name = name;
    }
    return upgrade;
}

template <>
IntrusivePtr<tz::DataUnit> DataStorage::get<tz::DataUnit>(const std::string& name)
{
    // A unit asked for before its file has been read gets an entry that loadUnits fills later
    // under the same key.
    if (!m_loaded) {
        IntrusivePtr<tz::DataUnit>& unit = units[name];
        if (!unit) {
            unit = make_intrusive<tz::DataUnit>();
            unit->name = name;
        }
        return unit;
    }
    IntrusivePtr<tz::DataUnit> unit = findUnit(name);
    if (!unit)
        engine::log("upgrade data has no unit [%s]", name.c_str());
    return unit;
}

template <>
IntrusivePtr<tz::DataUpgrade> DataStorage::get<tz::DataUpgrade>(const std::string& name)
{
    // During loading this creates what is absent and so is not null; the message below can only
    // appear afterwards.
    IntrusivePtr<tz::DataUpgrade> upgrade = referUpgrade(name);
    if (!upgrade)
        engine::log("upgrade data has no upgrade [%s]", name.c_str());
    return upgrade;
}
