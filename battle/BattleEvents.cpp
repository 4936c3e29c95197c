/*
 * Lets units act on the battle through events: each finds the unit in the node it is run on and
 * that unit's board, and does nothing if what it needs is missing. The params() tables link
 * attribute names to fields, and registerBattleEvents() links type names to classes. Four of the
 * events finish inside execute(). The wave generator goes on afterwards through a scheduled
 * tick(), until its wave is empty or its unit is out of the battle.
 */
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

// Together with the event's address this identifies the scheduled call, so schedule() and
// unschedule() must use the same pair.
constexpr std::string_view kTickKey = "wavegenerator_tick";

// Null for a null context as well as for a node that is not a unit; boardOf() accepts that null.
Unit* unitOf(NodeExt* context) { return dynamic_cast<Unit*>(context); }

// The board the unit fights on, or none.
GameBoard* boardOf(const Unit* unit) { return unit ? dynamic_cast<GameBoard*>(unit->getBoard()) : nullptr; }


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
    // An empty wave has no front(), so the timers start from 0 in that case.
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
    // Holds the unit while its creeps come out; tick() sets it moving again once the wave is
    // empty.
    if (m_value == "stop")
        unit->stop();
}

void EventWaveGenerator::tick(Unit* unit, float dt)
{
    // A unit that has died, left its board or lost its parent ends the wave early, and is not told
    // to move.
    if (boardOf(unit) && unit->getCurrentHealth() > 0 && unit->getParent()) {
        WaveGenerator::shared().dispatch(m_wave, dt);
        if (!m_wave.creeps.empty())
            return;
        if (m_value == "stop")
            unit->move();
    }
    // Kept as the last step, since dropping the scheduled call can release the references it holds
    // to this event and the unit.
    engine::Director::shared().getScheduler().unschedule(kTickKey, this);
}

std::span<const EventParam<EventWaveGenerator>> EventWaveGenerator::params()
{
    // Static, because the returned span only points at the table and must stay valid after the
    // call.
    static const EventParam<EventWaveGenerator> params[] = {
        eventParam<EventWaveGenerator, &EventWaveGenerator::m_command>("command"),
        eventParam<EventWaveGenerator, &EventWaveGenerator::m_value>("value"),
    };
    return params;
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
    // Whole degrees, used only to limit the random turn: 4 units give 90, so start lies between
    // -90 and 90.
    const int step = 360 / n;
    const float start = (2.f * static_cast<float>(engine::random01()) - 1.f) * static_cast<float>(step);
    // Copied: each new creep may change what the unit holds.
    const Route lane = unit->getMover().getRoute();
    // Read once before the loop, so all the creeps share the parent's position, cost and rate.
    const engine::Vec2 centre = unit->getPosition();
    const unsigned cost = unit->getCost();
    const float rate = unit->getRate();
    for (int i = 0; i < n; ++i) {
        // Spreads the creeps evenly over the circle. With 4 units and a random value of 0.75,
        // start is 45 and the angles are 45, 135, 225 and 315 degrees, turned into radians here.
        const float angle = (start + 360.f * static_cast<float>(i) / static_cast<float>(n)) * std::numbers::pi_v<float> / 180.f;
        const engine::Vec2 offset{m_radius * std::cos(angle), m_radius * std::sin(angle)};
        board->createCreep(m_units[i], lane, centre + offset, cost, rate);
    }
}

std::span<const EventParam<EventCreateUnit>> EventCreateUnit::params()
{
    static const EventParam<EventCreateUnit> params[] = {
        // Each "units" adds to the names before it.
        {"units",
         [](EventCreateUnit& e, std::string_view value) {
             const std::vector<std::string> names = strToList(value);
             e.m_units.insert(e.m_units.end(), names.begin(), names.end());
         },
         [](const EventCreateUnit& e) {
             // Joins the names with commas, so the text can be read back by the setter.
             std::string text;
             for (const std::string& unit : e.m_units)
                 text += (text.empty() ? "" : ",") + unit;
             return text;
         }},
        eventParam<EventCreateUnit, &EventCreateUnit::m_radius>("radius"),
    };
    return params;
}

void EventAreaDamage::execute(NodeExt* context)
{
    Unit* unit = unitOf(context);
    GameBoard* board = boardOf(unit);
    if (!unit || !board)
        return;
    // The board's damage call is given only the unit, so the event lends it its own radius, sector
    // and type for that one call.
    const float radius = unit->getRadius();
    const float sector = unit->getDamageBySectorAngle();
    const UnitType type = unit->getType();
    unit->setRadius(m_radius);
    unit->setDamageBySectorAngle(m_sector);
    unit->setType(strToUnitType(m_unitType));
    board->applyDamageBySector(unit);
    // The unit's own values must come back on every path, so no return may be put between the
    // change and this point.
    unit->setRadius(radius);
    unit->setDamageBySectorAngle(sector);
    unit->setType(type);
}

std::span<const EventParam<EventAreaDamage>> EventAreaDamage::params()
{
    static const EventParam<EventAreaDamage> params[] = {
        eventParam<EventAreaDamage, &EventAreaDamage::m_radius>("radius"),
        eventParam<EventAreaDamage, &EventAreaDamage::m_sector>("sector"),
        eventParam<EventAreaDamage, &EventAreaDamage::m_unitType>("asunittype"),
    };
    return params;
}

void EventPlayerDamage::execute(NodeExt* context)
{
    GameBoard* board = boardOf(unitOf(context));
    if (board)
        board->onPlayerDamaged(m_damage);
}

std::span<const EventParam<EventPlayerDamage>> EventPlayerDamage::params()
{
    static const EventParam<EventPlayerDamage> params[] = {
        eventParam<EventPlayerDamage, &EventPlayerDamage::m_damage>("damage"),
    };
    return params;
}

void EventKillTarget::execute(NodeExt* context)
{
    Unit* unit = unitOf(context);
    GameBoard* board = boardOf(unit);
    if (!unit || !board)
        return;
    // The counted pointer keeps the victim alive while its health is set to 0, even if that takes
    // it off the board.
    engine::IntrusivePtr<Unit> victim;
    // A given name decides alone: if no unit has it, nobody is killed and the unit's first target
    // is not used instead.
    if (!m_target.empty())
        victim = board->getUnitByName(m_target);
    else if (!unit->getTargets().empty())
        victim = unit->getTargets().front();
    if (victim)
        victim->setCurrentHealth(0);
}

std::span<const EventParam<EventKillTarget>> EventKillTarget::params()
{
    // Its own "target", a unit name, in place of the common node path.
    static const EventParam<EventKillTarget> params[] = {
        eventParam<EventKillTarget, &EventKillTarget::m_target>("target"),
    };
    return params;
}
