/*
 * Turns units and upgrades into XML and back, compares them, and works out a unit's figures at a
 * given level for a given player. Reading fills the upgrades first and the units second, then
 * points the units' references at the upgrades held by the same data. A query takes the base
 * figure from the level's record and folds in the upgrades that the player's model reports as
 * learned, by sums or by factors. Text helpers turn such figures into display strings. Nothing
 * computed is cached, so a newly learned upgrade counts at the next call.
 */
#include "progress/model/Data.h"

#include "progress/model/DataStorage.h"
#include "progress/model/Model.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

namespace tz {
namespace {

// Sums are made in long long and narrowed here, so a total beyond the int range stops at the limit
// instead of wrapping.
int clampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

// Attribute helpers shared by the records whose fields default to a value and
// are written only when they differ from it.
void read(const pugi::xml_node& node, const char* name, float& field, float fallback)
{
    // pugixml hands back the fallback when the attribute is missing, and also when the node itself
    // is empty, so callers need not test for either.
    field = node.attribute(name).as_float(fallback);
}
void read(const pugi::xml_node& node, const char* name, int& field, int fallback)
{
    field = node.attribute(name).as_int(fallback);
}
void read(const pugi::xml_node& node, const char* name, std::string& field, const char* fallback)
{
    field = node.attribute(name).as_string(fallback);
}

// The fallback must be the one the matching read uses: a field equal to it is left out and comes
// back only through that default. Attributes are appended without looking for an existing one, so
// the node should be fresh.
template <class T, class D>
void write(pugi::xml_node node, const char* name, const T& field, const D& fallback)
{
    // Strings need a branch of their own because set_value takes a C string, while numbers go
    // through its numeric overloads.
    if constexpr (std::is_same_v<T, std::string>) {
        if (field != fallback)
            node.append_attribute(name).set_value(field.c_str());
    } else {
        // NaN differs from everything, so it is written and reads back as NaN.
        if (!(field == static_cast<T>(fallback)))
            node.append_attribute(name).set_value(field);
    }
}

// The one list of level fields, shared by writing, reading and comparing; a field added here is
// covered by all three. Self is deduced as const for the first and last and as mutable for
// reading.
template <class Self, class F>
void levelFields(Self& s, F&& f)
{
    f("health", s.health, 0.f);
    f("velocity", s.velocity, 0.f);
    f("radius", s.radius, 0.f);
    f("fireDelay", s.fireDelay, 0.f);
    f("chargingDelay", s.chargingDelay, 0.f);
    f("changeVolume", s.changeVolume, 0);
    f("maxTargets", s.maxTargets, 0);
    f("damage", s.damage, 0.f);
    f("crit", s.crit, 0.f);
    f("armor", s.armor, 0.f);
    f("electroRate", s.electroRate, 0.f);
    f("electroTime", s.electroTime, 0.f);
    // Resistances default to 1 here, as in the class, and so do velocityRate, cooldown and count
    // below. A default-constructed record therefore writes no attributes at all.
    f("electroResist", s.electroResist, 1.f);
    f("fireRate", s.fireRate, 0.f);
    f("fireTime", s.fireTime, 0.f);
    f("fireResist", s.fireResist, 1.f);
    f("iceRate", s.iceRate, 0.f);
    f("iceTime", s.iceTime, 0.f);
    f("iceResist", s.iceResist, 1.f);
    f("velocityRate", s.velocityRate, 1.f);
    f("velocityTime", s.velocityTime, 0.f);
    f("velocityResist", s.velocityResist, 1.f);
    f("cooldown", s.cooldown, 1);
    f("count", s.count, 1);
}

// Serves reading and writing, but not operator==, which names the fields itself: a new field has
// to be added in both places.
template <class Self, class F>
void upgradeFields(Self& s, F&& f)
{
    f("name", s.name, "");
    f("gems", s.gems, 0);
    f("damage", s.damage, 0.f);
    f("crit", s.crit, 0.f);
    f("electroRate", s.electroRate, 0.f);
    f("fireRate", s.fireRate, 0.f);
    f("iceRate", s.iceRate, 0.f);
    // The default is 0 here but 1 in a level: the level holds the base value, while this is a
    // share taken off it, and 0 takes off nothing.
    f("velocityRate", s.velocityRate, 0.f);
    f("fireDelay", s.fireDelay, 0.f);
    f("radius", s.radius, 0.f);
    f("maxTargets", s.maxTargets, 0);
    f("cooldown", s.cooldown, 1);
    f("count", s.count, 1);
    f("cost", s.cost, 0);
}

// Compares by content, not by address. Two null pointers are equal, and a null one differs from
// any object.
template <class T>
bool sameObject(const IntrusivePtr<T>& a, const IntrusivePtr<T>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// Both ends are passed to std::equal, so lists of different lengths are unequal and neither is
// read past its end. Order matters.
template <class T>
bool sameList(const std::vector<IntrusivePtr<T>>& a, const std::vector<IntrusivePtr<T>>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameObject<T>);
}

// Returns a reference, so the null case needs a string that outlives the call, hence the static
// one.
const std::string& nameOf(const IntrusivePtr<DataUpgrade>& upgrade)
{
    static const std::string none;
    return upgrade ? upgrade->name : none;
}

// Does not return null: if there is no storage, or it gives no upgrade for the name, the caller
// gets a placeholder that carries just the name. Data::deserialize can later swap it for the real
// one by that name.
IntrusivePtr<DataUpgrade> resolveUpgrade(const std::string& name)
{
    if (DataStorage* storage = get_data_storage()) {
        // Units can be read while the storage is still loading, so the lookup depends on its
        // state: referUpgrade before it has loaded, findUpgrade afterwards.
        IntrusivePtr<DataUpgrade> found = storage->loaded() ? storage->findUpgrade(name) : storage->referUpgrade(name);
        if (found)
            return found;
    }
    // Outside a storage the unit keeps the name with an upgrade of its own.
    auto placeholder = make_intrusive<DataUpgrade>();
    placeholder->name = name;
    return placeholder;
}

std::string bracket(const char* open, const std::string& inner, const char* close)
{
    return open + inner + close;
}

} // namespace

std::string toStr(float value)
{
    // The zero test also catches negative zero, which %g would print as "-0". Infinity and NaN
    // from a division by zero in the format methods end here as well.
    if (!std::isfinite(value) || value == 0)
        return "0";
    char buffer[32];
    // %g drops trailing zeros, so 3.0 gives "3" and 12.5 gives "12.5"; 1234567 turns into
    // "1.23457e+06".
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    return buffer;
}

std::string toStr(int value) { return std::to_string(value); }

// --- DataUnitLevel ---

void DataUnitLevel::serialize(pugi::xml_node node) const
{
    levelFields(*this, [&](const char* name, const auto& field, auto fallback) { write(node, name, field, fallback); });
}

void DataUnitLevel::deserialize(const pugi::xml_node& node)
{
    // Absent attributes reset their fields to the fallback, so an object that is read into twice
    // keeps no figures from the first time.
    levelFields(*this, [&](const char* name, auto& field, auto fallback) { read(node, name, field, fallback); });
}

bool DataUnitLevel::operator==(const DataUnitLevel& other) const
{
    // A double holds every int and float field exactly; a NaN figure is never equal.
    std::vector<double> mine, theirs;
    // Both passes walk the same list, so equal positions in the two vectors stand for the same
    // field.
    levelFields(*this, [&](const char*, const auto& field, auto) { mine.push_back(field); });
    levelFields(other, [&](const char*, const auto& field, auto) { theirs.push_back(field); });
    return mine == theirs;
}

// --- VisualUnit ---

void VisualUnit::serialize(pugi::xml_node node) const
{
    write(node, "name", name, "");
    write(node, "description", description, "");
    write(node, "damage_rate", damage_rate, 0.f);
    write(node, "fire_rate", fire_rate, 0.f);
}

void VisualUnit::deserialize(const pugi::xml_node& node)
{
    read(node, "name", name, "");
    read(node, "description", description, "");
    // A missing damage_rate becomes 0, and the texts scaled by it then show "0" as their main
    // figure.
    read(node, "damage_rate", damage_rate, 0.f);
    read(node, "fire_rate", fire_rate, 0.f);
}

bool VisualUnit::operator==(const VisualUnit& other) const
{
    return name == other.name && description == other.description && damage_rate == other.damage_rate &&
           fire_rate == other.fire_rate;
}

// Value and bonus are both scaled by damage_rate: value 10, bonus 3 and a rate of 2 give "20(+6)".
std::string VisualUnit::format_damage(float value, float bonus) const
{
    std::string text = toStr(value * damage_rate);
    if (bonus != 0)
        text += bracket("(+", toStr(bonus * damage_rate), ")");
    return text;
}

// The bonus is a fraction shown as a percentage and is not worked into the main figure: rate 6,
// delay 2, damage_rate 1 and bonus 0.5 give "3(+50%)". A delay of 0 shows "0" through toStr.
std::string VisualUnit::format_electro_rate(float rate, float delay, float bonus) const
{
    std::string text = toStr(rate / delay * damage_rate);
    if (bonus != 0)
        text += bracket("(+", toStr(bonus * 100), "%)");
    return text;
}

// The rate is the divisor, so a smaller one shows a larger number: with damage_rate 1, a rate of
// 0.5 gives "2".
std::string VisualUnit::format_velocity_rate(float rate, float bonus) const
{
    std::string text = toStr(damage_rate / rate);
    if (bonus != 0)
        text += bracket("(+", toStr(bonus * 100), "%)");
    return text;
}

// Turns a delay into a frequency: fire_rate 60 and a delay of 1.5 give "40". A delay of 0 shows
// "0", not infinity.
std::string VisualUnit::format_rate(float delay, float bonus) const
{
    std::string text = toStr(fire_rate / delay);
    if (bonus != 0)
        text += bracket("(+", toStr(bonus * 100), "%)");
    return text;
}

std::string VisualUnit::format_radius(float value, float bonus) const
{
    std::string text = toStr(value);
    if (bonus != 0)
        text += bracket("(+", toStr(bonus), ")");
    return text;
}

std::string VisualUnit::format_cost(int value, int reduction) const
{
    std::string text = toStr(value);
    // Widened before the sign is flipped, because negating the lowest int would overflow. The
    // minus comes from the number itself: value 100 and reduction 15 give "100(-15)".
    if (reduction != 0)
        text += bracket("(", std::to_string(-static_cast<long long>(reduction)), ")");
    return text;
}

// Takes fractions, as get_crit returns them, not the percent stored in the data. The percent sign
// follows the bracket: 0.25 with a bonus of 0.1 gives "25(+10)%".
std::string VisualUnit::format_crit(float value, float bonus) const
{
    std::string text = toStr(value * 100);
    if (bonus != 0)
        text += bracket("(+", toStr(bonus * 100), ")");
    return text + "%";
}

// --- VisualUpgrade ---

void VisualUpgrade::serialize(pugi::xml_node node) const
{
    write(node, "name", name, "");
    write(node, "description", description, "");
    write(node, "icon_active", icon_active, "");
    write(node, "icon_non_active", icon_non_active, "");
}

void VisualUpgrade::deserialize(const pugi::xml_node& node)
{
    read(node, "name", name, "");
    read(node, "description", description, "");
    read(node, "icon_active", icon_active, "");
    read(node, "icon_non_active", icon_non_active, "");
}

bool VisualUpgrade::operator==(const VisualUpgrade& other) const
{
    return name == other.name && description == other.description && icon_active == other.icon_active &&
           icon_non_active == other.icon_non_active;
}

// --- DataUpgradeCondition ---

void DataUpgradeCondition::serialize(pugi::xml_node node) const
{
    // Written even when empty, unlike the fields that go through write.
    node.append_attribute("upgrade_name").set_value(upgrade_name.c_str());
}

void DataUpgradeCondition::deserialize(const pugi::xml_node& node)
{
    read(node, "upgrade_name", upgrade_name, "");
}

bool DataUpgradeCondition::operator==(const DataUpgradeCondition& other) const
{
    return upgrade_name == other.upgrade_name;
}

bool DataUpgradeCondition::check(const Model& model, const std::string& unit) const
{
    return model.is_learned(unit, upgrade_name);
}

// --- DataUpgrade ---

void DataUpgrade::serialize(pugi::xml_node node) const
{
    upgradeFields(*this, [&](const char* name, const auto& field, auto fallback) { write(node, name, field, fallback); });
    if (visual)
        visual->serialize(node.append_child("visual"));
    if (!conditions.empty()) {
        pugi::xml_node list = node.append_child("conditions");
        for (const auto& condition : conditions)
            if (condition)
                condition->serialize(list.append_child("DataUpgradeCondition"));
    }
}

void DataUpgrade::deserialize(const pugi::xml_node& node)
{
    upgradeFields(*this, [&](const char* name, auto& field, auto fallback) { read(node, name, field, fallback); });
    // A new object replaces the old one instead of being read into, so another holder of the old
    // visual does not see it change. After reading, visual is not null even if the element is
    // missing.
    visual = make_intrusive<VisualUpgrade>();
    visual->deserialize(node.child("visual"));
    conditions.clear();
    for (pugi::xml_node element : node.child("conditions").children("DataUpgradeCondition")) {
        auto condition = make_intrusive<DataUpgradeCondition>();
        condition->deserialize(element);
        conditions.push_back(std::move(condition));
    }
}

bool DataUpgrade::operator==(const DataUpgrade& other) const
{
    // Figures are compared exactly, with no tolerance, so a NaN makes an upgrade unequal even to
    // itself.
    const bool same = name == other.name && gems == other.gems && damage == other.damage && crit == other.crit &&
           electroRate == other.electroRate && fireRate == other.fireRate && iceRate == other.iceRate &&
           velocityRate == other.velocityRate && fireDelay == other.fireDelay && radius == other.radius &&
           maxTargets == other.maxTargets && cooldown == other.cooldown && count == other.count && cost == other.cost;
    return same && sameObject(visual, other.visual) && sameList(conditions, other.conditions);
}

// An upgrade without conditions is available at once, and a null entry counts as met. This says
// nothing about whether the upgrade is already learned or can be paid for.
bool DataUpgrade::is_availabled(const Model& model, const std::string& unit) const
{
    return std::all_of(conditions.begin(), conditions.end(),
        [&](const IntrusivePtr<DataUpgradeCondition>& c) { return !c || c->check(model, unit); });
}

bool DataUpgrade::is_availabled(const Model& model, const DataUnit& unit) const
{
    // Goes through the virtual overload, so a class that overrides that one changes this one too.
    return is_availabled(model, unit.name);
}

// --- DataUnit ---

void DataUnit::serialize(pugi::xml_node node) const
{
    node.append_attribute("name").set_value(name.c_str());
    write(node, "sell_rate", sell_rate, 0.f);
    if (user_unit)
        node.append_attribute("user_unit").set_value(true);
    pugi::xml_node levelList = node.append_child("levels");
    for (const auto& level : levels)
        if (level)
            level->serialize(levelList.append_child("DataUnitLevel"));
    pugi::xml_node upgradeList = node.append_child("upgrades");
    // Just the name is stored; the upgrade's figures belong to the upgrades map of Data. A null
    // entry is written with an empty value, which deserialize skips.
    for (const auto& upgrade : upgrades)
        upgradeList.append_child("DataUpgrade").append_attribute("value").set_value(nameOf(upgrade).c_str());
    if (visual)
        visual->serialize(node.append_child("visual"));
    pugi::xml_node costList = node.append_child("cost");
    for (int price : cost)
        costList.append_child("int").append_attribute("value").set_value(price);
}

void DataUnit::deserialize(const pugi::xml_node& node)
{
    read(node, "name", name, "");
    read(node, "sell_rate", sell_rate, 0.f);
    user_unit = node.attribute("user_unit").as_bool(false);

    levels.clear();
    // Elements of any name are taken as levels; the type test leaves out comments and text. Their
    // order is the level number, first is level 1.
    for (pugi::xml_node element : node.child("levels").children()) {
        if (element.type() != pugi::node_element)
            continue;
        auto level = make_intrusive<DataUnitLevel>();
        level->deserialize(element);
        levels.push_back(std::move(level));
    }
    upgrades.clear();
    for (pugi::xml_node element : node.child("upgrades").children("DataUpgrade")) {
        std::string upgradeName = element.attribute("value").as_string();
        if (upgradeName.empty())
            continue;
        upgrades.push_back(resolveUpgrade(upgradeName));
    }
    visual = make_intrusive<VisualUnit>();
    visual->deserialize(node.child("visual"));
    cost.clear();
    // A price without a value still takes its place as 0, so the prices after it stay with their
    // levels.
    for (pugi::xml_node element : node.child("cost").children("int"))
        cost.push_back(element.attribute("value").as_int(0));
}

bool DataUnit::operator==(const DataUnit& other) const
{
    // Upgrades are references into the data: the same names in the same order.
    auto sameNames = std::equal(upgrades.begin(), upgrades.end(), other.upgrades.begin(), other.upgrades.end(),
        [](const auto& a, const auto& b) { return nameOf(a) == nameOf(b); });
    // A placeholder and the stored upgrade of the same name thus count as equal, while levels and
    // visual are compared by content.
    return name == other.name && sell_rate == other.sell_rate && user_unit == other.user_unit &&
           cost == other.cost && sameNames && sameList(levels, other.levels) && sameObject(visual, other.visual);
}

// Maps a level counted from 1 to its record. The reference points into levels or at the static
// defaults, so it must not be kept across a change of the list.
const DataUnitLevel& DataUnit::record(int level) const
{
    static const DataUnitLevel defaults;
    // A unit asks for a dozen figures at once: one line per unit and level is enough.
    static std::set<std::pair<std::string, int>> reported;
    // The size is tested first: after 1000 reported pairs the set stops growing and further
    // messages are dropped. Both messages below share the set, and units are told apart by name
    // alone.
    auto firstTime = [&] { return reported.size() < 1000 && reported.emplace(name, level).second; };
    // Has to come before the clamp, whose range from 1 to 0 would be invalid for an empty list.
    if (levels.empty()) {
        if (firstTime())
            engine::log("upgrade data: unit [%s] has no levels; level %d reads defaults", name.c_str(), level);
        return defaults;
    }
    const int count = static_cast<int>(std::min<size_t>(levels.size(), INT_MAX));
    int index = level;
    if (level < 1 || level > count) {
        // With three levels, level 0 reads level 1 and level 7 reads level 3.
        index = std::clamp(level, 1, count);
        if (firstTime())
            engine::log("upgrade data: unit [%s] has no level %d; level %d is used", name.c_str(), level, index);
    }
    const auto& record = levels[static_cast<size_t>(index - 1)];
    // A null entry in the list reads as defaults, without a log line.
    return record ? *record : defaults;
}

// Goes through this unit's own list, so an upgrade the model has learned but the list lacks has no
// effect, and one listed twice counts twice. The pointers are borrowed from the list and hold no
// reference of their own.
std::vector<const DataUpgrade*> DataUnit::learned(const Model& model) const
{
    std::vector<const DataUpgrade*> result;
    IntrusivePtr<ModelUnit> unit = model.unit(name);
    // A unit the model does not know has no learned upgrades, so the getters give the plain level
    // figures.
    if (!unit)
        return result;
    for (const auto& upgrade : upgrades)
        if (upgrade && unit->is_learned(upgrade->name))
            result.push_back(upgrade.get());
    return result;
}

// The first match wins; null means that the unit does not list the name, whether or not the data
// has such an upgrade.
IntrusivePtr<DataUpgrade> DataUnit::upgrade(const std::string& upgradeName) const
{
    for (const auto& candidate : upgrades)
        if (candidate && candidate->name == upgradeName)
            return candidate;
    return nullptr;
}

int DataUnit::get_cost(const Model& model, int level) const
{
    // Works on the price list, whose length may differ from that of levels, and does not clamp as
    // record does. Testing for less than 1 first keeps a negative level from turning into a huge
    // size_t.
    if (level < 1 || static_cast<size_t>(level) > cost.size())
        return -1;
    long long price = cost[static_cast<size_t>(level - 1)];
    // An upgrade's cost is a reduction of the gold price: a price of 150 with a learned upgrade of
    // cost 20 gives 130.
    for (const DataUpgrade* upgrade : learned(model))
        price -= upgrade->cost;
    return clampToInt(std::max<long long>(price, 0));
}

// Based on the price of this one level, not on the sum of the levels below it. Since get_cost has
// taken off the learned reductions, those lower the refund as well.
int DataUnit::get_sell_cost(const Model& model, int level) const
{
    const int price = get_cost(model, level);
    if (price < 0)
        return -1;
    // The nudge keeps a rate like 0.7, which a float holds a hair low, from
    // paying 69 for 100; a price times a rate of three decimals is never that
    // close below a whole number.
    const double back = static_cast<double>(price) * static_cast<double>(sell_rate) + 1e-4;
    // Phrased as a negation so that a NaN rate also gives 0, along with a negative one.
    if (!(back > 0))
        return 0;
    // The limit is tested before the cast, because converting a double outside the int range is
    // undefined.
    return back >= INT_MAX ? INT_MAX : static_cast<int>(back);
}

namespace {

// Field is a pointer to a member of DataUpgrade, so one loop serves all the figures that add up.
template <class Field>
float plusSum(float base, const std::vector<const DataUpgrade*>& learned, Field field)
{
    for (const DataUpgrade* upgrade : learned)
        base += upgrade->*field;
    return base;
}

// With sign -1 the upgrades are subtracted. Clamping happens once, after the loop, so a large
// value in the middle can still be offset by later ones.
template <class Field>
int plusSumInt(int base, const std::vector<const DataUpgrade*>& learned, Field field, int sign)
{
    long long value = base;
    for (const DataUpgrade* upgrade : learned)
        value += sign * static_cast<long long>(upgrade->*field);
    return clampToInt(value);
}

// The factors compound: a base of 10 with two upgrades of 0.1 and sign -1 gives 10 * 0.9 * 0.9 =
// 8.1, not 8. An upgrade whose field is 0 multiplies by 1 and changes nothing.
template <class Field>
float product(float base, const std::vector<const DataUpgrade*>& learned, Field field, float sign)
{
    for (const DataUpgrade* upgrade : learned)
        base *= 1 + sign * (upgrade->*field);
    return base;
}

} // namespace

float DataUnit::get_radius(const Model& model, int level) const
{
    return plusSum(record(level).radius, learned(model), &DataUpgrade::radius);
}

float DataUnit::get_shotsPerMinute(const Model& model, int level) const
{
    // A changeVolume of 0 or less counts as a volley of one shot, which also keeps the result from
    // being 0 for a unit that has a delay.
    const int volley = std::max(1, get_changeVolume(model, level));
    // One cycle is a delay per shot plus one charging delay: 5 shots at 1 second and 5 seconds of
    // charging take 10 seconds, which makes 30 shots a minute. Negative delays count as no time.
    const float cycle = static_cast<float>(volley) * std::max(0.f, get_fireDelay(model, level)) +
                        std::max(0.f, get_chargingDelay(model, level));
    return cycle > 0 ? 60.f * static_cast<float>(volley) / cycle : 0.f;
}

float DataUnit::get_fireDelay(const Model& model, int level) const
{
    // Sign -1 makes the upgrade a cut: a delay of 2 with an upgrade of 0.2 becomes 1.6.
    return product(record(level).fireDelay, learned(model), &DataUpgrade::fireDelay, -1);
}

int DataUnit::get_maxTargets(const Model& model, int level) const
{
    return plusSumInt(record(level).maxTargets, learned(model), &DataUpgrade::maxTargets, 1);
}

float DataUnit::get_damage(const Model& model, int level) const
{
    return plusSum(record(level).damage, learned(model), &DataUpgrade::damage);
}

float DataUnit::get_crit(const Model& model, int level) const
{
    // Level and upgrades both hold percent, so they are added first and divided once: 5 and 10
    // give 0.15.
    return plusSum(record(level).crit, learned(model), &DataUpgrade::crit) / 100;
}

// Upgrades scale this rate, as they do fireRate and iceRate below, so a level whose base is 0
// stays at 0 whatever is learned.
float DataUnit::get_electroRate(const Model& model, int level) const
{
    return product(record(level).electroRate, learned(model), &DataUpgrade::electroRate, 1);
}

float DataUnit::get_fireRate(const Model& model, int level) const
{
    return product(record(level).fireRate, learned(model), &DataUpgrade::fireRate, 1);
}

float DataUnit::get_iceRate(const Model& model, int level) const
{
    return product(record(level).iceRate, learned(model), &DataUpgrade::iceRate, 1);
}

float DataUnit::get_velocityRate(const Model& model, int level) const
{
    // Upgrades lower this one: a base of 0.8 with an upgrade of 0.1 gives 0.72.
    return product(record(level).velocityRate, learned(model), &DataUpgrade::velocityRate, -1);
}

int DataUnit::get_cooldown(const Model& model, int level) const
{
    // An upgrade that leaves the attribute out still takes off 1: a cooldown of 10 with two such
    // upgrades gives 8.
    return plusSumInt(record(level).cooldown, learned(model), &DataUpgrade::cooldown, -1);
}

int DataUnit::get_count(const Model& model, int level) const
{
    return plusSumInt(record(level).count, learned(model), &DataUpgrade::count, 1);
}

// These figures come straight from the level record, as no upgrade field feeds them; the model is
// there for a uniform signature and for overrides.
float DataUnit::get_health(const Model&, int level) const { return record(level).health; }
float DataUnit::get_velocity(const Model&, int level) const { return record(level).velocity; }
float DataUnit::get_chargingDelay(const Model&, int level) const { return record(level).chargingDelay; }
int DataUnit::get_changeVolume(const Model&, int level) const { return record(level).changeVolume; }
float DataUnit::get_armor(const Model&, int level) const { return record(level).armor; }
float DataUnit::get_electroTime(const Model&, int level) const { return record(level).electroTime; }
float DataUnit::get_electroResist(const Model&, int level) const { return record(level).electroResist; }
float DataUnit::get_fireTime(const Model&, int level) const { return record(level).fireTime; }
float DataUnit::get_fireResist(const Model&, int level) const { return record(level).fireResist; }
float DataUnit::get_iceTime(const Model&, int level) const { return record(level).iceTime; }
float DataUnit::get_iceResist(const Model&, int level) const { return record(level).iceResist; }
float DataUnit::get_velocityTime(const Model&, int level) const { return record(level).velocityTime; }
float DataUnit::get_velocityResist(const Model&, int level) const { return record(level).velocityResist; }

// --- Data ---

void Data::serialize(pugi::xml_node node) const
{
    serializeMap(node.append_child("units"), units);
    serializeMap(node.append_child("upgrades"), upgrades);
}

void Data::deserialize(const pugi::xml_node& node)
{
    // Both maps have to be filled before the loop that links them.
    deserializeMap(node.child("upgrades"), upgrades);
    deserializeMap(node.child("units"), units);
    // The units' references point into this data where it has the name.
    for (auto& [key, unit] : units) {
        // Taken by reference, so the assignment below replaces the pointer inside the unit's list.
        for (auto& upgrade : unit->upgrades) {
            // The search goes by map key. A name that is not found keeps the upgrade that
            // resolveUpgrade gave it.
            auto found = upgrades.find(nameOf(upgrade));
            if (found != upgrades.end())
                upgrade = found->second;
        }
    }
}

bool Data::operator==(const Data& other) const
{
    return equalMaps(units, other.units) && equalMaps(upgrades, other.upgrades);
}

} // namespace tz
