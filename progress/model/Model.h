// What the player has learned: per unit, which of its upgrades are bought.
#pragma once
#include "progress/model/SerializedObject.h"

#include <string>

namespace tz {

class DataUnit;

class ModelUnitUpgrade : public SerializedObject {
public:
    bool is_learn = false;

    [[nodiscard]] std::string get_type() const override { return "ModelUnitUpgrade"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const ModelUnitUpgrade& other) const;
};

class ModelUnit : public SerializedObject {
public:
    // The unit's name is kept even when the data no longer has that unit, so
    // a later content update that brings it back finds what was learned.
    std::string dataName;
    IntrusivePtr<DataUnit> data; // none when the data lacks the unit
    Map<ModelUnitUpgrade> upgrades;

    [[nodiscard]] std::string get_type() const override { return "ModelUnit"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const ModelUnit& other) const;

    [[nodiscard]] bool is_learned(const std::string& upgrade) const;
};

class Model : public SerializedObject {
public:
    Map<ModelUnit> units;

    [[nodiscard]] std::string get_type() const override { return "Model"; }
    void serialize(pugi::xml_node node) const override;
    void deserialize(const pugi::xml_node& node) override;
    bool operator==(const Model& other) const;

    [[nodiscard]] IntrusivePtr<ModelUnit> unit(const std::string& name) const;
    // A unit or upgrade the model lacks has not been learned.
    [[nodiscard]] bool is_learned(const std::string& unit, const std::string& upgrade) const;
    // Marks the upgrade learned, adding the entries it needs.
    void learn(const std::string& unit, const std::string& upgrade);
    // Adds an entry with nothing learned for every unit of the data the model
    // lacks, and for every upgrade of a unit's list; whether anything was added.
    bool complete(const Map<DataUnit>& data);
};

} // namespace tz
