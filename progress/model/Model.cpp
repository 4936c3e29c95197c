/*
 * Holds the player's progress as nested maps, unit name to ModelUnit and upgrade name to
 * ModelUnitUpgrade, and turns them into XML and back. Each class writes its own fields and hands
 * its children to serializeMap and deserializeMap. Units are tied to the static data by name, when
 * loading, in learn and in complete, so an entry can exist without its data.
 */
#include "progress/model/Model.h"

#include "progress/model/Data.h"
#include "progress/model/DataStorage.h"

namespace tz {

void ModelUnitUpgrade::serialize(pugi::xml_node node) const
{
    // Only true is written; a missing attribute reads back as false, so both states survive a save
    // and load.
    if (is_learn)
        node.append_attribute("is_learn").set_value(true);
}

void ModelUnitUpgrade::deserialize(const pugi::xml_node& node) { is_learn = node.attribute("is_learn").as_bool(false); }

bool ModelUnitUpgrade::operator==(const ModelUnitUpgrade& other) const { return is_learn == other.is_learn; }

void ModelUnit::serialize(pugi::xml_node node) const
{
    node.append_attribute("data").set_value(dataName.c_str());
    serializeMap(node.append_child("upgrades"), upgrades);
}

void ModelUnit::deserialize(const pugi::xml_node& node)
{
    dataName = node.attribute("data").as_string();
    DataStorage* storage = get_data_storage();
    // May stay null while dataName is kept; complete can fill the link in later.
    data = storage ? storage->findUnit(dataName) : nullptr;
    deserializeMap(node.child("upgrades"), upgrades);
}

bool ModelUnit::operator==(const ModelUnit& other) const
{
    // The data pointer is left out, since it is looked up from dataName.
    return dataName == other.dataName && equalMaps(upgrades, other.upgrades);
}

bool ModelUnit::is_learned(const std::string& upgrade) const
{
    auto found = upgrades.find(upgrade);
    // A null slot in the map counts as not learned.
    return found != upgrades.end() && found->second && found->second->is_learn;
}

void Model::serialize(pugi::xml_node node) const { serializeMap(node.append_child("units"), units); }

void Model::deserialize(const pugi::xml_node& node) { deserializeMap(node.child("units"), units); }

bool Model::operator==(const Model& other) const { return equalMaps(units, other.units); }

IntrusivePtr<ModelUnit> Model::unit(const std::string& name) const
{
    auto found = units.find(name);
    return found != units.end() ? found->second : nullptr;
}

bool Model::is_learned(const std::string& unitName, const std::string& upgrade) const
{
    IntrusivePtr<ModelUnit> entry = unit(unitName);
    return entry && entry->is_learned(upgrade);
}

void Model::learn(const std::string& unitName, const std::string& upgrade)
{
    // The index operator adds a null slot for a new name, and the reference lets the code below
    // fill that slot in place.
    IntrusivePtr<ModelUnit>& entry = units[unitName];
    if (!entry) {
        entry = make_intrusive<ModelUnit>();
        entry->dataName = unitName;
        if (DataStorage* storage = get_data_storage())
            entry->data = storage->findUnit(unitName);
    }
    IntrusivePtr<ModelUnitUpgrade>& learned = entry->upgrades[upgrade];
    if (!learned)
        learned = make_intrusive<ModelUnitUpgrade>();
    learned->is_learn = true;
}

// Existing is_learn flags are not touched, so a second call with the same data adds nothing and
// returns false.
bool Model::complete(const Map<DataUnit>& data)
{
    bool added = false;
    for (const auto& [name, dataUnit] : data) {
        if (!dataUnit)
            continue;
        IntrusivePtr<ModelUnit>& entry = units[name];
        if (!entry) {
            entry = make_intrusive<ModelUnit>();
            entry->dataName = name;
            added = true;
        }
        // Fills only a missing link, and only where the saved name matches the key. It does not
        // set added, so a new link alone causes no save.
        if (!entry->data && entry->dataName == name)
            entry->data = dataUnit;
        for (const auto& upgrade : dataUnit->upgrades) {
            if (!upgrade)
                continue;
            IntrusivePtr<ModelUnitUpgrade>& learned = entry->upgrades[upgrade->name];
            if (!learned) {
                learned = make_intrusive<ModelUnitUpgrade>();
                added = true;
            }
        }
    }
    return added;
}

} // namespace tz
