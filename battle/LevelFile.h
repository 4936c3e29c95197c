// The level file "ini/maps/map<index>.xml": where each part of it lives and
// how routes, tower places and the level parameters read. The board, the
// loading scene and the editor share these so they agree on one file.
#pragma once
#include "battle/BattleTypes.h"
#include "units/RoutePoint.h"

#include <pugixml.hpp>

#include <map>
#include <string>
#include <vector>

[[nodiscard]] std::string levelFilePath(int index);

// The mode's own element, else the root itself.
[[nodiscard]] pugi::xml_node levelParamsElement(const pugi::xml_node& root, GameMode mode);
// "units"; in hard mode "units_hard" when there is no "units".
[[nodiscard]] pugi::xml_node levelUnitsElement(const pugi::xml_node& root, GameMode mode);
// "waves"; in hard mode "waves_hard" when the file has it.
[[nodiscard]] pugi::xml_node levelWavesElement(const pugi::xml_node& root, GameMode mode);

struct LevelParams {
    int startScore = 0;
    int healths = 0;
    int star1 = 0;
    int star2 = 0;
    int star3 = 0;
    std::vector<std::string> excludedTowers;
    float rate = 1.f;
    float waveCooldown = 20.f;
};

[[nodiscard]] LevelParams readLevelParams(const pugi::xml_node& element);
// One lane: each child is a point.
[[nodiscard]] Route readRoute(const pugi::xml_node& lane);
// Route index to route; a repeated index is logged and the later one ignored.
[[nodiscard]] std::map<int, TripleRoute> readRoutes(const pugi::xml_node& routes);
[[nodiscard]] std::vector<TowerPlaseDef> readTowerPlaces(const pugi::xml_node& places);
