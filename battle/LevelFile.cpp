/*
 * Turns the XML of a level into the plain structures the game works with. The element pickers
 * choose which part of the root applies to a game mode, and the readers then convert such a part
 * into parameters, routes or tower places. Route points and tower places share one position
 * reader, so scaling and the check against absurd coordinates are the same for both. Nothing is
 * kept between calls, and missing attributes fall back to defaults instead of failing.
 */
#include "battle/LevelFile.h"

#include "engine/base/Log.h"
#include "framework/base/ValueFormats.h"

#include <algorithm>
#include <cmath>
#include <string_view>

std::string levelFilePath(int index) { return "ini/maps/map" + std::to_string(index) + ".xml"; }

// The choice is all or nothing: once the mode has its own element, an attribute missing there
// takes the reader's default, not the value on the root.
pugi::xml_node levelParamsElement(const pugi::xml_node& root, GameMode mode)
{
    pugi::xml_node element = root.child(gameModeToStr(mode));
    return element ? element : root;
}

// The preference is the reverse of levelWavesElement: with both elements present, hard mode still
// takes "units", while for waves it takes "waves_hard".
pugi::xml_node levelUnitsElement(const pugi::xml_node& root, GameMode mode)
{
    pugi::xml_node units = root.child("units");
    if (!units && mode == GameMode::hard)
        units = root.child("units_hard");
    return units;
}

pugi::xml_node levelWavesElement(const pugi::xml_node& root, GameMode mode)
{
    if (mode == GameMode::hard) {
        if (pugi::xml_node hard = root.child("waves_hard"))
            return hard;
    }
    return root.child("waves");
}

namespace {

// Beyond any map; such a figure only overflows what is computed from it.
constexpr float kFarthest = 1e6f;

engine::Vec2 readPosition(const pugi::xml_node& element)
{
    engine::Vec2 position(element.attribute("x").as_float() * DesignScale,
                          element.attribute("y").as_float() * DesignScale);
    // Each axis is judged alone and after scaling, so a bad x becomes 0 while a good y is kept.
    for (float* v : {&position.x, &position.y}) {
        // Written as a negated comparison so that NaN is caught too: every ordered comparison with
        // NaN is false, and a plain "greater than" would let it through.
        if (!(std::abs(*v) <= kFarthest)) {
            engine::log("level file: the %s at (%s, %s) is off any map; read as 0", element.name(),
                        element.attribute("x").as_string(), element.attribute("y").as_string());
            *v = 0;
        }
    }
    return position;
}

} // namespace

LevelParams readLevelParams(const pugi::xml_node& element)
{
    LevelParams params;
    params.startScore = element.attribute("startscore").as_int(0);
    params.healths = element.attribute("healths").as_int(0);
    params.star1 = element.attribute("star1").as_int(0);
    params.star2 = element.attribute("star2").as_int(0);
    params.star3 = element.attribute("star3").as_int(0);
    params.excludedTowers = strToList(element.attribute("exclude").as_string());
    params.rate = element.attribute("rate").as_float(1.f);
    params.waveCooldown = element.attribute("wave_cooldown").as_float(20.f);
    return params;
}

Route readRoute(const pugi::xml_node& lane)
{
    Route points;
    for (const pugi::xml_node& element : lane.children()) {
        // Text between the tags is also a child node and would otherwise become a point at the
        // origin.
        if (element.type() != pugi::node_element)
            continue;
        RoutePoint point(readPosition(element));
        point.triggerCount = element.attribute("trigger").as_int(0);
        point.triggerRadius = element.attribute("radius").as_float(0);
        point.message = element.attribute("message").as_string();
        point.setDynamic(element.attribute("dynamic").as_bool(false));
        points.push_back(std::move(point));
    }
    return points;
}

std::map<int, TripleRoute> readRoutes(const pugi::xml_node& routes)
{
    std::map<int, TripleRoute> result;
    for (const pugi::xml_node& element : routes.children()) {
        if (element.type() != pugi::node_element)
            continue;
        const int index = element.attribute("name").as_int(0);
        // Tested before the operator[] below, which inserts an entry itself. A route without a
        // name reads as index 0, so a second unnamed one counts as a duplicate.
        if (result.count(index) != 0) {
            engine::log("duplicate routes by index. index[%d]", index);
            continue;
        }
        TripleRoute& route = result[index];
        route.layer = strToUnitLayer(element.attribute("type").as_string());
        route.main = readRoute(element.child("main"));
        route.left = readRoute(element.child("left"));
        route.right = readRoute(element.child("right"));
        // Turns the direction of travel: points A, B, C become C, B, A, each keeping its own
        // trigger and message. The left and right lanes are not swapped.
        if (element.attribute("revert").as_bool(false)) {
            std::reverse(route.main.begin(), route.main.end());
            std::reverse(route.left.begin(), route.left.end());
            std::reverse(route.right.begin(), route.right.end());
        }
    }
    return result;
}

std::vector<TowerPlaseDef> readTowerPlaces(const pugi::xml_node& places)
{
    std::vector<TowerPlaseDef> result;
    for (const pugi::xml_node& element : places.children()) {
        if (element.type() != pugi::node_element)
            continue;
        TowerPlaseDef def;
        def.position = readPosition(element);
        // A place that does not say it is active is inactive, and GameBoard::createTower refuses
        // to build there.
        def.active = element.attribute("active").as_bool(false);
        def.radius = element.attribute("radius").as_float(1.f);
        def.name = element.attribute("name").as_string();
        result.push_back(std::move(def));
    }
    return result;
}
