#include "battle/BattleEvents.h"

#include "battle/GameBoard.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxObjectFactory.h"
#include "units/Unit.h"

#include <cmath>
#include <numbers>

namespace {

constexpr std::string_view kTickKey = "wavegenerator_tick";

Unit* unitOf(NodeExt* context) { return dynamic_cast<Unit*>(context); }

// The board the unit fights on, or none.
GameBoard* boardOf(const Unit* unit) { return unit ? dynamic_cast<GameBoard*>(unit->getBoard()) : nullptr; }

std::string formatFloat(float value) { return engine::format("%g", static_cast<double>(value)); }


} // namespace

void registerBattleEvents(kxObjectFactory& factory)
{
    factory.book<EventWaveGenerator>("wavegenerator");
    factory.book<EventCreateUnit>("createunit");
    factory.book<EventAreaDamage>("areadamage");
    factory.book<EventPlayerDamage>("playerdamage");
    factory.book<EventKillTarget>("killtarget");
}

void EventWaveGenerator::execute(NodeExt* context)
{
    Unit* unit = unitOf(context);
    if (!unit || m_command != "generate")
        return;
    const float first = m_wave.creeps.empty() ? 0.f : m_wave.creeps.front().delay;
    m_wave.creepTimer = first;
    m_wave.lastDelay = first;
    // The scheduled call holds the unit and the event, never the other way
    // round, so a tick that is never run again leaves no cycle behind.
    engine::Director::shared().getScheduler().schedule(
        [self = engine::IntrusivePtr<EventWaveGenerator>(this), held = engine::IntrusivePtr<Unit>(unit)](float dt) {
            self->tick(held.get(), dt);
        },
        this, 0, false, kTickKey);
    if (m_value == "stop")
        unit->stop();
}

void EventWaveGenerator::tick(Unit* unit, float dt)
{
    if (boardOf(unit) && unit->getCurrentHealth() > 0 && unit->getParent()) {
        WaveGenerator::shared().dispatch(m_wave, dt);
        if (!m_wave.creeps.empty())
            return;
        if (m_value == "stop")
            unit->move();
    }
    engine::Director::shared().getScheduler().unschedule(kTickKey, this);
}

void EventWaveGenerator::setParam(std::string_view name, std::string_view value)
{
    if (name == "command")
        m_command = value;
    else if (name == "value")
        m_value = value;
    else
        EventBase::setParam(name, value);
}

std::string EventWaveGenerator::getParam(std::string_view name) const
{
    if (name == "command")
        return m_command;
    if (name == "value")
        return m_value;
    return EventBase::getParam(name);
}

void EventWaveGenerator::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag == "wave")
        WaveGenerator::shared().loadWave(m_wave, element);
}

void EventCreateUnit::execute(NodeExt* context)
{
    Unit* unit = unitOf(context);
    GameBoard* board = boardOf(unit);
    if (!unit || !board || m_units.empty())
        return;
    const int n = static_cast<int>(m_units.size());
    const int step = 360 / n;
    const float start = (2.f * static_cast<float>(engine::random01()) - 1.f) * static_cast<float>(step);
    // Copied: each new creep may change what the unit holds.
    const Route lane = unit->getMover().getRoute();
    const engine::Vec2 centre = unit->getPosition();
    const unsigned cost = unit->getCost();
    const float rate = unit->getRate();
    for (int i = 0; i < n; ++i) {
        const float angle = (start + 360.f * static_cast<float>(i) / static_cast<float>(n)) * std::numbers::pi_v<float> / 180.f;
        const engine::Vec2 offset{m_radius * std::cos(angle), m_radius * std::sin(angle)};
        board->createCreep(m_units[i], lane, centre + offset, cost, rate);
    }
}

void EventCreateUnit::setParam(std::string_view name, std::string_view value)
{
    if (name == "units") {
        const std::vector<std::string> names = strToList(value);
        m_units.insert(m_units.end(), names.begin(), names.end());
    } else if (name == "radius") {
        m_radius = strToFloat(value);
    } else {
        EventBase::setParam(name, value);
    }
}

std::string EventCreateUnit::getParam(std::string_view name) const
{
    if (name == "units") {
        std::string text;
        for (const std::string& unit : m_units)
            text += (text.empty() ? "" : ",") + unit;
        return text;
    }
    if (name == "radius")
        return formatFloat(m_radius);
    return EventBase::getParam(name);
}

void EventAreaDamage::execute(NodeExt* context)
{
    Unit* unit = unitOf(context);
    GameBoard* board = boardOf(unit);
    if (!unit || !board)
        return;
    const float radius = unit->getRadius();
    const float sector = unit->getDamageBySectorAngle();
    const UnitType type = unit->getType();
    unit->setRadius(m_radius);
    unit->setDamageBySectorAngle(m_sector);
    unit->setType(strToUnitType(m_unitType));
    board->applyDamageBySector(unit);
    unit->setRadius(radius);
    unit->setDamageBySectorAngle(sector);
    unit->setType(type);
}

void EventAreaDamage::setParam(std::string_view name, std::string_view value)
{
    if (name == "radius")
        m_radius = strToFloat(value);
    else if (name == "sector")
        m_sector = strToFloat(value);
    else if (name == "asunittype")
        m_unitType = value;
    else
        EventBase::setParam(name, value);
}

std::string EventAreaDamage::getParam(std::string_view name) const
{
    if (name == "radius")
        return formatFloat(m_radius);
    if (name == "sector")
        return formatFloat(m_sector);
    if (name == "asunittype")
        return m_unitType;
    return EventBase::getParam(name);
}

void EventPlayerDamage::execute(NodeExt* context)
{
    GameBoard* board = boardOf(unitOf(context));
    if (board)
        board->onPlayerDamaged(m_damage);
}

void EventPlayerDamage::setParam(std::string_view name, std::string_view value)
{
    if (name == "damage")
        m_damage = strToInt(value);
    else
        EventBase::setParam(name, value);
}

std::string EventPlayerDamage::getParam(std::string_view name) const
{
    if (name == "damage")
        return std::to_string(m_damage);
    return EventBase::getParam(name);
}

void EventKillTarget::execute(NodeExt* context)
{
    Unit* unit = unitOf(context);
    GameBoard* board = boardOf(unit);
    if (!unit || !board)
        return;
    engine::IntrusivePtr<Unit> victim;
    if (!m_target.empty())
        victim = board->getUnitByName(m_target);
    else if (!unit->getTargets().empty())
        victim = unit->getTargets().front();
    if (victim)
        victim->setCurrentHealth(0);
}

void EventKillTarget::setParam(std::string_view name, std::string_view value)
{
    if (name == "target")
        m_target = value;
    else
        EventBase::setParam(name, value);
}

std::string EventKillTarget::getParam(std::string_view name) const
{
    if (name == "target")
        return m_target;
    return EventBase::getParam(name);
}
