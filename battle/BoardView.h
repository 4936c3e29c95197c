// What the board asks of the screen that shows it (the game layer): holding
// the unit nodes, tower places, wave icons, pop-ups and effects, and being
// told of the battle's milestones. The board never draws anything itself.
#pragma once
#include "battle/BattleTypes.h"
#include "engine/base/Math.h"
#include "units/RoutePoint.h"
#include "units/UnitTypes.h"

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Node;
}
class Unit;
struct WaveInfo;

class BoardView {
public:
    virtual ~BoardView() = default;

    // Background, decorations and parameters of the level.
    virtual void loadLevel(int index, const pugi::xml_node& root) = 0;
    virtual void excludeTower(const std::string& name) = 0;
    virtual void addTowerPlace(const TowerPlaseDef& def) = 0;
    // -1 when no place is there.
    [[nodiscard]] virtual int getTowerPlaceIndex(const engine::Vec2& point) const = 0;
    // The place gives way to the tower built on it.
    virtual void removeTowerPlace(const TowerPlaseDef& place) {}
    [[nodiscard]] virtual bool isTowerExcluded(const std::string& name) const { return false; }

    virtual void addObject(engine::Node* node, int zOrder) = 0;
    virtual void removeObject(engine::Node* node) = 0;
    // The size of the battle map.
    [[nodiscard]] virtual engine::Size getGameArea() const = 0;
    [[nodiscard]] virtual std::vector<engine::Node*> getDecorations(std::string_view name) const = 0;

    // Amounts are signed: spending shows negative ones.
    virtual void createAddMoneyNode(int silver, int gold, const engine::Vec2& position, bool onMap) = 0;
    virtual void createEffect(Unit* source, Unit* target, std::string_view description) = 0;

    virtual void onCreateUnit(Unit* unit) = 0;
    virtual void onDeathUnit(Unit* unit) = 0;
    virtual void onDeathCanceled(Unit* unit) = 0;
    virtual void onPlayerDamaged() = 0;

    virtual void startGame() = 0;
    virtual void onStartGame() = 0;
    virtual void createRoutesMarkers(const Route& lane, UnitLayer layer) = 0;
    virtual void createIconForWave(const Route& lane, const WaveInfo& wave, UnitLayer layer,
                                   const std::vector<std::string>& units, float delay) = 0;
    virtual void onStartWave(const WaveInfo& wave) = 0;
    virtual void onWaveFinished() = 0;

    [[nodiscard]] virtual bool isLevelFinishedAllowed() const = 0;
    virtual void onFinishGame(const FinishLevelParams& params) = 0;
};
