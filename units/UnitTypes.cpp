/*
 * Converts the unit enums to and from their file strings. Unit types and layers go through one
 * table each, read in both directions by a pair of linear searches, so a name added there works
 * both ways. Body types and lanes are only parsed, by direct comparison.
 */
#include "units/UnitTypes.h"

#include <array>
#include <utility>

namespace {
// The count is part of the type: extra entries fail to compile, while missing ones would leave
// blank pairs that match an empty string.
constexpr std::array<std::pair<std::string_view, UnitType>, 7> kUnitTypes{{
    {"other", UnitType::other},
    {"base", UnitType::base},
    {"tower", UnitType::tower},
    {"desant", UnitType::desant},
    {"hero", UnitType::hero},
    {"bullet", UnitType::bullet},
    {"creep", UnitType::creep},
}};

constexpr std::array<std::pair<std::string_view, UnitLayer>, 4> kUnitLayers{{
    {"earth", UnitLayer::earth},
    {"sky", UnitLayer::sky},
    {"sea", UnitLayer::sea},
    {"any", UnitLayer::any},
}};

template <class Table, class Value>
Value lookup(const Table& table, std::string_view text, Value fallback)
{
    for (const auto& [name, value] : table)
        if (name == text)
            return value;
    return fallback;
}

template <class Table, class Value>
std::string nameOf(const Table& table, Value value)
{
    for (const auto& [name, v] : table)
        if (v == value)
            return std::string(name);
    // A value outside the table, such as 0x300, gives an empty string.
    return {};
}
} // namespace

UnitType strToUnitType(std::string_view text) { return lookup(kUnitTypes, text, UnitType::other); }
std::string unitTypeToStr(UnitType type) { return nameOf(kUnitTypes, type); }
UnitLayer strToUnitLayer(std::string_view text) { return lookup(kUnitLayers, text, UnitLayer::earth); }
std::string unitLayerToStr(UnitLayer layer) { return nameOf(kUnitLayers, layer); }

// Only the exact, case-sensitive "meat" counts; other text, even empty, is equipment.
BodyType strToBodyType(std::string_view text) { return text == "meat" ? BodyType::meat : BodyType::equipment; }

RouteSubType strToRouteSubType(std::string_view text)
{
    if (text == "main")
        return RouteSubType::main;
    if (text == "left")
        return RouteSubType::left;
    if (text == "right")
        return RouteSubType::right;
    return RouteSubType::random;
}
