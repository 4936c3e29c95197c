// The static upgrade data: every player unit's figures per level, its gold
// prices, and the permanent upgrades that can be learned for it.
#pragma once
#include "progress/model/SerializedObject.h"

#include <string>
#include <vector>

namespace tz {

class Model;
class DataUnit;

// Fields are in the order they are read.
class DataUnitLevel : public SerializedObject {
public:
    float health = 0;
    float velocity = 0;
    float radius = 0;
    float fireDelay = 0;
    float chargingDelay = 0;
    int changeVolume = 0;
    int maxTargets = 0;
    float damage = 0;
    float crit = 0; // percent
    float armor = 0;
    float electroRate = 0;
    float electroTime = 0;
    float electroResist = 1;
    float fireRate = 0;
    float fireTime = 0;
    float fireResist = 1;
    float iceRate = 0;
    float iceTime = 0;
    float iceResist = 1;
    float velocityRate = 1;
    float velocityTime = 0;
    float velocityResist = 1;
    int cooldown = 1;
    int count = 1;

    [[nodiscard]] std::string get_type() const override { return "DataUnitLevel"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const DataUnitLevel& other) const;
};

class VisualUnit : public SerializedObject {
public:
    std::string name;
    std::string description;
    float damage_rate = 0;
    float fire_rate = 0;

    [[nodiscard]] std::string get_type() const override { return "VisualUnit"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const VisualUnit& other) const;

    // Display texts; a bracketed part appears only when its input is not 0.
    [[nodiscard]] std::string format_damage(float value, float bonus) const;
    [[nodiscard]] std::string format_electro_rate(float rate, float delay, float bonus) const;
    [[nodiscard]] std::string format_velocity_rate(float rate, float bonus) const;
    [[nodiscard]] std::string format_rate(float delay, float bonus) const;
    [[nodiscard]] std::string format_radius(float value, float bonus) const;
    [[nodiscard]] std::string format_cost(int value, int reduction) const;
    [[nodiscard]] std::string format_crit(float value, float bonus) const;
};

class VisualUpgrade : public SerializedObject {
public:
    std::string name;
    std::string description;
    std::string icon_active;
    std::string icon_non_active;

    [[nodiscard]] std::string get_type() const override { return "VisualUpgrade"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const VisualUpgrade& other) const;
};

// The named upgrade of the same unit must be learned first.
class DataUpgradeCondition : public SerializedObject {
public:
    std::string upgrade_name;

    [[nodiscard]] std::string get_type() const override { return "DataUpgradeCondition"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const DataUpgradeCondition& other) const;

    [[nodiscard]] bool check(const Model& model, const std::string& unit) const;
};

class DataUpgrade : public SerializedObject {
public:
    std::string name;
    int gems = 0;
    float damage = 0;
    float crit = 0; // percent
    float electroRate = 0;
    float fireRate = 0;
    float iceRate = 0;
    float velocityRate = 0;
    float fireDelay = 0;
    float radius = 0;
    int maxTargets = 0;
    // 1, not 0: an upgrade that leaves them out still lowers the cooldown and raises the count.
    int cooldown = 1;
    int count = 1;
    int cost = 0;
    IntrusivePtr<VisualUpgrade> visual = make_intrusive<VisualUpgrade>();
    std::vector<IntrusivePtr<DataUpgradeCondition>> conditions;

    [[nodiscard]] std::string get_type() const override { return "DataUpgrade"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const DataUpgrade& other) const;

    // Every condition holds for the unit (a unit the model lacks has learned nothing).
    [[nodiscard]] virtual bool is_availabled(const Model& model, const std::string& unit) const;
    [[nodiscard]] bool is_availabled(const Model& model, const DataUnit& unit) const;
};

// Each getter takes the player's model and a level from 1 to the number of
// levels; a level outside that range is logged and the nearest one is used.
class DataUnit : public SerializedObject {
public:
    std::string name;
    std::vector<IntrusivePtr<DataUnitLevel>> levels;
    // In display order; resolved against the data storage while it loads.
    std::vector<IntrusivePtr<DataUpgrade>> upgrades;
    IntrusivePtr<VisualUnit> visual = make_intrusive<VisualUnit>();
    std::vector<int> cost; // gold price of level 1, 2, ...
    float sell_rate = 0;
    bool user_unit = false;

    [[nodiscard]] std::string get_type() const override { return "DataUnit"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const DataUnit& other) const;

    // -1 means there is no such level; a price is never below 0.
    [[nodiscard]] virtual int get_cost(const Model& model, int level) const;
    // -1 when get_cost is -1.
    [[nodiscard]] virtual int get_sell_cost(const Model& model, int level) const;
    [[nodiscard]] virtual float get_radius(const Model& model, int level) const;
    [[nodiscard]] virtual float get_fireDelay(const Model& model, int level) const;
    [[nodiscard]] virtual int get_maxTargets(const Model& model, int level) const;
    [[nodiscard]] virtual float get_damage(const Model& model, int level) const;
    // A fraction, not percent.
    [[nodiscard]] virtual float get_crit(const Model& model, int level) const;
    [[nodiscard]] virtual float get_electroRate(const Model& model, int level) const;
    [[nodiscard]] virtual float get_fireRate(const Model& model, int level) const;
    [[nodiscard]] virtual float get_iceRate(const Model& model, int level) const;
    [[nodiscard]] virtual float get_velocityRate(const Model& model, int level) const;
    [[nodiscard]] virtual int get_cooldown(const Model& model, int level) const;
    [[nodiscard]] virtual int get_count(const Model& model, int level) const;
    [[nodiscard]] virtual float get_health(const Model& model, int level) const;
    [[nodiscard]] virtual float get_velocity(const Model& model, int level) const;
    [[nodiscard]] virtual float get_chargingDelay(const Model& model, int level) const;
    [[nodiscard]] virtual int get_changeVolume(const Model& model, int level) const;
    // Shots a minute over whole volleys and their reloads: what a player compares.
    [[nodiscard]] float get_shotsPerMinute(const Model& model, int level) const;
    [[nodiscard]] virtual float get_armor(const Model& model, int level) const;
    [[nodiscard]] virtual float get_electroTime(const Model& model, int level) const;
    [[nodiscard]] virtual float get_electroResist(const Model& model, int level) const;
    [[nodiscard]] virtual float get_fireTime(const Model& model, int level) const;
    [[nodiscard]] virtual float get_fireResist(const Model& model, int level) const;
    [[nodiscard]] virtual float get_iceTime(const Model& model, int level) const;
    [[nodiscard]] virtual float get_iceResist(const Model& model, int level) const;
    [[nodiscard]] virtual float get_velocityTime(const Model& model, int level) const;
    [[nodiscard]] virtual float get_velocityResist(const Model& model, int level) const;

    // The upgrades of the list that the model has learned, in list order.
    [[nodiscard]] std::vector<const DataUpgrade*> learned(const Model& model) const;
    [[nodiscard]] IntrusivePtr<DataUpgrade> upgrade(const std::string& upgradeName) const;

private:
    [[nodiscard]] const DataUnitLevel& record(int level) const;
};

class Data : public SerializedObject {
public:
    Map<DataUnit> units;
    Map<DataUpgrade> upgrades;

    [[nodiscard]] std::string get_type() const override { return "Data"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const Data& other) const;
};

// The shared decimal text of a number: up to six significant digits, "0" for
// anything not finite.
[[nodiscard]] std::string toStr(float value);
[[nodiscard]] std::string toStr(int value);

} // namespace tz
