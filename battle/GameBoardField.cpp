// The running half of the board: the frame update, units entering and
// leaving the field, targeting, area damage and creeps on routes.
#include "battle/GameBoard.h"

#include "battle/score/Achievements.h"
#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "units/Bullet.h"
#include "units/Mover.h"
#include "units/Unit.h"
#include "units/UnitHelpers.h"
#include "units/kxUnitInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

bool contains(const std::vector<GameBoard::UnitPtr>& units, const Unit* unit)
{
    return std::any_of(units.begin(), units.end(), [unit](const GameBoard::UnitPtr& u) { return u.get() == unit; });
}

// A unit leaving a list of the board lives on to the frame's end, whoever is still busy with it.
bool eraseFrom(std::vector<GameBoard::UnitPtr>& units, const Unit* unit) { return engine::eraseAtFrameEnd(units, unit); }

} // namespace

// Runs one frame in a fixed order: waves, targets, new units, each unit's own update, and then the
// sorting of who was killed, healed back or arrived. The end checks come last so that they see the
// field after all of that. Before the first wave starts, only the generator runs.
void GameBoard::update(float dt)
{
    WaveGenerator::shared().update(dt);
    if (!m_gameStarted) {
        // A level whose waves are all done before any started (it has none) still ends.
        if (m_allWavesFinished)
            checkGameFinished();
        return;
    }
    if (!m_gameFinished)
        refreshTargetsForTowers();
    createPreloadedUnits(dt);
    createPendingItems(dt);

    // Units can enter or leave the field during their own updates, so the loop walks a copy. The
    // copy also keeps each unit alive until the frame is done.
    std::vector<UnitPtr> snapshot = m_units;
    snapshot.insert(snapshot.end(), m_dying.begin(), m_dying.end());
    std::vector<UnitPtr> killed;
    std::vector<UnitPtr> arrived;
    for (const UnitPtr& unit : snapshot) {
        unit->update(dt);
        // A unit at 0 health that is not yet dying was killed just now. One already in m_dying
        // takes the first branch, so it is not killed twice.
        if (unit->getCurrentHealth() > 0 || isDying(unit.get())) {
            if (unit->getMoveFinished() && unit->getType() == UnitType::creep)
                arrived.push_back(unit);
        } else {
            killed.push_back(unit);
        }
    }
    for (const UnitPtr& unit : killed) {
        // A bullet's impact ends its own life; it is no kill and keeps its death state.
        if (dynamic_cast<Bullet*>(unit.get()))
            continue;
        // False when the unit already left the field during the updates, for instance through
        // death; the bounty is then not paid.
        if (eraseUnit(unit.get()))
            preDeath(unit.get());
    }
    // A dying unit whose health is above 0 again goes back to m_units. Its death animation may
    // still be running, so it is noted in m_deathCanceled and death will let it stay. m_present
    // needs no change, since it covers both lists.
    const std::vector<UnitPtr> dying = m_dying;
    for (const UnitPtr& unit : dying) {
        if (unit->getCurrentHealth() > 0) {
            m_view.onDeathCanceled(unit.get());
            m_units.push_back(unit);
            eraseFrom(m_dying, unit.get());
            m_deathCanceled.insert(unit.get());
        }
    }
    // A creep that arrived but is still dying is not in m_units, so eraseUnit refuses it and it
    // costs no life.
    for (const UnitPtr& unit : arrived) {
        if (eraseUnit(unit.get()))
            remove(unit.get());
    }
    checkWaveFinished();
    checkGameFinished();
}

// Gives the unit its board and draw order, shows it and runs its oncreate event. A base unit is
// held in m_baseUnit alone, so it is neither updated nor targeted with the others, and isOnBoard
// does not know it. An empty pointer is ignored.
void GameBoard::addUnit(const UnitPtr& unit)
{
    if (!unit)
        return;
    unit->setBoard(this);
    if (unit->getType() == UnitType::base) {
        // Set before the lives are added, so the base unit itself gets the on_leveldamage events
        // that follow.
        m_baseUnit = unit;
        // The smallest int has no negation.
        onPlayerDamaged(-std::max(strToInt(unit->getParamCollection().get("levelhealth")), -INT_MAX));
    } else {
        m_units.push_back(unit);
        m_present.insert(unit.get());
    }
    if (strToBool(unit->getParamCollection().get("routeunit")))
        m_routeUnit = unit;
    // The smaller the y, the higher the order: with no additional z, a unit at y 100 gets -100 and
    // is drawn over one at y 300, which gets -300.
    const int z = static_cast<int>(static_cast<float>(unit->getAdditionalZ()) - unit->getPosition().y);
    unit->setLocalZOrder(z);
    m_view.addObject(unit.get(), z);
    unit->runEvent("oncreate");
}

// Takes a unit out of m_units and tells whether it was there. Callers use the answer to act on a
// departure once. The unit is not detached from the board or the view; remove, preDeath or death
// follows for that.
bool GameBoard::eraseUnit(Unit* unit)
{
    if (!eraseFrom(m_units, unit))
        return false;
    m_deathCanceled.erase(unit);
    if (!isDying(unit))
        m_present.erase(unit);
    // The unit is already out of m_units here, so refreshRouteUnit cannot choose it again.
    if (m_routeUnit.get() == unit)
        refreshRouteUnit();
    return true;
}

// Takes a unit off without a bounty or a death, as for a creep at the end of its route, and
// charges its life cost to the player. It does not touch m_units, so eraseUnit has to come first.
void GameBoard::remove(Unit* unit)
{
    unit->stopLoopedSounds();
    if (unit->getLifeCost() > 0)
        onPlayerDamaged(unit->getLifeCost());
    m_view.removeObject(unit);
    const std::vector<UnitPtr> others = m_units;
    for (const UnitPtr& other : others) {
        // A unit that was aiming at the one removed drops all its targets, not just this one;
        // refreshTargetsForTowers chooses again next frame.
        if (contains(other->getTargets(), unit))
            other->capture_targets({});
    }
    release(unit);
}

// Starts a death: pays the bounty, makes the others forget the unit and moves it to the dying set.
// The unit must already be out of m_units. It stays on the board until its machine reports the end
// through death.
void GameBoard::preDeath(Unit* unit)
{
    const unsigned bounty = unit->getCost();
    ScoreCounter::shared().addMoney(kScoreSilver, static_cast<int>(bounty), false);
    Achievements::shared().process("collect_gold", static_cast<int>(bounty));
    // A bonus item ends its own life as it goes off, a soldier may fall: neither is an enemy killed.
    if (unit->getType() == UnitType::creep)
        Achievements::shared().process("kill_enemies", 1);
    m_view.onDeathUnit(unit);
    m_finishParams.scoresEarnedByKills += static_cast<int>(bounty);
    for (const UnitPtr& other : m_units)
        other->remove_target(unit);
    if (m_routeUnit.get() == unit)
        refreshRouteUnit();
    unit->capture_targets({});
    // The mark of an earlier healing must go, or it would outlive that healing and belong to the
    // wrong death.
    m_deathCanceled.erase(unit);
    // In the dying set before its machine runs, so a death that ends at once is handed back.
    if (!isDying(unit))
        m_dying.emplace_back(unit);
    // eraseUnit took it out a moment ago. A dying unit still counts as on the board for isOnBoard.
    m_present.insert(unit);
    // A unit whose own machine took it into its death (a bonus item going off) is left to play it
    // out: a stop now would end the death at once, and its burst with it.
    if (unit->currentStateId() == MachineUnit::state_death)
        return;
    unit->stop();
    unit->die();
}

// Ends a unit's stay for good. It is called once the death has played out, or directly for a unit
// that ended its own life. Only the second kind still has to be taken out of m_units and out of
// the others' targets; for the first, eraseUnit and preDeath did that.
void GameBoard::death(Unit* unit)
{
    const bool wasDying = eraseFrom(m_dying, unit);
    // A unit that ended its own life (a bullet, a unit killed by an event) never entered the dying set.
    if (!wasDying) {
        // A unit healed back while dying stays when its death animation ends.
        if (m_deathCanceled.erase(unit) != 0 || !eraseUnit(unit))
            return;
        for (const UnitPtr& other : m_units)
            other->remove_target(unit);
    }
    m_present.erase(unit);
    unit->stopLoopedSounds();
    m_view.removeObject(unit);
    unit->removeFromParent();
    // Comes last, since the unit loses its board here.
    release(unit);
}

void GameBoard::release(Unit* unit) { unit->setBoard(nullptr); }

bool GameBoard::isDying(const Unit* unit) const { return contains(m_dying, unit); }

bool GameBoard::isOnBoard(const Unit* unit) const { return m_present.count(unit) != 0; }

// Returns the first match in the order the units entered m_units, or an empty pointer. Dying units
// and the base unit are not searched.
GameBoard::UnitPtr GameBoard::getUnitByName(std::string_view name) const
{
    for (const UnitPtr& unit : m_units) {
        if (unit->getName() == name)
            return unit;
    }
    return {};
}

void GameBoard::createEffect(Unit* shooter, Unit* target, std::string_view effect)
{
    m_view.createEffect(shooter, target, effect);
}

void GameBoard::addObject(engine::Node* node, int zOrder) { m_view.addObject(node, zOrder); }

void GameBoard::refreshTargetsForTowers()
{
    // What does not depend on the attacker is read once a frame: every pair
    // below is then plain arithmetic on the copies.
    const engine::Size area = m_view.getGameArea();
    m_candidates.clear();
    for (const UnitPtr& unit : m_units) {
        const engine::Vec2& p = unit->getPosition();
        if (unit->getCurrentHealth() <= 0 || !insideArea(p, area))
            continue;
        // The bits under 0xff00 of the type tell the side: types 0x0101 and 0x0102 are on the same
        // side, 0x0201 is on another.
        m_candidates.push_back({unit.get(), p, static_cast<int>(unit->getType()) & 0xff00, unit->getUnitLayer()});
    }
    for (size_t i = 0; i < m_units.size(); ++i) {
        // An index and a copied pointer, not iterators, so the loop holds up if capture_targets
        // leads to a change in m_units.
        const UnitPtr attacker = m_units[i];
        const size_t maxTargets = static_cast<size_t>(std::max(attacker->getMaxTargets(), 0));
        if (maxTargets == 0)
            continue;
        // Targets that are still valid are kept before new ones are sought, so a tower does not
        // jump to another enemy while its own is in reach.
        Unit::Targets targets;
        for (const UnitPtr& target : attacker->getTargets()) {
            if (checkAvailableTarget(target.get(), attacker.get()))
                targets.push_back(target);
        }
        // Creeps gain no targets here, and checkAvailableTarget refuses the ones they had, so a
        // creep allowed targets ends up with an empty list.
        if (attacker->getType() != UnitType::creep) {
            const engine::Vec2 centre = attacker->getPosition();
            const float radius = attacker->getRadius();
            const int side = static_cast<int>(attacker->getType()) & 0xff00;
            const std::vector<UnitLayer>& allowed = attacker->getAllowTargets();
            for (const Candidate& c : m_candidates) {
                // Candidates fill only the places left: with a limit of 3 and one target kept, at
                // most two are added, in field order and not by distance.
                if (targets.size() >= maxTargets)
                    break;
                // The cheap comparisons on the copied values come first; the search in targets and
                // the unit's own radius check run only for what passes them.
                if (c.side == side || c.unit == attacker.get() || !checkRadius(c.position, centre, radius))
                    continue;
                if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), UnitLayer::any) == allowed.end() &&
                    std::find(allowed.begin(), allowed.end(), c.layer) == allowed.end())
                    continue;
                if (contains(targets, c.unit) || !attacker->checkTargetByRadius(c.unit))
                    continue;
                targets.emplace_back(c.unit);
            }
        }
        // Called with an empty list too, which is how a tower lets go of a target that walked out
        // of reach.
        attacker->capture_targets(targets);
    }
}

// Decides whether a target already held may be kept. It asks the same questions as the candidate
// loop in refreshTargetsForTowers, so a new rule has to go into both.
bool GameBoard::checkAvailableTarget(const Unit* target, const Unit* attacker) const
{
    if (!target || !attacker || target == attacker)
        return false;
    if (attacker->getType() == UnitType::creep)
        return false;
    if (target->getCurrentHealth() <= 0)
        return false;
    if (!checkTargetByUnitType(target, attacker) || !checkTargetByArea(target))
        return false;
    // The unit's own check comes on top of the plain distance check below; both must agree.
    if (!attacker->checkTargetByRadius(target))
        return false;
    if (!checkTargetByRadius(target, attacker->getPosition(), attacker->getRadius()))
        return false;
    return checkTargetByUnitLayer(target, attacker);
}

bool GameBoard::insideArea(const engine::Vec2& p, const engine::Size& area)
{
    constexpr float margin = 5;
    // On a map 1000 wide, x must lie above 5 and below 995; a unit exactly on the margin is
    // outside.
    return p.x > margin && p.x < area.width - margin && p.y > margin && p.y < area.height - margin;
}

bool GameBoard::checkTargetByArea(const Unit* unit) const { return insideArea(unit->getPosition(), m_view.getGameArea()); }

bool GameBoard::checkTargetByUnitType(const Unit* a, const Unit* b)
{
    return (static_cast<int>(a->getType()) & 0xff00) != (static_cast<int>(b->getType()) & 0xff00);
}

bool GameBoard::checkTargetByUnitLayer(const Unit* target, const Unit* attacker)
{
    const std::vector<UnitLayer>& allowed = attacker->getAllowTargets();
    // An empty list means no restriction, not that nothing may be hit.
    if (allowed.empty())
        return true;
    return std::any_of(allowed.begin(), allowed.end(),
                       [target](UnitLayer l) { return l == UnitLayer::any || l == target->getUnitLayer(); });
}

bool GameBoard::checkTargetByRadius(const Unit* unit, const engine::Vec2& centre, float radius)
{
    return checkRadius(unit->getPosition(), centre, radius);
}

bool GameBoard::checkTargetBySector(const Unit* target, const Unit* attacker)
{
    // Without sector damage the attacker hits all round, and only the radius limits it.
    if (!attacker->getDamageBySector())
        return true;
    float facing = static_cast<float>(attacker->getLastSeenAngle());
    float direction = getDirectionByVector(target->getPosition() - attacker->getPosition());
    // Negative angles are turned up into the positive range, so -90 and 270 compare as the same
    // direction.
    while (facing < 0)
        facing += 360;
    while (direction < 0)
        direction += 360;
    // The limit applies to each side of the facing: facing 90 with an angle of 30 reaches from 60
    // to 120.
    return std::abs(facing - direction) <= attacker->getDamageBySectorAngle();
}

// Appends to out without clearing it. Only distance counts, so units of both sides are returned,
// whatever their health; dying units are not in m_units and are left out.
void GameBoard::getTargetsByRadius(std::vector<Unit*>& out, const engine::Vec2& centre, float radius) const
{
    for (const UnitPtr& unit : m_units) {
        if (checkTargetByRadius(unit.get(), centre, radius))
            out.push_back(unit.get());
    }
}

void GameBoard::applyDamageBySector(Unit* attacker)
{
    if (!attacker)
        return;
    // Damage can take units off the field or bring in new ones, so the loop walks a copy.
    const std::vector<UnitPtr> units = m_units;
    for (const UnitPtr& target : units) {
        if (!checkTargetByUnitType(target.get(), attacker) || !checkTargetByUnitLayer(target.get(), attacker) ||
            !checkTargetByRadius(target.get(), attacker->getPosition(), attacker->getRadius()) ||
            !checkTargetBySector(target.get(), attacker))
            continue;
        // Read before the damage, because afterwards a fresh kill and a victim already at 0 look
        // the same.
        const bool wasAlive = target->getCurrentHealth() > 0;
        target->applyDamage(attacker, 1.f);
        if (target->getCurrentHealth() <= 0) {
            // A victim already at 0 that is still on the field was counted by the hit that killed it.
            if (wasAlive)
                incrementScores(attacker, target.get());
            attacker->incFrag();
        }
        m_view.createEffect(attacker, target.get(), attacker->getEffectOnShoot());
    }
}

// Kills by lower levels earn more: a victim with health 100 and armor 20 gives 60 to a killer of
// level 1 and 40 to one of level 2. onFinishGame turns the sum into the level's record.
void GameBoard::incrementScores(const Unit* killer, const Unit* victim)
{
    if (!killer || !victim)
        return;
    // In float: a level of -1 in a file reads as the largest unsigned, and + 1 would wrap to 0.
    m_levelScores += (victim->getHealth() + victim->getEffect().armor) / (static_cast<float>(killer->getLevel()) + 1.f);
}

std::optional<Route> GameBoard::getRandomRoute(UnitLayer layer, int index, RouteSubType subType) const
{
    std::vector<const TripleRoute*> candidates;
    // An index that fits both the list and the layer names exactly that route. Otherwise every
    // route of the layer becomes a candidate.
    if (index >= 0 && static_cast<size_t>(index) < m_creepsRoutes.size() && m_creepsRoutes[index].layer == layer) {
        candidates.push_back(&m_creepsRoutes[index]);
    } else {
        for (const TripleRoute& route : m_creepsRoutes) {
            if (route.layer == layer)
                candidates.push_back(&route);
        }
    }
    if (candidates.empty())
        return std::nullopt;
    // The remainder brings any index into range: index 7 with 3 candidates takes number 1, the
    // second. With a single candidate it is 0.
    const TripleRoute& route = *candidates[static_cast<unsigned>(index) % candidates.size()];
    int lane = static_cast<int>(subType);
    // A draw that is neither left nor right leaves the main lane chosen.
    if (subType == RouteSubType::random)
        lane = static_cast<int>(lrand48() % 3);
    const Route* chosen = &route.main;
    if (lane == static_cast<int>(RouteSubType::left))
        chosen = &route.left;
    else if (lane == static_cast<int>(RouteSubType::right))
        chosen = &route.right;
    // A side lane the route lacks would finish at once and cost a life unseen.
    if (chosen->empty())
        chosen = &route.main;
    return *chosen;
}

std::string GameBoard::creepFile(const std::string& name) { return std::string(kCreepsDirectory) + "/" + name + ".xml"; }

GameBoard::UnitPtr GameBoard::buildCreep(const std::string& name)
{
    return Unit::create(kCreepsDirectory, name + ".xml", nullptr, this);
}

// Builds a creep and sends it down a route that fits its layer. The creep is built first because
// the layer comes from its own file. Without such a route it is logged and dropped before it
// reaches the field.
GameBoard::UnitPtr GameBoard::createCreep(const std::string& name, RouteSubType subType, unsigned routeIndex,
                                          unsigned cost, float healthRate)
{
    UnitPtr creep = buildCreep(name);
    if (!creep)
        return {};
    const std::optional<Route> lane = getRandomRoute(creep->getUnitLayer(), static_cast<int>(routeIndex), subType);
    if (!lane) {
        engine::log("level [%s]: creep [%s] not created: no route of layer [%s]", m_source.c_str(), name.c_str(),
                    unitLayerToStr(creep->getUnitLayer()).c_str());
        return {};
    }
    creep->setCost(cost);
    creep->setRate(healthRate);
    // The route has to be set before move is called.
    creep->getMover().setRoute(*lane);
    creep->move();
    putCreepOnField(creep);
    return creep;
}

GameBoard::UnitPtr GameBoard::createCreep(const std::string& name, const Route& lane, const engine::Vec2& position,
                                          unsigned cost, float healthRate)
{
    UnitPtr creep = buildCreep(name);
    if (!creep)
        return {};
    creep->setCost(cost);
    creep->setRate(healthRate);
    creep->getMover().setRoute(lane);
    creep->move();
    // Comes after setRoute and move, so the given position has the last word and the creep can
    // start partway along the lane.
    creep->getMover().setLocation(position);
    putCreepOnField(creep);
    return creep;
}

void GameBoard::createWaveCreep(const std::string& name, RouteSubType subType, unsigned routeIndex, unsigned cost,
                                float healthRate)
{
    createCreep(name, subType, routeIndex, cost, healthRate);
}

// The entry for creeps, apart from addUnit: the view is told through onCreateUnit, the creep keeps
// its own draw order, and no oncreate event is run here.
void GameBoard::putCreepOnField(const UnitPtr& creep)
{
    creep->setBoard(this);
    m_units.push_back(creep);
    m_present.insert(creep.get());
    m_view.onCreateUnit(creep.get());
    m_view.addObject(creep.get(), creep->getLocalZOrder());
    m_waveFinishReported = false;
}

// Makes the first unit on the field marked routeunit the route unit, or leaves none. Dying units
// cannot be chosen.
void GameBoard::refreshRouteUnit()
{
    m_routeUnit.reset();
    for (const UnitPtr& unit : m_units) {
        if (strToBool(unit->getParamCollection().get("routeunit"))) {
            m_routeUnit = unit;
            return;
        }
    }
}

// Null when there is no route unit. The pointer leads into the unit itself, so it must not be kept
// beyond the unit's life.
const engine::Vec2* GameBoard::getRouteUnitPosition() const { return m_routeUnit ? &m_routeUnit->getPosition() : nullptr; }

// Checks the item's data, its place and its count before changing anything, so a refusal leaves
// the board as it was. After that it queues the units around the point, and createPendingItems
// builds them.
bool GameBoard::createBonusItem(const engine::Vec2& position, const std::string& name)
{
    constexpr float kReach = 70;
    constexpr float kSpread = 100;
    // Said wherever it is dropped: a name no data knows is a content fault, not a bad place.
    const IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(name);
    if (!data) {
        engine::log("bonus item [%s] is not in the upgrade data; nothing created", name.c_str());
        return false;
    }
    const UnitLayer layer = kxUnitInfo::shared().info(name).layer;
    // An item of layer any may go near any route; other items need a route of their own layer
    // within 70 of the point.
    const bool nearRoute = std::any_of(m_creepsRoutes.begin(), m_creepsRoutes.end(), [&](const TripleRoute& route) {
        return (layer == UnitLayer::any || route.layer == layer) && checkPointOnRoute(position, route, kReach);
    });
    if (!nearRoute)
        return false;
    const int count = data->get_count(ModelStorage::shared(), 1);
    if (count < 1) {
        engine::log("bonus item [%s] has no count in the upgrade data; nothing created", name.c_str());
        return false;
    }
    // Written before the first unit is built, so the value is there when its file is read.
    xmlLoader::macros::set(name + "_radiusforcreate", "100");
    std::vector<engine::Vec2> offsets;
    if (count < 2) {
        offsets.emplace_back();
    } else {
        // A random start angle with even steps from it: 4 units starting at 30 degrees stand at
        // 30, 120, 210 and 300. A single unit lands on the point itself.
        const float start = static_cast<float>(lrand48() % 360);
        for (int i = 0; i < count; ++i) {
            const float degrees = start + 360.f * static_cast<float>(i) / static_cast<float>(count);
            const float radians = degrees * std::numbers::pi_v<float> / 180.f;
            offsets.push_back({kSpread * std::cos(radians), kSpread * std::sin(radians)});
        }
    }
    for (int i = 0; i < count && !offsets.empty(); ++i) {
        // Each place is drawn once and then struck off, so the units appear around the circle in
        // random order and no two share a place.
        const size_t pick = static_cast<size_t>(lrand48()) % offsets.size();
        const engine::Vec2 offset = offsets[pick];
        offsets.erase(offsets.begin() + static_cast<std::ptrdiff_t>(pick));
        // The map is seen at an angle: the circle is flattened.
        const engine::Vec2 at{position.x + offset.x, position.y + offset.y / 1.5f};
        // The first unit has no delay; with 3 units the delays are 0, 0.5 and 1 second.
        m_pendingItems.push_back({0.5f * static_cast<float>(i), name, at});
    }
    // Brings the first unit out at once instead of on the next frame.
    createPendingItems(0);
    return true;
}

void GameBoard::createPendingItems(float dt)
{
    // The due items are collected first and built afterwards: addUnit runs events, and an item
    // queued by one of them would break the walk through the vector.
    std::vector<PendingItem> due;
    for (auto it = m_pendingItems.begin(); it != m_pendingItems.end();) {
        it->delay -= dt;
        if (it->delay > 0) {
            ++it;
            continue;
        }
        due.push_back(std::move(*it));
        it = m_pendingItems.erase(it);
    }
    for (const PendingItem& item : due) {
        UnitPtr unit = Unit::create("ini/units", item.name + ".xml", nullptr, this);
        // An item whose file cannot be built is dropped, since it has already left the queue; the
        // others still come.
        if (!unit)
            continue;
        unit->setPosition(item.position);
        addUnit(unit);
    }
}
