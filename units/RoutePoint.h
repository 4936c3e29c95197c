// One point of a walking route, the three lanes of a level route, and the
// hooks through which the board (a higher floor) lets route points follow a
// moving unit and lets units look at its creep routes.
#pragma once
#include "engine/base/Math.h"
#include "units/UnitTypes.h"

#include <functional>
#include <string>
#include <vector>

class RoutePoint {
public:
    RoutePoint() = default;
    RoutePoint(const engine::Vec2& point) : position(point) {}
    RoutePoint& operator=(const engine::Vec2& point)
    {
        position = point;
        return *this;
    }

    [[nodiscard]] bool isDynamic() const { return m_dynamic; }
    void setDynamic(bool dynamic) { m_dynamic = dynamic; }
    // Not owned; null stops following.
    void setDynamicPoint(const engine::Vec2* point)
    {
        m_dynamicPoint = point;
        m_dynamic = point != nullptr;
    }
    [[nodiscard]] const engine::Vec2* getDynamicPoint() const { return m_dynamicPoint; }
    // Lets the board refresh what this point follows first; the followed
    // position, or the point's own when it follows nothing.
    [[nodiscard]] engine::Vec2 getDynamic();

    engine::Vec2 position;
    // How many more times the trigger may fire; 0 disables it, below 0 fires always.
    int triggerCount = 0;
    float triggerRadius = 0;
    std::string message;

private:
    bool m_dynamic = false;
    const engine::Vec2* m_dynamicPoint = nullptr;
};

using Route = std::vector<RoutePoint>;

struct TripleRoute {
    UnitLayer layer = UnitLayer::earth;
    Route main;
    Route left;
    Route right;
};

// The battle floor installs these while a board exists; an empty hook means
// no board: dynamic points stay where they are and there are no creep routes.
using DynamicRouteHook = std::function<void(RoutePoint& point)>;
using CreepRoutesHook = std::function<const std::vector<TripleRoute>*()>;
void setDynamicRouteHook(DynamicRouteHook hook);
void setCreepRoutesHook(CreepRoutesHook hook);
[[nodiscard]] const std::vector<TripleRoute>* creepRoutes();
