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

class EventWaveGenerator : public EventWithParams<EventWaveGenerator> {
public:
    [[nodiscard]] static std::span<const EventParam<EventWaveGenerator>> params();
    void execute(NodeExt* context) override;
    void loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;

    [[nodiscard]] const WaveInfo& getWave() const { return m_wave; }

private:
    void tick(Unit* unit, float dt);

    std::string m_command;
    std::string m_value;
    WaveInfo m_wave;
};

class EventCreateUnit : public EventWithParams<EventCreateUnit> {
public:
    [[nodiscard]] static std::span<const EventParam<EventCreateUnit>> params();
    void execute(NodeExt* context) override;

private:
    std::vector<std::string> m_units;
    float m_radius = 0;
};

class EventAreaDamage : public EventWithParams<EventAreaDamage> {
public:
    [[nodiscard]] static std::span<const EventParam<EventAreaDamage>> params();
    void execute(NodeExt* context) override;

private:
    float m_radius = 0;
    float m_sector = 360;
    std::string m_unitType = "tower";
};

class EventPlayerDamage : public EventWithParams<EventPlayerDamage> {
public:
    [[nodiscard]] static std::span<const EventParam<EventPlayerDamage>> params();
    void execute(NodeExt* context) override;

private:
    int m_damage = 1;
};

// Its "target" is a unit name, not the common node path.
class EventKillTarget : public EventWithParams<EventKillTarget> {
public:
    [[nodiscard]] static std::span<const EventParam<EventKillTarget>> params();
    void execute(NodeExt* context) override;

private:
    std::string m_target;
};
