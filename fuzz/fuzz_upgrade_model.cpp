// Arbitrary bytes as the player's "model.xml" and as a unit or upgrade data
// file: reading, every figure a unit asks for and the display texts must never
// crash or overflow, prices stay "no such level" (-1) or not negative, and
// what was read writes back to the same text.
#include "engine/base/Log.h"
#include "progress/model/Data.h"
#include "progress/model/Model.h"
#include "progress/model/ModelStorage.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Writes the object below an element named after its type. Raw format without a declaration leaves
// no layout differences, so two texts can be compared directly.
template <class T>
std::string text(const T& object)
{
    pugi::xml_document doc;
    object.serialize(doc.append_child(object.get_type().c_str()));
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// Compares the first written text with the second, not with the input: deserialize may drop or
// normalise what it reads, but what it kept has to survive another pass unchanged.
template <class T>
void roundTrip(const T& object)
{
    const std::string first = text(object);
    pugi::xml_document doc;
    if (!doc.load_string(first.c_str()))
        std::abort();
    auto again = make_intrusive<T>();
    again->deserialize(doc.first_child());
    if (text(*again) != first)
        std::abort();
}

void askEverything(const tz::DataUnit& unit, const tz::Model& model)
{
    // Asks for levels below the first and past the last as well. A unit with 3 levels is asked for
    // -1 to 4; the cap of 8 stops at 9, so a file with thousands of levels stays quick.
    const int levels = static_cast<int>(std::min<size_t>(unit.levels.size(), 8));
    for (int level = -1; level <= levels + 1; ++level) {
        if (unit.get_cost(model, level) < -1 || unit.get_sell_cost(model, level) < -1)
            std::abort();
        float sum = unit.get_radius(model, level) + unit.get_fireDelay(model, level) + unit.get_damage(model, level) +
                    unit.get_crit(model, level) + unit.get_electroRate(model, level) +
                    unit.get_fireRate(model, level) + unit.get_iceRate(model, level) +
                    unit.get_velocityRate(model, level) + unit.get_health(model, level) +
                    unit.get_velocity(model, level) + unit.get_chargingDelay(model, level) +
                    unit.get_armor(model, level) + unit.get_electroTime(model, level) +
                    unit.get_electroResist(model, level) + unit.get_fireTime(model, level) +
                    unit.get_fireResist(model, level) + unit.get_iceTime(model, level) +
                    unit.get_iceResist(model, level) + unit.get_velocityTime(model, level) +
                    unit.get_velocityResist(model, level);
        // Adding up in long long keeps four large figures from overflowing int, which would be
        // reported as a failure of this harness.
        long long ints = static_cast<long long>(unit.get_maxTargets(model, level)) + unit.get_cooldown(model, level) +
                         unit.get_count(model, level) + unit.get_changeVolume(model, level);
        const tz::VisualUnit& visual = *unit.visual;
        // The remainder lies between -999 and 999, so the cast to int loses nothing.
        std::string shown = visual.format_damage(sum, sum) + visual.format_electro_rate(sum, sum, sum) +
                            visual.format_velocity_rate(sum, sum) + visual.format_rate(sum, sum) +
                            visual.format_radius(sum, sum) + visual.format_cost(unit.get_cost(model, level), static_cast<int>(ints % 1000)) +
                            visual.format_crit(sum, sum);
        if (shown.empty())
            std::abort();
    }
    for (const auto& upgrade : unit.upgrades)
        (void)upgrade->is_availabled(model, unit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        engine::setLogEcho(false);
        return true;
    }();
    (void)quiet;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // As "model.xml".
    tz::Model model;
    std::string fault;
    // Either outcome is checked: a model that decodes must survive its own text form, and a
    // refusal must give a reason in fault.
    if (decodeModel(bytes, model, fault)) {
        roundTrip(model);
        pugi::xml_document doc;
        model.serialize(doc.append_child("Model"));
        tz::Model again;
        // Compares the models themselves, where roundTrip compares just their texts.
        again.deserialize(doc.first_child());
        if (again != model)
            std::abort();
    } else if (fault.empty()) {
        std::abort();
    }

    // As a unit and as an upgrade file: its first element.
    pugi::xml_document doc;
    // Input that is no XML document ends here, after the model half has already been tested.
    if (!doc.load_buffer(data, size))
        return 0;
    pugi::xml_node root = doc.first_child();
    auto unit = make_intrusive<tz::DataUnit>();
    unit->deserialize(root);
    auto upgrade = make_intrusive<tz::DataUpgrade>();
    upgrade->deserialize(root);
    roundTrip(*unit);
    roundTrip(*upgrade);
    // Attached after both round trips, so the unit was compared as it was read. From here on its
    // figures can depend on this upgrade.
    if (!upgrade->name.empty())
        unit->upgrades.push_back(upgrade);

    // The first pass uses the model as decoded; the second, below, uses one that has learned every
    // upgrade of this unit, so both sides of each upgrade condition can be reached.
    askEverything(*unit, model);
    // A copy of its own: model units are shared between copies of a map.
    tz::Model all;
    {
        pugi::xml_document copy;
        model.serialize(copy.append_child("Model"));
        all.deserialize(copy.first_child());
    }
    for (const auto& known : unit->upgrades)
        all.learn(unit->name, known->name);
    askEverything(*unit, all);
    return 0;
}
