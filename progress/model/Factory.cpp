/*
 * Keeps a table from type name to a function that makes a fresh object of that type. onCreate
 * fills it, and build finds the name and calls the function. For the data classes the names equal
 * what get_type() returns, so the two must change together.
 */
#include "progress/model/Factory.h"

#include "progress/model/Data.h"
#include "progress/model/Model.h"

#include "engine/base/Log.h"

namespace tz {

void Factory::onCreate()
{
    registrationCommand<SerializedObject>("SerializedObject");
    registrationCommand<Data>("Data");
    registrationCommand<DataUnit>("DataUnit");
    registrationCommand<DataUnitLevel>("DataUnitLevel");
    registrationCommand<DataUpgrade>("DataUpgrade");
    registrationCommand<DataUpgradeCondition>("DataUpgradeCondition");
    registrationCommand<VisualUnit>("VisualUnit");
    registrationCommand<VisualUpgrade>("VisualUpgrade");
    registrationCommand<Model>("Model");
    registrationCommand<ModelUnit>("ModelUnit");
    registrationCommand<ModelUnitUpgrade>("ModelUnitUpgrade");
}

void Factory::add(const std::string& name, Builder builder)
{
    // The builder is passed as a copy, so it is still intact when the name is taken and it has to
    // replace the old one: the later registration wins.
    auto [where, inserted] = m_builders.try_emplace(name, builder);
    if (!inserted) {
        engine::log("I already have object with key [%s]", name.c_str());
        where->second = std::move(builder);
    }
}

IntrusivePtr<SerializedObject> Factory::build(const std::string& name) const
{
    auto found = m_builders.find(name);
    if (found == m_builders.end()) {
        engine::log("upgrade data: no type registered as [%s]", name.c_str());
        return nullptr;
    }
    return found->second();
}

} // namespace tz
