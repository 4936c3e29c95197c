// One point of a walking route and the three lanes of a level route. A
// dynamic point leads to the board's route unit while the board has one.
#pragma once
#include "engine/base/Math.h"
#include "units/UnitTypes.h"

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
    // Where the point leads now: the followed position, or the point's own when there is
    // none; a dynamic point that finds nothing to follow stays where it is for good.
    [[nodiscard]] engine::Vec2 target(const engine::Vec2* followed)
    {
        if (!m_dynamic)
            return position;
        if (!followed)
            m_dynamic = false;
        return followed ? *followed : position;
    }

    engine::Vec2 position;
    // How many more times the trigger may fire; 0 disables it, below 0 fires always.
    int triggerCount = 0;
    float triggerRadius = 0;
    std::string message;

private:
    bool m_dynamic = false;
};

using Route = std::vector<RoutePoint>;

struct TripleRoute {
    UnitLayer layer = UnitLayer::earth;
    Route main;
    Route left;
    Route right;
};
