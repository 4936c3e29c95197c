// What a unit asks of the battle it fights in: the board puts bullets on the
// field, takes units off it, deals area damage, finds units by name and holds
// the creeps' roads; the game layer shows hit effects and holds loose nodes
// above the units. A unit is handed its board when the board builds or adopts
// it; a unit on no board (tests, previews) lives on its own and asks nothing.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "units/RoutePoint.h"

#include <string_view>
#include <vector>

namespace engine {
class Node;
}
class Unit;

class UnitBoard {
public:
    virtual ~UnitBoard() = default;

    // A unit made by another one (a bullet) joins the field.
    virtual void addUnit(const engine::IntrusivePtr<Unit>& unit) = 0;
    // The unit's death state has ended: take it off the field, whether the
    // board started that death or the unit ended its own life (a bullet).
    virtual void death(Unit* unit) = 0;
    // Whether the unit is on the field or dying there; false once it is gone.
    [[nodiscard]] virtual bool isOnBoard(const Unit* unit) const = 0;
    // One hit of the attacker on every unit its sector covers.
    virtual void applyDamageBySector(Unit* attacker) = 0;
    // The first unit on the field with that node name, or none.
    [[nodiscard]] virtual engine::IntrusivePtr<Unit> getUnitByName(std::string_view name) const = 0;
    // The named hit effect between the two units.
    virtual void createEffect(Unit* shooter, Unit* target, std::string_view effect) = 0;
    // A loose node in the layer that holds the units, at that z-order.
    virtual void addObject(engine::Node* node, int zOrder) = 0;
    // The creeps' roads.
    [[nodiscard]] virtual const std::vector<TripleRoute>& getCreepsRoutes() const
    {
        static const std::vector<TripleRoute> none;
        return none;
    }
    // Where dynamic route points lead: the unit that carries the route, or none.
    [[nodiscard]] virtual const engine::Vec2* getRouteUnitPosition() const { return nullptr; }
};
