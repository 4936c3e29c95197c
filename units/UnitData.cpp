/*
 * Looks a unit up by name and asks it for each figure at one level, computed against the shared
 * model, to fill the caller's struct. Both checks run before the first write, so a failed call
 * leaves out as it was and sets only fault, while a successful one never touches fault.
 */
#include "units/UnitData.h"

#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"

bool readUnitFigures(const std::string& name, unsigned level, UnitFigures& out, std::string& fault)
{
    IntrusivePtr<tz::DataUnit> unit = DataStorage::shared().findUnit(name);
    if (!unit) {
        fault = "the upgrade data has no unit [" + name + "]";
        return false;
    }
    // A unit that exists but lists no levels gets its own message, so a log tells it apart from an
    // unknown name.
    if (unit->levels.empty()) {
        fault = "the upgrade data has no levels for unit [" + name + "]";
        return false;
    }
    const tz::Model& model = ModelStorage::shared();
    // The getters take a signed level; it is passed on as given, with no shift or clamping here.
    const int l = static_cast<int>(level);
    out.damage = unit->get_damage(model, l);
    out.electroRate = unit->get_electroRate(model, l);
    out.fireRate = unit->get_fireRate(model, l);
    out.iceRate = unit->get_iceRate(model, l);
    out.velocityRate = unit->get_velocityRate(model, l);
    out.electroTime = unit->get_electroTime(model, l);
    out.fireTime = unit->get_fireTime(model, l);
    out.iceTime = unit->get_iceTime(model, l);
    out.velocityTime = unit->get_velocityTime(model, l);
    out.electroResist = unit->get_electroResist(model, l);
    out.fireResist = unit->get_fireResist(model, l);
    out.iceResist = unit->get_iceResist(model, l);
    out.crit = unit->get_crit(model, l);
    out.health = unit->get_health(model, l);
    out.velocity = unit->get_velocity(model, l);
    out.radius = unit->get_radius(model, l);
    out.maxTargets = unit->get_maxTargets(model, l);
    out.changeVolume = unit->get_changeVolume(model, l);
    out.fireDelay = unit->get_fireDelay(model, l);
    out.chargingDelay = unit->get_chargingDelay(model, l);
    return true;
}
