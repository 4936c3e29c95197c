// A battle's per-frame unit work without the units: 1,000 movers walking
// zig-zag routes and 1,000 damage records with running slows and burns,
// against a bare loop doing the same vector arithmetic on plain arrays.
// The ratio of the two is what to watch; on a shared machine run both
// interleaved: --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include "engine/base/Random.h"
#include "units/Mover.h"
#include "units/kxEffect.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using engine::Vec2;

namespace {
constexpr int kUnits = 1000;
constexpr int kPoints = 64;
// One simulated frame lasts 1/60 s however long the real iteration takes, so the work does not
// depend on the speed of the machine.
constexpr float kFrame = 1.f / 60.f;
// 90 frames are 1.5 s, as long as the slow lasts, and shorter than the burns of the bare loop, so
// units stay under effects for nearly the whole run.
constexpr int kHitEvery = 90;

// Builds a route of 64 points, 40 apart in x, with y jumping between rows. The seed shifts the
// whole route a little so that units do not all walk the same line: point 3 with seed 10 is (120 +
// 3, 60 + 0 + 10) = (123, 70).
std::vector<RoutePoint> zigzag(int seed)
{
    std::vector<RoutePoint> route;
    for (int i = 0; i < kPoints; ++i)
        route.emplace_back(Vec2{40.f * i + seed % 7, (i % 2) * 60.f + (i % 3) * 25.f + seed % 11});
    return route;
}

struct Burner {
    std::unique_ptr<kxEffect> effect = std::make_unique<kxEffect>(nullptr);
};

// The one attacker all victims are hit by. The bare loop repeats these numbers by hand: its burn
// of 13 for 3 s is fire plus ice (10 + 3, 2 + 1), and its slow is the same 0.6 for 1.5 s. Change
// both places together.
kxEffect& attackerRecord()
{
    static kxEffect attacker(nullptr);
    attacker.fireRate = 10;
    attacker.fireTime = 2;
    attacker.iceRate = 3;
    attacker.iceTime = 1;
    attacker.velocityRate = 0.6f;
    attacker.velocityTime = 1.5f;
    return attacker;
}
} // namespace

static void BM_MoversAndEffects(benchmark::State& state)
{
    engine::setRandomSeed(1);
    std::vector<Mover> movers(kUnits);
    std::vector<Vec2> nodePositions(kUnits);
    std::vector<Burner> victims(kUnits);
    const kxEffect& attacker = attackerRecord();
    float health = 0;
    for (int i = 0; i < kUnits; ++i) {
        Mover& mover = movers[i];
        mover.setAllowAngles({0, 45, 90, 135, 180, 225, 270, 315});
        mover.setAngleThresold(23);
        mover.setDefaultVelocity(60);
        mover.setVelocity(60);
        // Stands in for moving a node: each mover writes to its own slot. The array is captured by
        // reference, so it must not be resized or go away while the movers run.
        mover.setOnChangePosition([&nodePositions, i](const Vec2& p, const Vec2&) { nodePositions[i] = p; });
        mover.setRoute(zigzag(i));
    }
    long frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kUnits; ++i) {
            kxEffect& effect = *victims[i].effect;
            // Adding i spreads the hits: unit 0 is hit on frame 0, unit 89 on frame 1. About 11 of
            // the 1,000 units are hit in a frame, instead of all of them on every ninetieth.
            if ((frame + i) % kHitEvery == 0)
                effect.applyEffects(attacker);
            effect.update(kFrame);
            // Starts from the default velocity each frame, so a slow does not compound: a rate of
            // 0.6 gives 36 every time.
            movers[i].setVelocity(movers[i].getDefaultVelocity() * effect.computeMoveVelocityRate());
            health -= effect.computeExtendedDamage(kFrame);
            movers[i].update(kFrame);
            // An empty route means the walk is over. A new one keeps every unit moving, so later
            // iterations do as much work as early ones.
            if (movers[i].getRoute().empty())
                movers[i].setRoute(zigzag(i));
        }
        ++frame;
        benchmark::DoNotOptimize(nodePositions.data());
        benchmark::DoNotOptimize(health);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_MoversAndEffects);

// The baseline: the same steps on plain arrays, with nothing a real unit
// needs beyond the arithmetic (no facing, no triggers, no callbacks).
static void BM_BareLoop(benchmark::State& state)
{
    struct Bare {
        std::vector<Vec2> route;
        size_t next = 0;
        Vec2 position;
        float velocity = 60;
        float slowRate = 1, slowLeft = 0, burnRate = 0, burnLeft = 0;
    };
    std::vector<Bare> units(kUnits);
    std::vector<Vec2> nodePositions(kUnits);
    for (int i = 0; i < kUnits; ++i)
        for (const auto& point : zigzag(i))
            units[i].route.push_back(point.position);
    float health = 0;
    long frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < kUnits; ++i) {
            Bare& u = units[i];
            if ((frame + i) % kHitEvery == 0) {
                // A new hit keeps the stronger rate and the longer time instead of adding up. The
                // slow uses min because a lower rate is the stronger slow.
                u.burnRate = std::max(u.burnRate, 13.f);
                u.burnLeft = std::max(u.burnLeft, 3.f);
                u.slowRate = std::min(u.slowRate, 0.6f);
                u.slowLeft = std::max(u.slowLeft, 1.5f);
            }
            // Taken before burnLeft is reduced, so the last frame of a burn is charged for just
            // the time left: with 0.01 s to go it costs 0.01 * 13. The rate is cleared after the
            // damage for the same reason.
            const float ran = std::min(kFrame, u.burnLeft);
            u.burnLeft = std::max(0.f, u.burnLeft - kFrame);
            u.slowLeft = std::max(0.f, u.slowLeft - kFrame);
            if (u.slowLeft <= 0)
                u.slowRate = 1;
            health -= ran * u.burnRate;
            if (u.burnLeft <= 0)
                u.burnRate = 0;
            const float step = u.velocity * u.slowRate * kFrame;
            Vec2 delta;
            // Skips the points closer than one step (1 unit at full speed, 0.6 when slowed), so a
            // unit does not circle a point it cannot land on exactly.
            while (u.next < u.route.size()) {
                delta = u.route[u.next] - u.position;
                if (!(delta.length() < step))
                    break;
                ++u.next;
            }
            delta = delta.normalized();
            // Vertical movement is half as fast as horizontal: with a step of 1 a unit goes 1
            // sideways, 0.5 straight up and about 0.85 on a diagonal.
            u.position += delta * (step * (std::fabs(delta.x) + 1) / 2);
            nodePositions[i] = u.position;
            if (u.next == u.route.size()) {
                u.next = 0;
                u.position = u.route.front();
            }
        }
        ++frame;
        benchmark::DoNotOptimize(nodePositions.data());
        benchmark::DoNotOptimize(health);
    }
    state.SetItemsProcessed(state.iterations() * kUnits);
}
BENCHMARK(BM_BareLoop);
