// Geometry and chance helpers of the battle: radius tests, distance to a
// route's main lane, and random figures drawn from the game's lrand48 source.
#pragma once
#include "engine/base/Math.h"
#include "units/RoutePoint.h"
#include "units/UnitTypes.h"

// Distance from p to the segment ab; 1e37 when the foot of the perpendicular
// falls outside the segment or the segment has no length, so such a segment
// never counts as near.
[[nodiscard]] float distanse_pointToLineSegment(const engine::Vec2& a, const engine::Vec2& b, const engine::Vec2& p);

// Whether point is nearer than maxDistance to the route's main lane; the
// smallest distance goes to outDistance (2e36 for a lane of under two points).
bool checkPointOnRoute(const engine::Vec2& point, const TripleRoute& route, float maxDistance,
                       float* outDistance = nullptr);
// The same against the routes of that layer (any layer for UnitLayer::any).
bool checkPointOnRoute(const std::vector<TripleRoute>& routes, const engine::Vec2& point, float maxDistance,
                       UnitLayer layer, float* outDistance = nullptr);

[[nodiscard]] bool checkRadius(const engine::Vec2& a, const engine::Vec2& b, float radius);
// The map is seen at an angle: vertical distance counts one and a half times.
[[nodiscard]] bool checkRadiusByEllipse(const engine::Vec2& a, const engine::Vec2& b, float radius);

// Uniform in [min, max).
[[nodiscard]] float random(float min, float max);
// Uniform in [-1, 1).
[[nodiscard]] float rand_minus1_1();
// True with the given probability (0..1).
[[nodiscard]] bool isRandomBool(float probability);
