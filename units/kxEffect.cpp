/*
 * Works out what a hit does to its victim and how the effects it leaves run down. Attacker rates
 * are divided by the victim's resistances and merged into the victim's timers, which update then
 * shortens frame by frame. The two compute methods called after update read those timers and also
 * reset the rate of an effect that has run out, so they are part of the frame cycle and not mere
 * getters.
 */
#include "units/kxEffect.h"

#include "engine/base/Log.h"
#include "units/UnitHelpers.h"

#include <pugixml.hpp>

#include <algorithm>
#include <set>
#include <string>

namespace {
// The comparison is false for NaN too, so NaN becomes 0 like a negative.
float pos(float x) { return x > 0 ? x : 0.f; }

// Data are checked when loaded; this keeps a hit finite whatever slipped through.
float divisor(float resist) { return resist > 0 ? resist : 1.f; }

// Each call rolls anew: in one hit the direct damage and the damage over time can differ in being
// critical.
float critFactor(const kxEffect& attacker) { return isRandomBool(attacker.crit) ? attacker.critvalue : 1.f; }

bool firstReportFor(std::string_view source)
{
    // Lives as long as the process, so reloading the same source does not log again.
    static std::set<std::string, std::less<>> reported;
    if (reported.count(source))
        return false;
    reported.emplace(source);
    return true;
}
} // namespace

kxEffect::kxEffect(Unit* owner) : unit(owner) {}

void kxEffect::load(const pugi::xml_node& node, std::string_view source)
{
    // pugixml gives a null node when the entity is missing, and its attributes then yield the
    // defaults below: 0 for amounts and times, 1 for factors and resistances.
    const pugi::xml_node positive = node.child("positive");
    damage = positive.attribute("damage").as_float(0);
    crit = positive.attribute("crit").as_float(0);
    critvalue = positive.attribute("critvalue").as_float(1);
    fireRate = positive.attribute("fireRate").as_float(0);
    iceRate = positive.attribute("iceRate").as_float(0);
    electroRate = positive.attribute("electroRate").as_float(0);
    velocityRate = positive.attribute("velocityRate").as_float(1);
    fireTime = positive.attribute("fireTime").as_float(0);
    iceTime = positive.attribute("iceTime").as_float(0);
    electroTime = positive.attribute("electroTime").as_float(0);
    velocityTime = positive.attribute("velocityTime").as_float(0);
    isCanStoppedMove = positive.attribute("isCanStoppedMove").as_bool(false);
    armor = positive.attribute("armor").as_float(0);
    fireResist = positive.attribute("fireResist").as_float(1);
    electroResist = positive.attribute("electroResist").as_float(1);
    iceResist = positive.attribute("iceResist").as_float(1);
    moveResist = positive.attribute("moveResist").as_float(1);

    const pugi::xml_node negative = node.child("negative");
    velocityMoveRate = negative.attribute("velocityMoveRate").as_float(1);
    velocityMoveTimeLeft = negative.attribute("velocityMoveTimeLeft").as_float(0);
    armorLowRate = negative.attribute("armorLowRate").as_float(0);
    armorLowTimeLeft = negative.attribute("armorLowTimeLeft").as_float(0);
    extendedDamageTimeLeft = negative.attribute("extendedDamageTimeLeft").as_float(0);
    extendedDamageRate = negative.attribute("extendedDamageRate").as_float(0);

    checkResists(source);
}

void kxEffect::checkResists(std::string_view source)
{
    std::string bad;
    for (auto [name, value] : {std::pair{"fireResist", &fireResist}, std::pair{"electroResist", &electroResist},
                               std::pair{"iceResist", &iceResist}}) {
        // Written this way round so that NaN is caught as well. moveResist is not in the list
        // because it multiplies and never divides.
        if (*value > 0)
            continue;
        bad += bad.empty() ? "" : ", ";
        bad += engine::format("%s %g", name, *value);
        *value = 1.f;
    }
    if (!bad.empty() && firstReportFor(source))
        engine::log("kxEffect: [%.*s]: %s is not above 0; taken as 1 (no resistance)",
                    static_cast<int>(source.size()), source.data(), bad.c_str());
}

void kxEffect::update(float dt)
{
    dt = pos(dt);
    // Must come before the timer is cut: with 0.05 left and a dt of 0.1, only 0.05 is recorded as
    // run.
    m_extendedDamageRan = std::min(dt, pos(extendedDamageTimeLeft));
    extendedDamageTimeLeft = pos(extendedDamageTimeLeft - dt);
    velocityMoveTimeLeft = pos(velocityMoveTimeLeft - dt);
    armorLowTimeLeft = pos(armorLowTimeLeft - dt);
    // This is also where the amounts go after clear(), which leaves them but zeroes the timer.
    if (extendedDamageTimeLeft == 0) {
        fireAmount = 0;
        iceAmount = 0;
        electroAmount = 0;
    }
}

void kxEffect::applyEffects(const kxEffect& a)
{
    const float ice = divisor(iceResist), fire = divisor(fireResist), electro = divisor(electroResist);
    // Amounts add up over hits, unlike the rate and time below. A fireRate of 10 for 3 seconds
    // against a fireResist of 2 adds 15.
    iceAmount += pos(a.iceRate * a.iceTime / ice);
    fireAmount += pos(a.fireRate * a.fireTime / fire);
    electroAmount += pos(a.electroRate * a.electroTime / electro);

    const float k = critFactor(a);
    // The elements merge into one rate and one time. Fire 10 against resistance 2 with a critical
    // factor of 1.5 gives 7.5; fire for 2 seconds and ice for 3 run for 5.
    const float rate = k * pos(a.iceRate / ice) + k * pos(a.fireRate / fire) + k * pos(a.electroRate / electro);
    const float time = pos(a.fireTime) + pos(a.iceTime) + pos(a.electroTime);
    // The strongest rate and the longest time are taken separately: a weaker
    // hit never shortens or weakens what runs.
    extendedDamageTimeLeft = std::max(extendedDamageTimeLeft, time);
    extendedDamageRate = std::max(extendedDamageRate, rate);

    velocityMoveTimeLeft = std::max(velocityMoveTimeLeft, a.velocityTime);
    // A smaller rate is a stronger slow, hence min. A moveResist above 1 weakens it: 0.5 * 1.5
    // leaves 0.75 of the speed.
    velocityMoveRate = pos(std::min(velocityMoveRate, a.velocityRate * moveResist));
}

float kxEffect::computeDamage(const kxEffect& a) const
{
    const float k = critFactor(a);
    // Armor is a percentage: 40 damage against armor 25 with a critical factor of 2 gives 60.
    return (1.f - armor / 100.f) * a.damage * k;
}

float kxEffect::computeMoveVelocityRate()
{
    // Without this reset the min in applyEffects would keep an expired slow and revive it on the
    // next hit.
    if (velocityMoveTimeLeft <= 0) {
        velocityMoveRate = 1.f;
        return 1.f;
    }
    return pos(velocityMoveRate);
}

float kxEffect::computeExtendedDamage(float dt)
{
    // Uses the time the last update recorded, so call it once per update; a second call while the
    // effect runs would return the same slice again.
    const float ran = std::min(pos(dt), m_extendedDamageRan);
    const float result = pos(ran * extendedDamageRate);
    // The rate is dropped only after the final slice has been counted above.
    if (extendedDamageTimeLeft <= 0) {
        extendedDamageRate = 0;
        m_extendedDamageRan = 0;
    }
    return result;
}

void kxEffect::clear()
{
    velocityMoveRate = 1.f;
    velocityMoveTimeLeft = 0;
    armorLowRate = 0;
    armorLowTimeLeft = 0;
    extendedDamageRate = 0;
    extendedDamageTimeLeft = 0;
    m_extendedDamageRan = 0;
}

void kxEffect::copyFrom(const kxEffect& other)
{
    // The default assignment copies the owner pointer too, so this record's own is put back
    // afterwards.
    Unit* owner = unit;
    *this = other;
    unit = owner;
}
