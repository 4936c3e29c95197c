// The shared enums' strings and the radius, route and chance helpers.
#include "units/UnitHelpers.h"
#include "units/UnitTypes.h"

#include "engine/base/Random.h"

#include <gtest/gtest.h>

#include <vector>

using engine::Vec2;

// Each listed text must turn into its enum value and back into the same text; text or values
// outside the lists must land on a fixed fallback.
TEST(UnitTypes, StringsAndFallbacks)
{
    struct TypeCase {
        const char* text;
        UnitType type;
    } types[] = {{"other", UnitType::other}, {"base", UnitType::base},     {"tower", UnitType::tower},
                 {"desant", UnitType::desant}, {"hero", UnitType::hero},   {"bullet", UnitType::bullet},
                 {"creep", UnitType::creep}};
    for (const auto& c : types) {
        EXPECT_EQ(strToUnitType(c.text), c.type) << c.text;
        EXPECT_EQ(unitTypeToStr(c.type), c.text);
    }
    // Matching is case-sensitive: "Tower" is not "tower", so it falls back to other.
    EXPECT_EQ(strToUnitType("Tower"), UnitType::other);
    // A value outside the enum gives empty text, not the name of the fallback type.
    EXPECT_EQ(unitTypeToStr(static_cast<UnitType>(0x777)), "");
    EXPECT_TRUE(isDefenderSide(UnitType::bullet));
    EXPECT_TRUE(isAttackerSide(UnitType::creep));
    EXPECT_FALSE(isDefenderSide(UnitType::creep));

    struct LayerCase {
        const char* text;
        UnitLayer layer;
    } layers[] = {{"earth", UnitLayer::earth}, {"sky", UnitLayer::sky}, {"sea", UnitLayer::sea}, {"any", UnitLayer::any}};
    for (const auto& c : layers) {
        EXPECT_EQ(strToUnitLayer(c.text), c.layer) << c.text;
        EXPECT_EQ(unitLayerToStr(c.layer), c.text);
    }
    // Empty and unknown texts both mean earth, so a layer can't be told missing from the result
    // alone.
    EXPECT_EQ(strToUnitLayer(""), UnitLayer::earth);
    EXPECT_EQ(strToUnitLayer("air"), UnitLayer::earth);
    EXPECT_EQ(unitLayerToStr(static_cast<UnitLayer>(9)), "");

    EXPECT_EQ(strToBodyType("meat"), BodyType::meat);
    EXPECT_EQ(strToBodyType("equipment"), BodyType::equipment);
    // An unknown body type counts as equipment, not meat.
    EXPECT_EQ(strToBodyType("stone"), BodyType::equipment);

    // The last two rows are fallbacks: "-1" and "middle" name no lane and give random.
    struct LaneCase {
        const char* text;
        RouteSubType lane;
    } lanes[] = {{"main", RouteSubType::main},     {"left", RouteSubType::left}, {"right", RouteSubType::right},
                 {"random", RouteSubType::random}, {"-1", RouteSubType::random}, {"middle", RouteSubType::random}};
    for (const auto& c : lanes)
        EXPECT_EQ(strToRouteSubType(c.text), c.lane) << c.text;
}

TEST(UnitHelpers, RadiusAndEllipse)
{
    // Both checks include the edge: (3, 4) is exactly 5 away and passes the circle. The ellipse is
    // flatter than the circle, so at radius 5 the point (5, 0) is in both, but (0, 4) is only in
    // the circle. Radius 0 still accepts the same point.
    struct Case {
        Vec2 a, b;
        float radius;
        bool circle, ellipse;
    } cases[] = {
        {{0, 0}, {3, 4}, 5, true, false},  {{0, 0}, {5, 0}, 5, true, true},   {{0, 0}, {0, 4}, 5, true, false},
        {{0, 0}, {0, 3}, 4.5f, true, true}, {{1, 1}, {1, 1}, 0, true, true}, {{0, 0}, {6, 0}, 5, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkRadius(c.a, c.b, c.radius), c.circle) << c.b.x << "," << c.b.y;
        EXPECT_EQ(checkRadiusByEllipse(c.a, c.b, c.radius), c.ellipse) << c.b.x << "," << c.b.y;
    }
}

TEST(UnitHelpers, DistanceToRouteCountsOnlyBesideSegments)
{
    // The route is an L: 10 to the right, then 10 up. The limit is strict, so (5, 3) at distance 3
    // fails a limit of 3. (10, 12) is 2 past the last point yet reports 12: it lies beyond the
    // second segment, so only the first one counts, met at its end (10, 0).
    TripleRoute route;
    route.main = {RoutePoint(Vec2{0, 0}), RoutePoint(Vec2{10, 0}), RoutePoint(Vec2{10, 10})};
    struct Case {
        Vec2 point;
        float maxDistance;
        bool onRoute;
        float distance;
    } cases[] = {
        {{5, 3}, 4, true, 3}, {{5, 3}, 3, false, 3}, {{12, 5}, 3, true, 2}, {{10, 12}, 5, false, 12},
    };
    for (const auto& c : cases) {
        // Starts at a value no row expects, so a row passes only if the distance is written, even
        // when the answer is false.
        float distance = -1;
        EXPECT_EQ(checkPointOnRoute(c.point, route, c.maxDistance, &distance), c.onRoute) << c.point.x << "," << c.point.y;
        EXPECT_FLOAT_EQ(distance, c.distance) << c.point.x << "," << c.point.y;
    }

    // Just beyond either end of a straight lane: near, yet beside no segment.
    TripleRoute straight;
    straight.main = {RoutePoint(Vec2{0, 0}), RoutePoint(Vec2{10, 0})};
    for (Vec2 beyond : {Vec2{11, 0}, Vec2{-1, 0}}) {
        float distance = 0;
        EXPECT_FALSE(checkPointOnRoute(beyond, straight, 5, &distance)) << beyond.x;
        // 2e36 is the distance reported when no segment counted; it is far above the limit of 5
        // used here.
        EXPECT_FLOAT_EQ(distance, 2e36f) << beyond.x;
    }

    // One point makes no segment, so even standing on it with a limit of 100 is not on the route.
    TripleRoute single;
    single.main = {RoutePoint(Vec2{0, 0})};
    float distance = 0;
    EXPECT_FALSE(checkPointOnRoute({0, 0}, single, 100, &distance));
    EXPECT_FLOAT_EQ(distance, 2e36f);
    // A repeated point makes a segment of no length, never near and never NaN.
    EXPECT_FLOAT_EQ(distanse_pointToLineSegment({1, 1}, {1, 1}, {1, 1}), 1e37f);
}

TEST(UnitHelpers, RouteCheckAgainstRoutesByLayer)
{
    // Two level lanes 50 apart. (50, 45) is 5 from the sky lane and 45 from the earth lane, so the
    // layer asked for decides both the answer and the distance.
    std::vector<TripleRoute> routes(2);
    routes[0].layer = UnitLayer::earth;
    routes[0].main = {RoutePoint(Vec2{0, 0}), RoutePoint(Vec2{100, 0})};
    routes[1].layer = UnitLayer::sky;
    routes[1].main = {RoutePoint(Vec2{0, 50}), RoutePoint(Vec2{100, 50})};

    float distance = 0;
    EXPECT_FALSE(checkPointOnRoute({}, {50, 45}, 10, UnitLayer::sky, &distance)) << "no routes";

    EXPECT_TRUE(checkPointOnRoute(routes, {50, 45}, 10, UnitLayer::sky, &distance));
    EXPECT_FLOAT_EQ(distance, 5);
    EXPECT_FALSE(checkPointOnRoute(routes, {50, 45}, 10, UnitLayer::earth, &distance));
    EXPECT_FLOAT_EQ(distance, 45);
    EXPECT_TRUE(checkPointOnRoute(routes, {50, 5}, 10, UnitLayer::any, &distance));
    // No route has the sea layer, so the earth lane only 5 away must not count.
    EXPECT_FALSE(checkPointOnRoute(routes, {50, 5}, 10, UnitLayer::sea, &distance));
}

TEST(UnitHelpers, ChanceDrawsFromTheSeededSource)
{
    // The same seed is set twice to replay one sequence. The second loop matches only if
    // random(10, 20) takes one draw per call and maps it as 10 + draw * 10; an extra draw would
    // shift every later value.
    engine::setRandomSeed(99);
    std::vector<float> drawn;
    for (int i = 0; i < 50; ++i)
        drawn.push_back(random(10, 20));
    engine::setRandomSeed(99);
    for (int i = 0; i < 50; ++i) {
        EXPECT_FLOAT_EQ(drawn[i], static_cast<float>(10 + engine::random01() * 10));
        EXPECT_GE(drawn[i], 10.f);
        EXPECT_LT(drawn[i], 20.f);
    }
    // The range includes -1 but not 1. Chances 0 and 1 must be certain whatever is drawn, so the
    // loop can't fail by bad luck.
    for (int i = 0; i < 200; ++i) {
        const float r = rand_minus1_1();
        EXPECT_GE(r, -1.f);
        EXPECT_LT(r, 1.f);
        EXPECT_FALSE(isRandomBool(0));
        EXPECT_TRUE(isRandomBool(1));
    }
}
