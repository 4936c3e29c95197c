/*
 * Plays one level of the game without a player and gathers the figures of the run. start() puts
 * the battle screen on the director and fills the lists of tower types, places and route layers
 * that the bot chooses from. After that each frame is bracketed by beforeFrame(), where the bot
 * spends money and calls waves, and afterFrame(), which updates the counters and ends the run. A
 * listener on the shared wave generator hashes the board between waves, and conclude() fills in
 * the outcome once. Scores, waves and unit data live in process-wide singletons, so start() clears
 * the score counter and the wave generator before it builds the scene.
 */
#include "host/Autoplay.h"

#include "battle/GameBoard.h"
#include "battle/WaveGenerator.h"
#include "battle/screen/GameScene.h"
#include "battle/screen/GameLayer.h"
#include "battle/screen/TowerPlace.h"
#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/store/UserData.h"
#include "units/Unit.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace host {
using engine::Vec2;

namespace {

constexpr const char* kTowerDir = "ini/units/towers";
// Tag of the bot's wave listener.
constexpr int kWaveTag = 0x5a17;
// The bot thinks twice a second of game time; a player is not faster.
constexpr long kTurnFrames = 30;

// Running 64-bit FNV-1a hash: each byte is xored in before the multiplication, so the order of the
// calls matters as much as the values. Numbers go in as their bytes in memory, so equal hashes are
// to be expected only between machines of the same byte order.
class Hasher {
public:
    void bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_hash ^= p[i];
            m_hash *= 0x100000001b3ULL;
        }
    }
    // Takes the bit pattern and does not round, so the smallest difference in a position or a
    // health changes the hash. An int argument would be ambiguous between this overload and the
    // int64_t one, which is why the callers cast.
    void number(float value)
    {
        // Equal floats hash equal, whatever the sign of zero.
        if (value == 0)
            value = 0;
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bytes(&bits, sizeof bits);
    }
    void number(int64_t value) { bytes(&value, sizeof value); }
    void text(const std::string& value)
    {
        // The length goes first so that neighbouring strings cannot run together: "ab" then "c"
        // hashes differently from "a" then "bc".
        number(static_cast<int64_t>(value.size()));
        bytes(value.data(), value.size());
    }
    [[nodiscard]] uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash = 0xcbf29ce484222325ULL;
};

// How much of the routes' main lanes a tower at p reaches: the longer a creep
// walks in range, the more shots it takes.
float routeCoverage(Vec2 p, float reach, const std::vector<TripleRoute>& routes)
{
    constexpr float kStepLength = 8;
    float covered = 0;
    for (const TripleRoute& route : routes) {
        const Route& lane = route.main;
        // Written as i + 1 < size() because size() - 1 would wrap around on an empty lane.
        for (size_t i = 0; i + 1 < lane.size(); ++i) {
            const Vec2 a = lane[i].position, b = lane[i + 1].position;
            const float length = std::hypot(b.x - a.x, b.y - a.y);
            // A segment is cut into equal steps of about kStepLength, and each step counts in full
            // when its midpoint is within reach. A segment of 100 gives 12 steps of 8.33; one of 5
            // gives a single step, so it counts whole or not at all.
            const int steps = std::max(1, static_cast<int>(length / kStepLength));
            for (int k = 0; k < steps; ++k) {
                const Vec2 q = a + (b - a) * ((static_cast<float>(k) + 0.5f) / static_cast<float>(steps));
                if (std::hypot(q.x - p.x, q.y - p.y) <= reach)
                    covered += length / static_cast<float>(steps);
            }
        }
    }
    return covered;
}

// UnitLayer::any matches on either side: a tower that targets any covers each layer, and a route
// of layer any is covered by a tower with at least one target.
bool covers(const std::vector<UnitLayer>& targets, UnitLayer layer)
{
    return std::any_of(targets.begin(), targets.end(),
                       [layer](UnitLayer t) { return t == layer || t == UnitLayer::any || layer == UnitLayer::any; });
}

// Returns -1 for a name without unit data. start() and upgrade() take a negative cost to mean that
// the tower cannot be had.
int towerCost(const std::string& name, int level)
{
    IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(name);
    return data ? data->get_cost(ModelStorage::shared(), level) : -1;
}

} // namespace

// Units are hashed in the order the board lists them, so two boards with the same units in a
// different order differ. Two runs can be compared wave by wave to find where they first part.
uint64_t boardHash(const GameBoard& board)
{
    Hasher h;
    auto& scores = ScoreCounter::shared();
    for (int id : {kScoreSilver, kScoreGold, kScoreHealth})
        h.number(static_cast<int64_t>(scores.getMoney(id)));
    h.number(static_cast<int64_t>(WaveGenerator::shared().getWaveIndex()));
    h.number(static_cast<int64_t>(board.getFinishParams().scoresEarnedByKills));
    h.number(static_cast<int64_t>(board.getFinishParams().scoresInvestedInTowers));
    auto unit = [&h](const Unit& u) {
        h.text(u.getName());
        h.number(static_cast<int64_t>(u.getType()));
        h.number(static_cast<int64_t>(u.getLevel()));
        h.number(u.getPosition().x);
        h.number(u.getPosition().y);
        h.number(u.getCurrentHealth());
    };
    // The count before each list marks where it ends, so a unit that moves from the living to the
    // dying changes the hash even if its own figures stay the same.
    h.number(static_cast<int64_t>(board.getUnits().size()));
    for (const auto& u : board.getUnits())
        unit(*u);
    h.number(static_cast<int64_t>(board.getDyingUnits().size()));
    for (const auto& u : board.getDyingUnits())
        unit(*u);
    return h.value();
}

std::string AutoplayResult::json() const
{
    // Hashes are written as strings of 16 hex digits, since many JSON readers hold numbers as
    // doubles and would lose the low bits of a 64-bit value.
    auto hex = [](uint64_t value) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%016" PRIx64, value);
        return std::string(buf);
    };
    std::string out = "{\"level\":" + std::to_string(options.level) + ",\"mode\":\"" + gameModeToStr(options.mode) +
                      "\",\"seed\":" + std::to_string(options.seed) + ",\"bot\":\"" +
                      (options.bot == Bot::idle ? "idle" : "reference") + "\",\"upgrades\":\"" +
                      (options.allUpgrades ? "all" : "none") + "\",\"result\":\"" + result +
                      "\",\"stars\":" + std::to_string(stars) + ",\"lives\":" + std::to_string(lives) +
                      ",\"killed\":" + std::to_string(creepsKilled) + ",\"earned\":" + std::to_string(moneyEarned) +
                      ",\"spent\":" + std::to_string(moneySpent) + ",\"frames\":" + std::to_string(frames) +
                      ",\"busiest\":{\"frame\":" + std::to_string(busiestFrame) +
                      ",\"creeps\":" + std::to_string(busiestCreeps) + "}";
    if (drawCallsMax > 0)
        out += ",\"draws\":{\"max\":" + std::to_string(drawCallsMax) + ",\"frame\":" +
               std::to_string(drawCallsMaxFrame) + ",\"busiest\":" + std::to_string(drawCallsBusiest) + "}";
    out += ",\"waves\":[";
    for (size_t i = 0; i < waves.size(); ++i) {
        out += (i ? ",{" : "{") + std::string("\"wave\":") + std::to_string(waves[i].wave) +
               ",\"frame\":" + std::to_string(waves[i].frame) + ",\"hash\":\"" + hex(waves[i].hash) + "\"}";
    }
    out += "],\"hash\":\"" + hex(finalHash) + "\"}";
    return out;
}

Autoplay::Autoplay(const AutoplayOptions& options) : m_options(options) { m_result.options = options; }

// The wave listener captures this, so it has to be taken off the shared generator before the
// object is gone.
Autoplay::~Autoplay()
{
    WaveGenerator::shared().remove(kWaveTag);
}

// Dereferences m_layer, so it may be called only after start() has built the battle screen.
GameBoard& Autoplay::board() const { return m_layer->getGameBoard(); }

// Returns true even when no tower type or place qualifies: build() and upgrade() then find nothing
// to do and the bot only calls waves.
bool Autoplay::start()
{
    const std::string file = "ini/maps/map" + std::to_string(m_options.level) + ".xml";
    if (!engine::FileUtils::shared().isFileExist(file)) {
        engine::log("autoplay: there is no level file '%s'", file.c_str());
        return false;
    }
    if (m_options.allUpgrades)
        learnAllUpgrades();
    ScoreCounter::shared().clear();
    WaveGenerator::shared().clear();
    // A wave's start closes the one before it.
    WaveGenerator::shared().add(kWaveTag, [this](int started, int) {
        // Wave 1 has none before it to close; the start of wave 3 records wave 2 with the current
        // frame. The last wave has no successor, so conclude() records it. The listener is
        // registered before the scene exists, hence the check of m_layer.
        if (started > 1 && m_layer)
            m_result.waves.push_back({started - 1, m_frame, boardHash(board())});
    });
    engine::IntrusivePtr<GameScene> scene = GameScene::create(m_options.level, m_options.mode);
    m_layer = scene ? scene->getGameLayer() : nullptr;
    m_scene = scene;
    if (!m_layer) {
        engine::log("autoplay: the battle screen of level %d could not be built", m_options.level);
        return false;
    }
    auto& director = engine::Director::shared();
    if (director.getRunningScene())
        director.replaceScene(m_scene.get());
    else
        director.runWithScene(m_scene.get());
    // The starting lives stand in the result until conclude() replaces them.
    m_result.lives = ScoreCounter::shared().getMoney(kScoreHealth);

    for (const auto& [name, data] : DataStorage::shared().units) {
        // What the build menu would offer: the player's towers, unlocked and not kept out of this level.
        if (!data || !data->user_unit || towerCost(name, 1) < 0 || m_layer->isTowerExcluded(name) ||
            UserData::shared().tower_upgradeLevel(name) <= 0)
            continue;
        // A look at the first level says what the tower can shoot at.
        auto probe = Unit::create(kTowerDir, name + "1.xml");
        if (probe && probe->getType() == UnitType::tower)
            m_towerTypes.push_back({name, probe->getAllowTargets()});
    }
    // Places are ranked before it is known which tower will stand on them, so the longest
    // first-level radius among the offered types is used for all. The place's own factor scales
    // it: a radius of 200 at a factor of 1.5 is measured as 300.
    float reach = 0;
    for (const TowerType& type : m_towerTypes)
        if (auto data = DataStorage::shared().findUnit(type.name))
            reach = std::max(reach, data->get_radius(ModelStorage::shared(), 1));
    const auto& routes = board().getCreepsRoutes();
    std::vector<std::pair<float, engine::IntrusivePtr<TowerPlace>>> near;
    for (const auto& place : m_layer->getTowerPlaces()) {
        const float covered = routeCoverage(place->getPosition(), reach * place->getRateRadius(), routes);
        if (place->getActive() && covered > 0)
            near.emplace_back(covered, place);
    }
    // The stable sort leaves places of equal coverage in the layer's order, so the bot's choices
    // do not hang on how the sort treats ties.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // A null tower marks the place as free; build() and upgrade() both rely on this.
    for (const auto& entry : near)
        m_places.emplace_back(entry.second, nullptr);
    for (const TripleRoute& route : routes)
        if (std::find(m_routeLayers.begin(), m_routeLayers.end(), route.layer) == m_routeLayers.end())
            m_routeLayers.push_back(route.layer);
    return true;
}

void Autoplay::learnAllUpgrades()
{
    // Towers read their figures from the model when they are built, so this
    // must come before the scene; the saves are the run's throwaway ones.
    int learned = 0;
    for (const auto& [name, data] : DataStorage::shared().units) {
        if (!data)
            continue;
        for (const auto& upgrade : data->upgrades) {
            if (upgrade && !ModelStorage::shared().is_learned(name, upgrade->name)) {
                ModelStorage::shared().learn(name, upgrade->name);
                ++learned;
            }
        }
    }
    engine::logDebug("autoplay: learned %d upgrades", learned);
}

// Needs at least one wave icon, which both callers check. The silver paid for the call is measured
// as the change of the counter across startWave(), so 100 before and 115 after adds 15 to the
// earnings. A drop counts as nothing.
void Autoplay::callWave()
{
    engine::logDebug("autoplay: frame %ld: calls wave %d", m_frame, WaveGenerator::shared().getWaveIndex() + 1);
    const int before = ScoreCounter::shared().getMoney(kScoreSilver);
    m_layer->getWaveIcons().startWave(0);
    m_result.moneyEarned += std::max(0, ScoreCounter::shared().getMoney(kScoreSilver) - before);
}

void Autoplay::beforeFrame()
{
    ++m_frame;
    if (!m_layer || finished())
        return;
    const bool waiting = !m_layer->getWaveIcons().empty();
    // The first wave is answered as soon as its icon is there, without waiting for the bot's next
    // turn on a multiple of kTurnFrames. For the reference bot that turn still buys towers before
    // it calls the wave.
    const bool firstCall = waiting && WaveGenerator::shared().getWaveIndex() == 0;
    if (m_options.bot == Bot::idle) {
        if (firstCall)
            callWave();
        return;
    }
    if (m_frame % kTurnFrames != 0 && !firstCall)
        return;
    referenceTurn();
}

void Autoplay::referenceTurn()
{
    // Spend what there is: new towers first, then the weakest one up.
    for (int spent = 0; spent < 8 && (build() || upgrade()); ++spent) {
    }
    const auto& icons = m_layer->getWaveIcons().icons();
    if (icons.empty())
        return;
    const bool first = WaveGenerator::shared().getWaveIndex() == 0;
    bool creepsOut = false;
    for (const auto& unit : board().getUnits())
        creepsOut = creepsOut || unit->getType() == UnitType::creep;
    // Early, but only onto an empty field and once the icon shows.
    if (first || (!creepsOut && icons[0].elapsed > icons[0].showTime))
        callWave();
}

bool Autoplay::build()
{
    // m_places is sorted by coverage, so the first free entry is the best one left.
    auto free = std::find_if(m_places.begin(), m_places.end(), [](const auto& p) { return !p.second; });
    if (free == m_places.end() || m_towerTypes.empty())
        return false;
    // The type that covers most of the routes' layers no tower covers yet comes
    // first, then the type built least, then the cheaper.
    const TowerType* choice = nullptr;
    int choiceFills = -1, choiceCount = 0, choiceCost = 0;
    for (const TowerType& type : m_towerTypes) {
        int count = 0, fills = 0;
        for (const auto& [place, tower] : m_places)
            count += tower && tower->getName() == type.name;
        for (UnitLayer layer : m_routeLayers) {
            bool covered = false;
            for (const auto& [place, tower] : m_places)
                covered = covered || (tower && covers(tower->getAllowTargets(), layer));
            // Counts only layers that no standing tower covers. With two such layers, a type that
            // hits both scores 2 and beats a type that hits one, whatever their costs.
            fills += !covered && covers(type.targets, layer);
        }
        const int cost = towerCost(type.name, 1);
        // On a full tie the earlier type in m_towerTypes stays. With equal fills, a type built
        // once beats one built twice even if it costs more.
        const bool better = !choice || fills > choiceFills ||
                            (fills == choiceFills && (count < choiceCount || (count == choiceCount && cost < choiceCost)));
        if (better) {
            choice = &type;
            choiceFills = fills;
            choiceCount = count;
            choiceCost = cost;
        }
    }
    // Money is looked at only after the choice, so the bot does not settle for a cheaper type.
    // Returning false lets referenceTurn() try an upgrade instead.
    if (board().getMoneyLevel() < choiceCost)
        return false;
    auto tower = board().createTower(choice->name, free->first->definition());
    if (!tower) {
        // A place the board refuses stays refused; the bot does not try it every turn.
        m_places.erase(free);
        return false;
    }
    free->second = tower;
    m_result.moneySpent += choiceCost;
    engine::logDebug("autoplay: frame %ld: built %s for %d", m_frame, choice->name.c_str(), choiceCost);
    return true;
}

// Raises the tower of the lowest level that is below its maximum. The strict comparison gives ties
// to the earlier place, which reaches more of the routes: levels 2, 1, 1 pick the second. If that
// one is too dear, no other is tried.
bool Autoplay::upgrade()
{
    Unit* weakest = nullptr;
    size_t slot = 0;
    for (size_t i = 0; i < m_places.size(); ++i) {
        Unit* tower = m_places[i].second.get();
        if (tower && tower->getLevel() < tower->getMaxLevel() && (!weakest || tower->getLevel() < weakest->getLevel())) {
            weakest = tower;
            slot = i;
        }
    }
    if (!weakest)
        return false;
    const unsigned level = weakest->getLevel() + 1;
    const int price = towerCost(weakest->getName(), static_cast<int>(level));
    if (price < 0 || board().getMoneyLevel() < price)
        return false;
    auto tower = board().upgradeTower(weakest);
    if (!tower)
        return false;
    engine::logDebug("autoplay: frame %ld: upgraded %s to level %u for %d", m_frame, tower->getName().c_str(), level, price);
    // The slot must hold the unit the board handed back, because later turns read levels, names
    // and targets through m_places.
    m_places[slot].second = tower;
    m_result.moneySpent += price;
    return true;
}

void Autoplay::afterFrame()
{
    if (!m_layer)
        return;
    m_result.frames = m_frame;
    GameBoard& b = board();
    std::vector<const Unit*> dying;
    for (const auto& unit : b.getDyingUnits()) {
        if (unit->getType() != UnitType::creep)
            continue;
        dying.push_back(unit.get());
        // A creep can stay in the dying list for several frames, so it counts as killed only if it
        // was not there after the frame before. One that is listed for three frames in a row adds
        // 1. The pointers kept in m_dying are only compared, not followed.
        m_result.creepsKilled += std::find(m_dying.begin(), m_dying.end(), unit.get()) == m_dying.end();
    }
    m_dying = std::move(dying);
    const auto creeps = static_cast<int>(std::count_if(b.getUnits().begin(), b.getUnits().end(),
                                                       [](const auto& u) { return u->getType() == UnitType::creep; }));
    const uint32_t draws = engine::Director::shared().getRenderer().drawCallsLastFrame();
    // The strict comparisons here and below keep the first frame that reached a peak, and m_done
    // stops the peaks from moving after the result is concluded.
    if (!m_done && draws > m_result.drawCallsMax) {
        m_result.drawCallsMax = draws;
        m_result.drawCallsMaxFrame = m_frame;
    }
    if (!m_done && creeps > m_result.busiestCreeps) {
        m_result.busiestCreeps = creeps;
        m_result.busiestFrame = m_frame;
        m_result.drawCallsBusiest = draws;
    }
    // At the 60 frames a second that kTurnFrames implies, kMaxFrames is 432000 frames, or two
    // hours of game time.
    if (!m_done && (b.getIsGameFinished() || m_frame >= kMaxFrames))
        conclude();
}

// Called by afterFrame() at the end of a level, or from outside to stop early. Only the first call
// counts, which also keeps the kill bounties from being added twice.
void Autoplay::conclude()
{
    if (!m_layer || m_done)
        return;
    m_done = true;
    GameBoard& b = board();
    const bool ended = b.getIsGameFinished();
    const int waves = WaveGenerator::shared().getWaveIndex();
    // Closes the wave still being played, which no later start has recorded. A run stopped before
    // the first wave gets one entry for wave 0.
    if (m_result.waves.empty() || m_result.waves.back().wave < waves)
        m_result.waves.push_back({waves, m_frame, boardHash(b)});
    m_result.finalHash = boardHash(b);
    // Silver from early calls was added as it came in; the bounties for kills are taken here as
    // the board's total.
    m_result.moneyEarned += b.getFinishParams().scoresEarnedByKills;
    if (ended) {
        const FinishLevelParams& params = b.getFinishParams();
        m_result.stars = params.stars;
        m_result.lives = params.livesLeft;
        m_result.result = params.livesLeft >= 1 ? "won" : "lost";
    } else {
        m_result.lives = ScoreCounter::shared().getMoney(kScoreHealth);
        m_result.result = "unfinished";
        engine::log("autoplay: level %d had not ended after %ld frames", m_options.level, m_frame);
    }
}

// Also true before start() and after a start() that built no screen, so a loop that waits for the
// end does not hang on a level that failed to load.
bool Autoplay::finished() const { return !m_layer || m_done; }

} // namespace host
