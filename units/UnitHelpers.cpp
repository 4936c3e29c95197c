/*
 * Measures how near points lie to each other or to a lane's segments, and turns the shared random
 * source into ranges and yes/no draws.
 */
#include "units/UnitHelpers.h"

#include "engine/base/Random.h"

namespace {
constexpr float kNotNear = 1e37f;
// Below kNotNear, so a lane whose segments all answer 1e37 still reports 2e36.
constexpr float kNoLane = 2e36f;
} // namespace

float distanse_pointToLineSegment(const engine::Vec2& a, const engine::Vec2& b, const engine::Vec2& p)
{
    const engine::Vec2 ab = b - a;
    const float lengthSquared = ab.lengthSquared();
    // Written as a negation so that a NaN length is turned away too.
    if (!(lengthSquared > 0))
        return kNotNear;
    // For a (0,0), b (10,0), p (5,3): t = 50 / 100 = 0.5, and the distance is 3.
    const float t = ab.dot(p - a) / lengthSquared;
    if (t < 0 || t > 1)
        return kNotNear;
    return p.distance(a + ab * t);
}

bool checkPointOnRoute(const engine::Vec2& point, const TripleRoute& route, float maxDistance, float* outDistance)
{
    float best = kNoLane;
    for (size_t i = 1; i < route.main.size(); ++i)
        best = std::min(best, distanse_pointToLineSegment(route.main[i - 1].position, route.main[i].position, point));
    if (outDistance)
        *outDistance = best;
    return best < maxDistance;
}

bool checkPointOnRoute(const std::vector<TripleRoute>& routes, const engine::Vec2& point, float maxDistance,
                       UnitLayer layer, float* outDistance)
{
    // Stays only if no route has the layer, since each route tested overwrites it.
    if (outDistance)
        *outDistance = kNoLane;
    for (const auto& route : routes) {
        if (layer != UnitLayer::any && route.layer != layer)
            continue;
        if (checkPointOnRoute(point, route, maxDistance, outDistance))
            return true;
    }
    return false;
}

bool checkRadius(const engine::Vec2& a, const engine::Vec2& b, float radius)
{
    // Squares spare the root; a point exactly on the radius counts as inside.
    return (a - b).lengthSquared() <= radius * radius;
}

bool checkRadiusByEllipse(const engine::Vec2& a, const engine::Vec2& b, float radius)
{
    engine::Vec2 d = a - b;
    // With radius 12, an offset of 10 passes sideways but fails vertically, where it counts as 15.
    d.y *= 1.5f;
    return d.lengthSquared() <= radius * radius;
}

float random(float min, float max) { return static_cast<float>(min + engine::random01() * (max - min)); }

float rand_minus1_1() { return static_cast<float>(engine::random01() * 2.0 - 1.0); }

// The strict comparison keeps probability 0 from ever succeeding.
bool isRandomBool(float probability) { return random(0, 1) < probability; }
