// One frame of a crowded battle: the board's update with towers, creeps and
// bullets in flight, built from the bundled unit files and run headless,
// against a bare loop doing the same all-pairs distance tests and position
// updates on plain structs. The "x_bare" counter is the ratio of the two.
#include "battle/ObjectsLayer.h"
#include "battle/WaveGenerator.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "progress/store/UserData.h"
#include "units/Bullet.h"
#include "units/Unit.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kFrame = 1.f / 60.f;
constexpr int kTowers = 40;
constexpr int kBullets = 300;
constexpr float kWidth = 2000;
constexpr float kHeight = 1000;

void boot()
{
    // A static's initialiser runs once, so each benchmark can call boot and only the first call
    // sets things up.
    static const bool booted = [] {
        engine::setLogEcho(false);
        engine::Director& director = engine::Director::shared();
        director.setRenderer(nullptr);
        auto& files = engine::FileUtils::shared();
        files.setResourceRoot(SW_CONTENT_DIR);
        files.setSearchPaths({""});
        // A fixed seed gives every process the same sequence of random numbers.
        engine::setRandomSeed(7);
        return true;
    }();
    (void)booted;
}

// Five rows across the map, walked back and forth.
Route snake()
{
    Route lane;
    for (int row = 0; row < 5; ++row) {
        // Rows lie at y 100, 300, 500, 700 and 900. Row 0 ends at (1950, 100) and row 1 starts at
        // (1950, 300), so the turns are straight up the edge.
        const float y = 100.f + 200.f * static_cast<float>(row);
        const bool east = row % 2 == 0;
        lane.emplace_back(engine::Vec2{east ? 50.f : kWidth - 50, y});
        lane.emplace_back(engine::Vec2{east ? kWidth - 50 : 50.f, y});
    }
    return lane;
}

// A point a fraction of the way along the first three rows.
engine::Vec2 alongSnake(float t)
{
    // A row is 1900 long, three are 5700. For t = 0.5, run is 2850: row 1, 950 into it, walked
    // westwards, which is (1000, 300).
    const float run = (kWidth - 100) * 3 * t;
    // At t = 1 the division gives 3, which is held to the last of the three rows.
    const int row = std::min(2, static_cast<int>(run / (kWidth - 100)));
    const float x = std::fmod(run, kWidth - 100);
    return {row % 2 == 0 ? 50 + x : kWidth - 50 - x, 100.f + 200.f * static_cast<float>(row)};
}

// A live board kept at a steady load: the constructor sets up the level and towers, starts a wave
// and fills the field, and topUp is called again between frames to replace what was lost. The
// towers must be there before the first topUp, which picks its shooters from them.
class Battle {
public:
    explicit Battle(int creeps) : m_creeps(creeps)
    {
        m_layer = engine::make_intrusive<ObjectsLayer>();
        m_layer->setGameArea({kWidth, kHeight});
        pugi::xml_document doc;
        // The level has no routes or waves of its own; the creeps come from topUp.
        doc.load_string("<map><normal healths=\"1000000\"/><routes/><waves/></map>");
        board().loadLevel(1, GameMode::normal, doc.document_element(), "bench");
        for (int i = 0; i < kTowers; ++i) {
            auto tower = Unit::create("ini/units/towers", i % 2 == 0 ? "scorp1.xml" : "mortar1.xml");
            // Four rows of ten, lying between the lanes. Tower 23 stands at (670, 600) and, being
            // odd, is a mortar.
            tower->setPosition(100.f + static_cast<float>(i % 10) * 190.f, 200.f + static_cast<float>(i / 10) * 200.f);
            board().addUnit(tower);
            m_towers.push_back(tower);
        }
        // The board's update runs in full only once a wave has started.
        board().onStartWave(WaveInfo{});
        topUp();
    }
    // The wave generator is shared and outlives this battle, so it is cleared too, or its state
    // would reach the next one.
    ~Battle() { board().clear(); WaveGenerator::shared().clear(); }

    GameBoard& board() { return m_layer->getGameBoard(); }

    // Creeps that died or arrived and bullets that landed are replaced.
    void topUp()
    {
        // Counted afresh from the board, since units leave it by themselves during an update.
        int creeps = 0;
        int bullets = 0;
        for (const auto& unit : board().getUnits()) {
            creeps += unit->getType() == UnitType::creep;
            bullets += dynamic_cast<Bullet*>(unit.get()) != nullptr;
        }
        static const Route lane = snake();
        // The counter goes up even when no creep was made, so a failure leaves the board one short
        // instead of looping for ever. Every fourth number is a wisp, the rest are ghouls.
        for (; creeps < m_creeps; ++creeps) {
            const float t = static_cast<float>(engine::random01());
            // Far too tough to die while measured.
            auto creep = board().createCreep(creeps % 4 == 0 ? "wisp" : "ghoul", lane, alongSnake(t), 1, 1e6f);
            if (creep)
                m_targets.push_back(creep);
        }
        // With no targets there is nothing to index, so no bullets are made. The shooter follows
        // from the bullet's number, which takes the towers in turn and so alternates bolts and
        // shells.
        for (; bullets < kBullets && !m_targets.empty(); ++bullets) {
            Unit* shooter = m_towers[static_cast<size_t>(bullets) % m_towers.size()].get();
            const auto& target = m_targets[static_cast<size_t>(engine::random01() * static_cast<double>(m_targets.size()))];
            const char* path = shooter->getName() == "scorp" ? "ini/units/towers/scorp_bolt.xml" : "ini/units/towers/mortar_shell.xml";
            auto bullet = Bullet::create(path, shooter, target, 0, shooter->getPosition());
            if (!bullet)
                break;
            bullet->setType(UnitType::tower);
            board().addUnit(bullet);
        }
        // m_targets holds references of its own, so creeps gone from the board would stay alive
        // and go on being aimed at if they were not dropped here.
        std::erase_if(m_targets, [this](const auto& t) { return !board().isOnBoard(t.get()); });
    }

    [[nodiscard]] size_t size() const { return m_layer->getGameBoard().getUnits().size(); }

private:
    int m_creeps;
    engine::IntrusivePtr<ObjectsLayer> m_layer;
    std::vector<engine::IntrusivePtr<Unit>> m_towers;
    std::vector<engine::IntrusivePtr<Unit>> m_targets;
};

// The same work on plain structs: every attacker tests every unit's side,
// area and distance, keeps one target, and everything that moves moves.
struct Plain {
    // A radius of 0 marks a unit that does not look for targets: creeps and bullets.
    float x, y, vx, vy, radius, health;
    // 1 for towers and bullets, 2 for creeps.
    int side;
    // An index into the same vector, or -1 for none; it holds only while the order of the units
    // stays the same.
    int target;
};

std::vector<Plain> plainBattle(int creeps)
{
    std::vector<Plain> units;
    // Towers come first, at indices 0 to 39, on the same grid as in Battle. The creeps' indices
    // start at kTowers, which the bullets' targets below rely on.
    for (int i = 0; i < kTowers; ++i)
        units.push_back({100.f + static_cast<float>(i % 10) * 190.f, 200.f + static_cast<float>(i / 10) * 200.f, 0, 0,
                         200, 100, 1, -1});
    for (int i = 0; i < creeps; ++i) {
        // Spaced evenly instead of at random, so each rebuild gives the same battle.
        const engine::Vec2 p = alongSnake(static_cast<float>(i) / static_cast<float>(creeps));
        units.push_back({p.x, p.y, 32, 0, 0, 1e6f, 2, -1});
    }
    // Bullets share the creeps out in turn: with 100 creeps, bullet 250 chases index 40 + 50 = 90.
    // The max avoids a remainder by zero when there are no creeps.
    for (int i = 0; i < kBullets; ++i)
        units.push_back({500, 500, 0, 0, 0, 1, 1, kTowers + i % std::max(creeps, 1)});
    return units;
}

void plainTargets(std::vector<Plain>& units)
{
    const size_t count = units.size();
    for (size_t a = 0; a < count; ++a) {
        Plain& attacker = units[a];
        if (attacker.radius == 0)
            continue;
        attacker.target = -1;
        // Stops at the first unit in range, so the lowest index wins, not the nearest.
        for (size_t t = 0; t < count && attacker.target < 0; ++t) {
            const Plain& u = units[t];
            // Units within 5 of the map's edge, or beyond it, cannot be chosen.
            if (u.side == attacker.side || u.health <= 0 || u.x <= 5 || u.x >= kWidth - 5 || u.y <= 5 ||
                u.y >= kHeight - 5)
                continue;
            const float dx = u.x - attacker.x;
            const float dy = u.y - attacker.y;
            // Squares are compared to save a root. For radius 200 the limit is 40000, and a unit
            // off by (120, 160) comes to exactly that and is in range.
            if (dx * dx + dy * dy <= attacker.radius * attacker.radius)
                attacker.target = static_cast<int>(t);
        }
    }
}

void plainFrame(std::vector<Plain>& units)
{
    // Targets are chosen before anything moves, so all the towers judge the same positions.
    plainTargets(units);
    for (Plain& u : units) {
        // Only bullets have both a target and no radius. Towers with a target take the other
        // branch, where their zero speed keeps them in place.
        if (u.target >= 0 && u.radius == 0) {
            const Plain& t = units[static_cast<size_t>(u.target)];
            const float dx = t.x - u.x;
            const float dy = t.y - u.y;
            // The small addition avoids dividing zero by zero when a bullet sits exactly on its
            // target.
            const float d = std::sqrt(dx * dx + dy * dy) + 1e-3f;
            // 600 a second is 10 units a frame. Bullets do not land here, so the number of units
            // stays constant.
            u.x += dx / d * 600 * kFrame;
            u.y += dy / d * 600 * kFrame;
        } else {
            u.x += u.vx * kFrame;
            u.y += u.vy * kFrame;
        }
    }
}

double bareNanoseconds(int creeps, void (*frame)(std::vector<Plain>&))
{
    std::vector<Plain> units = plainBattle(creeps);
    constexpr int frames = 200;
    // The clock starts after the battle is built, so only the frames are averaged.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        frame(units);
        benchmark::DoNotOptimize(units.data());
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    return std::chrono::duration<double, std::nano>(elapsed).count() / frames;
}

} // namespace

static void BM_BoardUpdate(benchmark::State& state)
{
    // Must come before the battle, whose unit files are found through the resource root set there.
    boot();
    const int creeps = static_cast<int>(state.range(0));
    Battle battle(creeps);
    // The bare frame runs beside each board frame, so a busy machine slows both alike.
    std::vector<Plain> plain = plainBattle(creeps);
    double total = 0;
    double bare = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Topping up and the bare frame stay out of the benchmark's reported time. The two sums
        // for x_bare use their own clock readings and do not depend on the pause.
        state.PauseTiming();
        battle.topUp();
        // The bare battle restarts every 200 frames, before its creeps walk off the map.
        if (frames % 200 == 0)
            plain = plainBattle(creeps);
        const auto bareStart = std::chrono::steady_clock::now();
        plainFrame(plain);
        benchmark::DoNotOptimize(plain.data());
        bare += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - bareStart).count();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        battle.board().update(kFrame);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    state.counters["units"] = static_cast<double>(battle.size());
    // Both sums cover the same number of frames, so they divide directly: 3 means the board took
    // three times as long as the bare loop.
    state.counters["x_bare"] = bare > 0 ? total / bare : 0;
}
// The argument is the number of creeps; with the towers and bullets, 800 aims at 1140 units on the
// board.
BENCHMARK(BM_BoardUpdate)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);

// The board's own quadratic share of the frame: choosing every attacker's targets.
static void BM_TargetRefresh(benchmark::State& state)
{
    boot();
    const int creeps = static_cast<int>(state.range(0));
    Battle battle(creeps);
    double total = 0;
    int64_t frames = 0;
    // The board is not updated or topped up between refreshes, so the loop repeats the search over
    // the crowd the constructor placed.
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        battle.board().refreshTargetsForTowers();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        ++frames;
    }
    // A mean over 200 frames, which is why the board's total is also divided by its frames below.
    // plainTargets moves nothing, so each of those frames does the same search.
    const double bare = bareNanoseconds(creeps, plainTargets);
    state.counters["x_bare"] = frames > 0 ? total / static_cast<double>(frames) / bare : 0;
}
BENCHMARK(BM_TargetRefresh)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);

static void BM_BareLoop(benchmark::State& state)
{
    // The bare frame timed by itself, for an absolute figure beside the ratios.
    std::vector<Plain> units = plainBattle(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        plainFrame(units);
        benchmark::DoNotOptimize(units.data());
    }
}
BENCHMARK(BM_BareLoop)->Arg(100)->Arg(200)->Arg(400)->Arg(800)->Unit(benchmark::kMicrosecond);
