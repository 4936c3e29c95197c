// The events unit files attach to their event lists to act on the battle:
// a unit releasing its own wave, splitting into creeps, dealing area damage,
// costing the player lives, and killing a unit by name. Each acts on the
// unit that runs it and does nothing on any other node or without a board.
#pragma once
#include "battle/WaveGenerator.h"
#include "engine/base/IntrusivePtr.h"
#include "framework/Events.h"

#include <string>
#include <vector>

class Unit;
class kxObjectFactory;

// Books the five event type names with the factory.
void registerBattleEvents(kxObjectFactory& factory);

class EventWaveGenerator : public EventBase {
public:
    void execute(NodeExt* context) override;
    void setParam(std::string_view name, std::string_view value) override;
    [[nodiscard]] std::string getParam(std::string_view name) const override;
    void loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;

    [[nodiscard]] const WaveInfo& getWave() const { return m_wave; }

private:
    void tick(Unit* unit, float dt);

    std::string m_command;
    std::string m_value;
    WaveInfo m_wave;
};

class EventCreateUnit : public EventBase {
public:
    void execute(NodeExt* context) override;
    void setParam(std::string_view name, std::string_view value) override;
    [[nodiscard]] std::string getParam(std::string_view name) const override;

private:
    std::vector<std::string> m_units;
    float m_radius = 0;
};

class EventAreaDamage : public EventBase {
public:
    void execute(NodeExt* context) override;
    void setParam(std::string_view name, std::string_view value) override;
    [[nodiscard]] std::string getParam(std::string_view name) const override;

private:
    float m_radius = 0;
    float m_sector = 360;
    std::string m_unitType = "tower";
};

class EventPlayerDamage : public EventBase {
public:
    void execute(NodeExt* context) override;
    void setParam(std::string_view name, std::string_view value) override;
    [[nodiscard]] std::string getParam(std::string_view name) const override;

private:
    int m_damage = 1;
};

// Its "target" is a unit name, not the common node path.
class EventKillTarget : public EventBase {
public:
    void execute(NodeExt* context) override;
    void setParam(std::string_view name, std::string_view value) override;
    [[nodiscard]] std::string getParam(std::string_view name) const override;

private:
    std::string m_target;
};
