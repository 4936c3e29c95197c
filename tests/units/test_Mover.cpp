// The route mover on its own: positions, triggers, facing and the odd routes.
#include "units/Mover.h"

#include "engine/base/Random.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <string>
#include <vector>

using engine::Vec2;

namespace {

// Left at its defaults, a point has a trigger count of 0 and never fires.
RoutePoint at(float x, float y, int trigger = 0, float radius = 0, std::string message = {})
{
    RoutePoint point(Vec2{x, y});
    point.triggerCount = trigger;
    point.triggerRadius = radius;
    point.message = std::move(message);
    return point;
}

// setRoute jitters every point; tests that check exact positions put them back.
void walk(Mover& mover, const std::vector<RoutePoint>& points)
{
    // The mover copies the route and stands on its own shifted first point, so both the points and
    // the mover's place have to be put back.
    mover.setRoute(points);
    auto& route = mover.getRoute();
    // Only the position is written, so trigger counts, radii, messages and the dynamic flag stay
    // as the mover took them.
    for (size_t i = 0; i < route.size(); ++i)
        route[i].position = points[i].position;
    if (!points.empty())
        mover.setLocation(points.front().position);
}

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Records what a mover reports, in order.
struct Journal {
    std::vector<std::string> lines;
    int finishes = 0;

    // Attach after walk(), so that nothing from setting the route gets into the journal. The
    // callbacks hold a pointer to this journal, which must live as long as the mover is updated.
    void attach(Mover& mover)
    {
        mover.setOnChangePosition([this](const Vec2& p, const Vec2&) {
            char text[64];
            // With %g whole numbers print without decimals, so expected lines read "at 1,0" and
            // "at 3,0.5".
            std::snprintf(text, sizeof text, "at %g,%g", p.x, p.y);
            lines.emplace_back(text);
        });
        mover.setTrigerNotifier([this](const std::string& message) { lines.push_back("trigger " + message); });
        mover.setOnFinish([this] {
            ++finishes;
            lines.emplace_back("finish");
        });
    }
};

} // namespace

TEST(Mover, WalksARouteReportingPositionsAndTriggersInOrder)
{
    Mover mover;
    // At 0.25 seconds an update this is 1 point sideways, but only half a point up or down.
    mover.setVelocity(4);
    walk(mover, {at(0, 0), at(3, 0, 1, 1.5f, "a"), at(3, 2, 1, 0.75f, "b")});
    Journal journal;
    journal.attach(mover);
    for (int frame = 0; frame < 10; ++frame)
        mover.update(0.25f);
    // An update checks the trigger before it moves. From (1, 0) the point at x 3 is 2 away,
    // outside the radius of 1.5; from (2, 0) it is 1 away, so "a" comes just before "at 3,0".
    // Likewise "b" waits for (3, 1.5), 0.5 from the end and within 0.75. The walk takes 7 updates;
    // the other three must add nothing.
    const std::vector<std::string> expected = {
        "at 1,0", "at 2,0", "trigger a", "at 3,0", "at 3,0.5", "at 3,1", "at 3,1.5", "trigger b", "at 3,2", "finish",
    };
    EXPECT_EQ(journal.lines, expected);
    EXPECT_EQ(journal.finishes, 1);
    EXPECT_TRUE(mover.getRoute().empty());
}

TEST(Mover, SpeedDependsOnTheSlantOfTheMap)
{
    struct Case {
        Vec2 direction;
        // Points moved in an update at speed 60. The values fit (1 + |x|) / 2 for a direction of
        // length 1: sideways 1, straight up or down 0.5, on the diagonal (1 + 0.7071) / 2 =
        // 0.85355.
        float perFrame;
    } cases[] = {
        {{1, 0}, 1.f}, {{-1, 0}, 1.f}, {{0, 1}, 0.5f}, {{0, -1}, 0.5f}, {{1, 1}, 0.85355f},
    };
    for (const auto& c : cases) {
        Mover mover;
        mover.setVelocity(60);
        // The end lies 1000 points away, far more than 31 updates can cover, so no measured step
        // is cut short by arriving.
        walk(mover, {at(0, 0), RoutePoint(c.direction.normalized() * 1000.f)});
        mover.update(1.f / 60);
        for (int frame = 0; frame < 30; ++frame) {
            const Vec2 before = mover.getPosition();
            mover.update(1.f / 60);
            EXPECT_NEAR(mover.getPosition().distance(before), c.perFrame, 1e-4f)
                << c.direction.x << "," << c.direction.y;
        }
    }
}

TEST(Mover, TriggerCountsLimitHowOftenTheyFire)
{
    struct Case {
        int count;
        // A count of -1 sets no limit: the trigger goes on firing through the whole walk of 8
        // points at 1 point an update.
        int expectedFires;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {-1, 9}};
    for (const auto& c : cases) {
        Mover mover;
        mover.setVelocity(4);
        // The unit is within the radius for the whole walk to the point.
        walk(mover, {at(0, 0), at(8, 0, c.count, 50, "near")});
        int fires = 0;
        mover.setTrigerNotifier([&](const std::string& message) {
            EXPECT_EQ(message, "near");
            ++fires;
        });
        // More updates than the walk needs, so firing after the end of the route would be noticed.
        for (int frame = 0; frame < 20; ++frame)
            mover.update(0.25f);
        EXPECT_EQ(fires, c.expectedFires) << "count " << c.count;
    }
}

TEST(Mover, SnapsTheFacingToTheAllowedAngles)
{
    // y grows upwards, but facings are counted clockwise on screen from the right: down is 90,
    // left 180 and up 270.
    const Vec2 right{1, 0}, down{0, -1}, left{-1, 0}, up{0, 1};
    const Vec2 downRight{1, -1}, upRight{1, 1};
    // A facing is taken when the direction lies strictly less than the threshold from it; the
    // first match in the list wins, and with no match the old facing stays. So 45 degrees with a
    // threshold of 45 fits neither 0 nor 90 and keeps 180. With {0, 180} and 91, up at 270 fits
    // both, and 0 is chosen for standing first. Wherever the facing should change, the one before
    // differs from the one expected, so a mover that did nothing would fail.
    struct Case {
        const char* name;
        std::vector<unsigned> allowed;
        unsigned threshold;
        Vec2 direction;
        unsigned before, expected;
    } cases[] = {
        {"four: right", {0, 90, 180, 270}, 45, right, 90, 0},
        {"four: down", {0, 90, 180, 270}, 45, down, 0, 90},
        {"four: left", {0, 90, 180, 270}, 45, left, 0, 180},
        {"four: up", {0, 90, 180, 270}, 45, up, 0, 270},
        {"four: slant", {0, 90, 180, 270}, 45, Vec2{1, -0.5f}, 180, 0},
        {"four: diagonal keeps", {0, 90, 180, 270}, 45, downRight, 180, 180},
        {"four: just past 0 on the far side", {0, 90, 180, 270}, 45, getVectorByDirection(350), 90, 0},
        {"eight: diagonal", {0, 45, 90, 135, 180, 225, 270, 315}, 23, upRight, 0, 315},
        {"eight: down-left", {0, 45, 90, 135, 180, 225, 270, 315}, 23, Vec2{-1, -1}, 0, 135},
        {"eight: between sectors keeps", {0, 45, 90, 135, 180, 225, 270, 315}, 20, getVectorByDirection(22), 90, 90},
        {"two: up goes right", {0, 180}, 91, up, 180, 0},
        {"two: down-left", {0, 180}, 90, Vec2{-1, -3}, 0, 180},
        {"two: straight down keeps", {0, 180}, 90, down, 180, 180},
        {"first match wins", {0, 30}, 45, getVectorByDirection(20), 90, 0},
        {"none keeps", {}, 45, left, 0, 0},
        {"no threshold never matches", {0, 90}, 0, right, 90, 90},
    };
    for (const auto& c : cases) {
        Mover mover;
        mover.setAllowAngles(c.allowed);
        mover.setAngleThresold(c.threshold);
        mover.setCurrentAngle(c.before);
        // The facing is picked in this call, from the angles, threshold and current angle set
        // above.
        mover.setDirection(c.direction);
        EXPECT_EQ(mover.getCurrentAngle(), c.expected) << c.name;
    }
}

TEST(Mover, FacingFollowsTheWalk)
{
    Mover mover;
    mover.setAllowAngles({0, 90, 180, 270});
    mover.setAngleThresold(45);
    mover.setVelocity(4);
    // A closed walk right, down, left and up. It takes 2 + 4 + 2 + 4 = 12 updates, as the upright
    // sides go at half speed.
    walk(mover, {at(0, 0), at(2, 0), at(2, -2), at(0, -2), at(0, 0)});
    std::vector<unsigned> seen;
    mover.setOnChangePosition([&](const Vec2&, const Vec2&) {
        // Notes a facing only when it changes. The mover has to turn before it reports the new
        // place, or the facing seen here would lag behind.
        if (seen.empty() || seen.back() != mover.getCurrentAngle())
            seen.push_back(mover.getCurrentAngle());
    });
    for (int frame = 0; frame < 40; ++frame)
        mover.update(0.25f);
    EXPECT_EQ(seen, (std::vector<unsigned>{0, 90, 180, 270}));
}

// Repeated points give a direction of length zero, which has no angle and cannot be normalized by
// a plain division; positions must stay finite through it.
TEST(Mover, OddRoutesFinishWithoutNaN)
{
    struct Case {
        const char* name;
        std::vector<RoutePoint> points;
        float velocity, dt;
        // Without forward movement, from a speed or a frame time of zero or a speed below zero,
        // the route must neither finish nor lose a point, even when the mover already stands on
        // its only point.
        bool finishes;
    } cases[] = {
        {"one point", {at(5, 5)}, 60, 1.f / 60, true},
        {"repeated points", {at(5, 5), at(5, 5), at(5, 5)}, 60, 1.f / 60, true},
        {"zero-length segment inside", {at(0, 0), at(2, 0), at(2, 0), at(4, 0)}, 60, 1.f / 60, true},
        {"speed zero", {at(0, 0), at(10, 0)}, 0, 1.f / 60, false},
        {"paused frame", {at(0, 0), at(10, 0)}, 60, 0, false},
        {"one point at speed zero", {at(5, 5)}, 0, 1.f / 60, false},
        {"negative speed", {at(0, 0), at(10, 0)}, -60, 1.f / 60, false},
    };
    for (const auto& c : cases) {
        Mover mover;
        mover.setVelocity(c.velocity);
        walk(mover, c.points);
        const Vec2 start = mover.getPosition();
        int finishes = 0;
        mover.setOnFinish([&] { ++finishes; });
        for (int frame = 0; frame < 600; ++frame) {
            mover.update(c.dt);
            ASSERT_TRUE(finite(mover.getPosition())) << c.name << " frame " << frame;
        }
        // Updating goes on long after the short routes end, so this also shows that the finish is
        // reported once and not on each later update.
        EXPECT_EQ(finishes, c.finishes ? 1 : 0) << c.name;
        if (!c.finishes) {
            EXPECT_EQ(mover.getPosition(), start) << c.name;
            EXPECT_EQ(mover.getRoute().size(), c.points.size()) << c.name;
        }
    }
}

TEST(Mover, OnePointRouteFinishesOnTheNextUpdate)
{
    Mover mover;
    mover.setVelocity(30);
    int finishes = 0;
    mover.setOnFinish([&] { ++finishes; });
    mover.setRoute({at(7, 7)});
    // Setting a route with a point in it does not report the finish itself; that waits for the
    // next update.
    EXPECT_EQ(finishes, 0);
    // The point may be shifted by up to 2 on each axis; the rest is room for rounding.
    EXPECT_TRUE(mover.getPosition().fuzzyEquals({7, 7}, 2.001f));
    mover.update(1.f / 60);
    EXPECT_EQ(finishes, 1);

    // An empty route is different: its finish is reported inside setRoute(), with no update in
    // between.
    mover.setRoute({});
    EXPECT_EQ(finishes, 2);
}

TEST(Mover, StoppedMoverStillFiresTriggersAndReportsItsPlace)
{
    Mover mover;
    // Only the next point is looked at.
    walk(mover, {at(0, 0, 1, 5, "here"), at(1, 0, 1, 5, "later")});
    Journal journal;
    journal.attach(mover);
    mover.update(1.f / 60);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"trigger here", "at 0,0"}));
}

TEST(Mover, JittersEachPointUpToTwoPointsPerAxis)
{
    // A fixed seed makes the shifts the same in each run.
    engine::setRandomSeed(7);
    const std::vector<RoutePoint> lane = {at(0, 0), at(100, 0), at(100, 100)};
    Mover a, b;
    a.setRoute(lane);
    b.setRoute(lane);
    bool differ = false;
    for (size_t i = 0; i < lane.size(); ++i) {
        for (const Mover* m : {&a, &b}) {
            const Vec2 p = m->getRoute()[i].position;
            EXPECT_LE(std::fabs(p.x - lane[i].position.x), 2.f);
            EXPECT_LE(std::fabs(p.y - lane[i].position.y), 2.f);
        }
        // Each setRoute() draws its own shifts, so two movers on one lane walk beside each other;
        // a single differing point is enough to show it.
        differ = differ || !(a.getRoute()[i].position == b.getRoute()[i].position);
    }
    EXPECT_TRUE(differ);
    // The mover starts on the shifted first point, not on the one it was given, so it does not
    // begin with a step sideways.
    EXPECT_EQ(a.getPosition(), a.getRoute().front().position);
}

TEST(Mover, DynamicPointsFollowWhatTheBoardGives)
{
    const Vec2 followed{0, 20};
    Mover mover;
    mover.setVelocity(4);
    RoutePoint chase = at(10, 0);
    chase.setDynamic(true);
    walk(mover, {at(0, 0), chase});
    mover.update(0.25f, &followed);
    // Half a point straight up, 4 * 0.25 at half speed, is a step towards the followed (0, 20).
    // Heading for the point's own (10, 0) would have given (1, 0).
    EXPECT_TRUE(mover.getPosition().fuzzyEquals({0, 0.5f}));
    // The followed unit is gone: the point is its own position again, and stays so.
    ASSERT_EQ(mover.getRoute().size(), 1u);
    // The order of these two calls matters: asking once with nothing to follow ends the following
    // for good, so a place given later is ignored.
    EXPECT_EQ(mover.getRoute().front().target(nullptr), Vec2(10, 0));
    EXPECT_EQ(mover.getRoute().front().target(&followed), Vec2(10, 0));

    RoutePoint still = at(3, 4);
    // A point that was never made dynamic ignores the followed place from the start.
    EXPECT_EQ(still.target(&followed), Vec2(3, 4));
}

TEST(Mover, NotifierMayStartAnotherRoute)
{
    Mover mover;
    mover.setVelocity(4);
    walk(mover, {at(0, 0), at(1, 0, 1, 5, "turn"), at(2, 0)});
    int finishes = 0;
    mover.setOnFinish([&] { ++finishes; });
    // Replaces the route while update() is still working on it. Both new points must survive the
    // call, so the rest of the update may not drop one, use the old points or report a finish.
    mover.setTrigerNotifier([&](const std::string&) { mover.setRoute({at(50, 50), at(60, 50)}); });
    mover.update(0.25f);
    ASSERT_EQ(mover.getRoute().size(), 2u);
    EXPECT_NEAR(mover.getRoute().back().position.x, 60, 2.001f);
    EXPECT_EQ(finishes, 0);
}

TEST(Mover, NotifierMayEmptyTheRouteItWalks)
{
    Mover mover;
    // At 400 an update covers 100 points, well past the end of this route, so the mover would go
    // on to further points at once had the notifier not removed them.
    mover.setVelocity(400);
    walk(mover, {at(0, 0), at(1, 0, 1, 5, "end here"), at(2, 0)});
    int finishes = 0;
    mover.setOnFinish([&] { ++finishes; });
    mover.setTrigerNotifier([&](const std::string&) { mover.getRoute().clear(); });
    mover.update(0.25f);
    EXPECT_TRUE(mover.getRoute().empty());
    // A route emptied from inside counts as finished, and is reported once.
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(finite(mover.getPosition()));
}

TEST(Mover, RandomAngleIsOneOfTheAllowed)
{
    Mover mover;
    // With no allowed angles there is nothing to choose from and the answer is 0.
    EXPECT_EQ(mover.getRandomAngle(), 0);
    mover.setAllowAngles({0, 90, 180, 270});
    engine::setRandomSeed(3);
    std::vector<int> seen(4);
    for (int i = 0; i < 200; ++i) {
        const float angle = mover.getRandomAngle();
        // A multiple of 90 makes angle / 90 the index of its counter, 270 going to 3.
        ASSERT_EQ(std::fmod(angle, 90.f), 0) << angle;
        ++seen[static_cast<int>(angle) / 90];
    }
    for (int count : seen)
        EXPECT_GT(count, 20);
}

TEST(Mover, LoadAddsAnglesAndTruncatesTheThreshold)
{
    pugi::xml_document doc;
    doc.load_string(R"(<mover><params><allowangles value="0, 90,180,270"/><thresold value="45.9"/></params></mover>)");
    Mover mover;
    mover.load(doc.child("mover"));
    EXPECT_EQ(mover.getAllowAngles(), (std::vector<unsigned>{0, 90, 180, 270}));
    EXPECT_EQ(mover.getAngleThresold(), 45u);
    mover.load(doc.child("mover"));
    // Loading adds to the list and does not clear it, so a second load of the same node gives 4 +
    // 4 angles, repeats included.
    EXPECT_EQ(mover.getAllowAngles().size(), 8u);

    pugi::xml_document odd;
    odd.load_string(R"(<mover><params><allowangles value="90,up,,-5"/><thresold value="-3"/></params></mover>)");
    Mover other;
    other.load(odd.child("mover"));
    // Entries that are no number, empty or negative are left out and the rest are kept. A negative
    // threshold becomes 0 and does not wrap round to a huge unsigned value.
    EXPECT_EQ(other.getAllowAngles(), (std::vector<unsigned>{90}));
    EXPECT_EQ(other.getAngleThresold(), 0u);
}

TEST(Mover, AngleHelpersUseScreenDegrees)
{
    struct Case {
        Vec2 v;
        float degrees;
    } cases[] = {{{1, 0}, 0}, {{0, -1}, 90}, {{-1, 0}, 180}, {{0, 1}, 270}, {{1, -1}, 45}, {{-1, 1}, 225}};
    for (const auto& c : cases) {
        // The raw angle can be negative, up being -90, so it is brought into 0 to 360 first: -90 +
        // 360 = 270, while 0 + 360 comes back to 0.
        EXPECT_NEAR(std::fmod(getDirectionByVector(c.v) + 360, 360.f), c.degrees, 1e-4f) << c.v.x << "," << c.v.y;
        EXPECT_TRUE(getVectorByDirection(c.degrees).fuzzyEquals(c.v.normalized())) << c.degrees;
    }
    EXPECT_NEAR(getDirectionByVector({0, 1}), -90, 1e-4f);
    // The turn from up to right is clockwise and counts as positive.
    EXPECT_NEAR(getAngle({0, 1}, {1, 0}), 90, 1e-4f);
}

// The facing is decided by a cheap angle away from sector bounds and reused
// while the direction barely turns; it must agree with the plain rule always.
TEST(Mover, FacingAgreesWithTheExactAngleEverywhere)
{
    struct Set {
        std::vector<unsigned> allowed;
        unsigned threshold;
    } sets[] = {
        {{0, 90, 180, 270}, 45}, {{0, 45, 90, 135, 180, 225, 270, 315}, 23}, {{0, 180}, 90},
        {{350, 30, 200}, 20},    {{10, 100}, 200},
    };
    // The plain rule, worked out afresh on each call. A sector that starts below 0 is split in
    // two: 0 with a threshold of 45 takes angles under 45 and those over 315. Both bounds are
    // exclusive, and the order of the list decides between overlapping sectors.
    auto expected = [](const Set& set, Vec2 direction, unsigned before) {
        float angle = getDirectionByVector(direction);
        while (angle < 0)
            angle += 360;
        const int t = static_cast<int>(set.threshold);
        for (unsigned a : set.allowed) {
            const int low = static_cast<int>(a) - t;
            const bool inside = low >= 0 ? (low < angle && angle < a + t) : (angle < a + t || angle > low + 360);
            if (inside)
                return a;
        }
        return before;
    };
    engine::setRandomSeed(11);
    for (const auto& set : sets) {
        Mover mover;
        mover.setAllowAngles(set.allowed);
        mover.setAngleThresold(set.threshold);
        unsigned before = 0;
        Vec2 direction{1, 0};
        // The small turns are at most 0.009 degrees a step, which is where the mover may reuse its
        // last answer; the jumps make sure it also notices when it may not.
        for (int i = 0; i < 20000; ++i) {
            // Mostly small turns, as a walk gives; now and then a jump, and
            // directions right on a bound.
            if (i % 97 == 0)
                direction = getVectorByDirection(static_cast<float>(lrand48() % 360));
            else if (i % 53 == 0)
                direction = {static_cast<float>(lrand48() % 200) - 100, static_cast<float>(lrand48() % 200) - 100};
            else
                direction = getVectorByDirection(getDirectionByVector(direction) + 0.003f * (lrand48() % 7 - 3));
            mover.setDirection(direction);
            // The expected facing is carried from step to step, because between sectors the right
            // answer is whatever was chosen before.
            before = expected(set, direction, before);
            ASSERT_EQ(mover.getCurrentAngle(), before)
                << "step " << i << " direction " << direction.x << "," << direction.y;
        }
    }
}
