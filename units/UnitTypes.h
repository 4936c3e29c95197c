// The small enums every battle floor shares, with the strings unit and level
// files use for them. Unknown strings fall back to the first value silently:
// content relies on that.
#pragma once
#include <string>
#include <string_view>

// A bit set: 0x100 marks the defenders' side, 0x200 the attackers'; the low
// byte tells the kind.
enum class UnitType : int {
    other = 0,
    base = 1,
    tower = 0x104,
    desant = 0x108,
    hero = 0x110,
    bullet = 0x120,
    creep = 0x202,
};

enum class UnitLayer : int {
    earth = 0,
    sky = 1,
    sea = 2,
    any = 3,
};

enum class BodyType : int {
    equipment = 0,
    meat = 1,
};

// The lane of a TripleRoute; random lets the board pick one.
enum class RouteSubType : int {
    random = -1,
    main = 0,
    left = 1,
    right = 2,
};

constexpr bool isDefenderSide(UnitType type) { return (static_cast<int>(type) & 0x100) != 0; }
constexpr bool isAttackerSide(UnitType type) { return (static_cast<int>(type) & 0x200) != 0; }

[[nodiscard]] UnitType strToUnitType(std::string_view text);
[[nodiscard]] std::string unitTypeToStr(UnitType type);
[[nodiscard]] UnitLayer strToUnitLayer(std::string_view text);
[[nodiscard]] std::string unitLayerToStr(UnitLayer layer);
[[nodiscard]] BodyType strToBodyType(std::string_view text);
[[nodiscard]] RouteSubType strToRouteSubType(std::string_view text);
