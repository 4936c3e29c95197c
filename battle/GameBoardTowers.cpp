// Building, upgrading and selling towers on the board's tower places.
#include "battle/GameBoard.h"

#include "battle/score/Achievements.h"
#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/store/UserData.h"
#include "services/Analytics.h"
#include "services/Tutorials.h"
#include "units/Unit.h"

#include <algorithm>

namespace {

const char* const kTowersDirectory = "ini/units/towers";

} // namespace

// The level must lie between 1 and the number of levels in the unit's data. Otherwise, or for an
// unknown name, the result is -1, which createTower and upgradeTower test for to refuse the
// purchase.
int GameBoard::towerCost(const std::string& name, int level)
{
    IntrusivePtr<tz::DataUnit> unit = DataStorage::shared().findUnit(name);
    if (!unit || level < 1 || level > static_cast<int>(unit->levels.size()))
        return -1;
    return unit->get_cost(ModelStorage::shared(), level);
}

int GameBoard::towerSellCost(const std::string& name, int level)
{
    IntrusivePtr<tz::DataUnit> unit = DataStorage::shared().findUnit(name);
    if (!unit || level < 1 || level > static_cast<int>(unit->levels.size()))
        return -1;
    return unit->get_sell_cost(ModelStorage::shared(), level);
}

// The file name joins name and level, so "archer" at level 2 loads "archer2.xml". pair is null for
// a new tower and the tower being replaced for an upgrade.
GameBoard::UnitPtr GameBoard::buildTower(const std::string& name, unsigned level, Unit* pair)
{
    return Unit::create(kTowersDirectory, name + std::to_string(level) + ".xml", pair, this);
}

GameBoard::UnitPtr GameBoard::createTower(const std::string& name, const TowerPlaseDef& place)
{
    if (!place.active || m_view.isTowerExcluded(name))
        return {};
    const int cost = towerCost(name, 1);
    if (cost < 0 || getMoneyLevel() < cost)
        return {};
    // Built before any money is taken, so a tower that fails to load costs the player nothing.
    UnitPtr tower = buildTower(name, 1, nullptr);
    if (!tower)
        return {};
    subMoneyLevel(cost, place.position);
    tower->setPosition(place.position);
    tower->setCurrentHealth(100);
    tower->setRadiusRate(place.radius);
    addUnit(tower);
    // This is the last read of place: it is a reference and may point into the very list this call
    // changes.
    m_view.removeTowerPlace(place);
    m_view.onCreateUnit(tower.get());
    Achievements::shared().process("spend_gold", cost);
    Achievements::shared().process("build_tower", 1);
    addInvestedScores(cost);
    Analytics::get().towerBuilt(name, m_levelIndex, static_cast<int>(m_gameMode));
    return tower;
}

// The shared end of an upgrade and a sale; both call eraseUnit first.
void GameBoard::takeTowerOffField(Unit* tower)
{
    tower->stopLoopedSounds();
    m_view.removeObject(tower);
    for (const UnitPtr& other : m_units) {
        const Unit::Targets& targets = other->getTargets();
        // A unit that has this tower among its targets loses its whole target list, not just the
        // one entry.
        if (std::any_of(targets.begin(), targets.end(), [tower](const UnitPtr& t) { return t.get() == tower; }))
            other->capture_targets({});
    }
    release(tower);
}

// Replaces the tower with a new unit one level up instead of changing it in place. The limit is
// the number of levels in the data: with three of them, a level 3 tower asks for the price of
// level 4, gets -1 and is refused. All refusals come before the field or the money is touched.
GameBoard::UnitPtr GameBoard::upgradeTower(Unit* tower)
{
    if (!tower)
        return {};
    const std::string name = tower->getName();
    const unsigned level = tower->getLevel();
    const unsigned maxLevel = tower->getMaxLevel();
    // No price past the last level: refused like an unaffordable one.
    const int price = towerCost(name, static_cast<int>(level) + 1);
    if (price < 0 || getMoneyLevel() < price)
        return {};
    UnitPtr next = buildTower(name, level + 1, tower);
    if (!next)
        return {};
    const engine::Vec2 position = tower->getPosition();
    next->setRadiusRate(tower->getRadiusRate());
    next->setLevel(level + 1);
    next->setMaxLevel(maxLevel);
    next->setPosition(position);
    const bool wasBase = m_baseUnit.get() == tower;
    eraseUnit(tower);
    // The base unit can itself be upgraded; m_baseUnit must then move to the new unit, or it would
    // go on naming the one taken off the field.
    if (wasBase) {
        engine::releaseAtFrameEnd(m_baseUnit);
        m_baseUnit = next;
    }
    addUnit(next);
    subMoneyLevel(price, position);
    takeTowerOffField(tower);
    Achievements::shared().process("spend_gold", price);
    Achievements::shared().process("upgrade_tower", 1);
    UserData& data = UserData::shared();
    const std::string key = "towermaxupgrade" + name;
    // Keeps the highest level reached with this tower: if 3 is stored, an upgrade to 2 leaves it
    // at 3.
    data.write(key, std::max(data.get<int>(key, 0), static_cast<int>(level + 1)));
    data.saveLater();
    if (level + 1 == maxLevel)
        Achievements::shared().process("upgrade_towermax", 1);
    addInvestedScores(price);
    Analytics::get().towerUpgraded(name, static_cast<int>(level), m_levelIndex, static_cast<int>(m_gameMode));
    Tutorials::get().dispatch("level_upgradetower");
    return next;
}

bool GameBoard::removeTower(Unit* tower)
{
    // Erasing comes first and doubles as the check: a unit that cannot be erased from the board
    // earns no refund.
    if (!tower || !eraseUnit(tower))
        return false;
    const std::string name = tower->getName();
    // A level the data has no price for refunds nothing rather than taking money.
    const int refund = std::max(0, towerSellCost(name, static_cast<int>(tower->getLevel())));
    // Undoes what createTower did with the place: the tower's position and radius rate go back
    // into an active place, so it can be built on again.
    TowerPlaseDef place;
    place.position = tower->getPosition();
    place.active = true;
    place.radius = tower->getRadiusRate();
    if (refund > 0)
        ScoreCounter::shared().addMoney(kScoreSilver, refund, false);
    m_view.addTowerPlace(place);
    takeTowerOffField(tower);
    // Only the refund is taken off the invested sum: a tower bought for 100 and sold for 60 leaves
    // 40 counted.
    addInvestedScores(-refund);
    Achievements::shared().process("collect_gold", refund);
    Achievements::shared().process("sell_tower", 1);
    Analytics::get().towerSold(name, static_cast<int>(tower->getLevel()), m_levelIndex, static_cast<int>(m_gameMode));
    return true;
}
