// A unit's damage record. As the attacker it holds what one hit does (direct
// damage with a critical chance, fire/ice/electro over time, a slow); as the
// victim it holds the defences and the slow and damage over time others put
// on it. A hit runs on the victim's record with the attacker's as input:
// applyEffects, then computeDamage. Each frame: update, then
// computeMoveVelocityRate, then computeExtendedDamage.
//
// The Unit overloads need only `const kxEffect& Unit::getEffect() const`, so
// this header does not depend on the unit.
#pragma once
#include <string_view>

namespace pugi {
class xml_node;
}
class Unit;

class kxEffect {
public:
    explicit kxEffect(Unit* owner);
    kxEffect(const kxEffect&) = delete;

    // The "effects" entity; source names the file in log lines.
    void load(const pugi::xml_node& node, std::string_view source = {});
    void update(float dt);

    void applyEffects(const kxEffect& attacker);
    [[nodiscard]] float computeDamage(const kxEffect& attacker) const;
    template <class U>
    void applyEffects(const U* attacker)
    {
        if (attacker)
            applyEffects(attacker->getEffect());
    }
    template <class U>
    [[nodiscard]] float computeDamage(const U* attacker) const
    {
        return attacker ? computeDamage(attacker->getEffect()) : 0.f;
    }

    [[nodiscard]] float computeMoveVelocityRate();
    [[nodiscard]] float computeExtendedDamage(float dt);

    // Ends the slow and the damage over time; the amounts and own figures stay.
    void clear();
    void copyFrom(const kxEffect& other);

    // A resistance of 0 or below (or not a number) would divide by nothing:
    // it becomes 1, with one log line per source. Call after the figures
    // change from outside (the data store).
    void checkResists(std::string_view source);

    [[nodiscard]] Unit* getUnit() const { return unit; }

    // Victim side: running effects.
    float velocityMoveRate = 1.f;
    float velocityMoveTimeLeft = 0;
    float armorLowRate = 0;
    float armorLowTimeLeft = 0;
    float extendedDamageRate = 0;
    float extendedDamageTimeLeft = 0;
    // What the views tint and mark the unit with while damage over time runs.
    float fireAmount = 0;
    float iceAmount = 0;
    float electroAmount = 0;

    // Attacker side: one hit; armor and the resistances are defences.
    float damage = 0;
    float armor = 0;
    bool isCanStoppedMove = false;
    float crit = 0;
    float critvalue = 0;
    float fireRate = 0;
    float iceRate = 0;
    float electroRate = 0;
    float velocityRate = 1.f;
    float fireTime = 0;
    float iceTime = 0;
    float electroTime = 0;
    float velocityTime = 1.f;
    float fireResist = 1.f;
    float electroResist = 1.f;
    float iceResist = 1.f;
    float moveResist = 1.f;

private:
    kxEffect& operator=(const kxEffect&) = default;

    Unit* unit = nullptr;
    // How long the damage over time ran during the last update, so a run
    // deals rate x time however the frames fall.
    float m_extendedDamageRan = 0;
};
