#include "host/Autoplay.h"

#include "battle/GameBoard.h"
#include "battle/ObjectsLayer.h"
#include "battle/WaveGenerator.h"
#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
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
// The bot thinks twice a second of game time; a player is not faster.
constexpr long kTurnFrames = 30;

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
        for (size_t i = 0; i + 1 < lane.size(); ++i) {
            const Vec2 a = lane[i].position, b = lane[i + 1].position;
            const float length = std::hypot(b.x - a.x, b.y - a.y);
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

bool covers(const std::vector<UnitLayer>& targets, UnitLayer layer)
{
    return std::any_of(targets.begin(), targets.end(),
                       [layer](UnitLayer t) { return t == layer || t == UnitLayer::any || layer == UnitLayer::any; });
}

int towerCost(const std::string& name, int level)
{
    IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(name);
    return data ? data->get_cost(ModelStorage::shared(), level) : -1;
}

} // namespace

// The board's plainest screen, telling the bot of waves, deaths and the end.
class AutoplayLayer : public ObjectsLayer {
public:
    std::function<void(const WaveInfo&)> waveStarted;
    int killed = 0;
    bool ended = false;

    void onStartWave(const WaveInfo& wave) override
    {
        ObjectsLayer::onStartWave(wave);
        if (waveStarted)
            waveStarted(wave);
    }
    void onDeathUnit(Unit* unit) override
    {
        ObjectsLayer::onDeathUnit(unit);
        if (unit && unit->getType() == UnitType::creep)
            ++killed;
    }
    void onFinishGame(const FinishLevelParams& params) override
    {
        ObjectsLayer::onFinishGame(params);
        ended = true;
    }
};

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
    auto hex = [](uint64_t value) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%016" PRIx64, value);
        return std::string(buf);
    };
    std::string out = "{\"level\":" + std::to_string(options.level) + ",\"mode\":\"" + gameModeToStr(options.mode) +
                      "\",\"seed\":" + std::to_string(options.seed) + ",\"bot\":\"" +
                      (options.bot == Bot::idle ? "idle" : "reference") + "\",\"result\":\"" + result +
                      "\",\"stars\":" + std::to_string(stars) + ",\"lives\":" + std::to_string(lives) +
                      ",\"killed\":" + std::to_string(creepsKilled) + ",\"earned\":" + std::to_string(moneyEarned) +
                      ",\"spent\":" + std::to_string(moneySpent) + ",\"frames\":" + std::to_string(frames) +
                      ",\"waves\":[";
    for (size_t i = 0; i < waves.size(); ++i) {
        out += (i ? ",{" : "{") + std::string("\"wave\":") + std::to_string(waves[i].wave) +
               ",\"frame\":" + std::to_string(waves[i].frame) + ",\"hash\":\"" + hex(waves[i].hash) + "\"}";
    }
    out += "],\"hash\":\"" + hex(finalHash) + "\"}";
    return out;
}

Autoplay::Autoplay(const AutoplayOptions& options) : m_options(options) { m_result.options = options; }

Autoplay::~Autoplay()
{
    if (m_layer)
        m_layer->removeFromParent();
}

bool Autoplay::start()
{
    const std::string file = "ini/maps/map" + std::to_string(m_options.level) + ".xml";
    if (!engine::FileUtils::shared().isFileExist(file)) {
        engine::log("autoplay: there is no level file '%s'", file.c_str());
        return false;
    }
    ScoreCounter::shared().clear();
    WaveGenerator::shared().clear();
    auto scene = engine::Scene::create();
    auto& director = engine::Director::shared();
    if (director.getRunningScene())
        director.replaceScene(scene.get());
    else
        director.runWithScene(scene.get());
    m_layer = engine::make_intrusive<AutoplayLayer>();
    scene->addChild(m_layer.get());
    m_layer->waveStarted = [this](const WaveInfo&) {
        // A wave's start closes the one before it.
        const int started = WaveGenerator::shared().getWaveIndex();
        if (started > 1)
            m_result.waves.push_back({started - 1, m_frame, boardHash(m_layer->getGameBoard())});
    };
    GameBoard& board = m_layer->getGameBoard();
    board.loadLevel(m_options.level, m_options.mode);
    m_result.lives = ScoreCounter::shared().getMoney(kScoreHealth);

    const auto& excluded = m_layer->getExcludedTowers();
    for (const auto& [name, data] : DataStorage::shared().units) {
        if (!data || !data->user_unit || towerCost(name, 1) < 0 ||
            std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        // A look at the first level says what the tower can shoot at.
        auto probe = Unit::create(kTowerDir, name + "1.xml");
        if (probe && probe->getType() == UnitType::tower)
            m_towerTypes.push_back({name, probe->getAllowTargets()});
    }
    float reach = 0;
    for (const TowerType& type : m_towerTypes)
        if (auto data = DataStorage::shared().findUnit(type.name))
            reach = std::max(reach, data->get_radius(ModelStorage::shared(), 1));
    const auto& places = m_layer->getTowerPlaces();
    const auto& routes = board.getCreepsRoutes();
    std::vector<std::pair<float, size_t>> near;
    for (size_t i = 0; i < places.size(); ++i) {
        const float covered = routeCoverage(places[i].position, reach * places[i].radius, routes);
        if (places[i].active && covered > 0)
            near.emplace_back(covered, i);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : near)
        m_places.push_back(entry.second);
    m_towers.resize(places.size());
    for (const TripleRoute& route : routes)
        if (std::find(m_routeLayers.begin(), m_routeLayers.end(), route.layer) == m_routeLayers.end())
            m_routeLayers.push_back(route.layer);
    return true;
}

void Autoplay::callWave()
{
    engine::log("autoplay: frame %ld: calls wave %d", m_frame, WaveGenerator::shared().getWaveIndex() + 1);
    const int before = ScoreCounter::shared().getMoney(kScoreSilver);
    m_layer->startWave(0);
    m_result.moneyEarned += std::max(0, ScoreCounter::shared().getMoney(kScoreSilver) - before);
}

void Autoplay::beforeFrame()
{
    ++m_frame;
    if (!m_layer || finished())
        return;
    const bool waiting = !m_layer->getWaveCalls().empty();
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
    GameBoard& board = m_layer->getGameBoard();
    // Spend what there is: new towers first, then the weakest one up.
    for (int spent = 0; spent < 8 && (build() || upgrade()); ++spent) {
    }
    if (m_layer->getWaveCalls().empty())
        return;
    const bool first = WaveGenerator::shared().getWaveIndex() == 0;
    bool creepsOut = false;
    for (const auto& unit : board.getUnits())
        creepsOut = creepsOut || unit->getType() == UnitType::creep;
    if (first || (!creepsOut && m_layer->getWaveCalls()[0].isShown()))
        callWave();
}

bool Autoplay::build()
{
    GameBoard& board = m_layer->getGameBoard();
    size_t place = m_towers.size();
    for (size_t index : m_places) {
        if (!m_towers[index]) {
            place = index;
            break;
        }
    }
    if (place == m_towers.size() || m_towerTypes.empty())
        return false;
    // The type that covers most of the routes' layers no tower covers yet comes
    // first, then the type built least, then the cheaper.
    const TowerType* choice = nullptr;
    int choiceFills = -1, choiceCount = 0, choiceCost = 0;
    for (const TowerType& type : m_towerTypes) {
        int count = 0, fills = 0;
        for (const auto& tower : m_towers)
            count += tower && tower->getName() == type.name;
        for (UnitLayer layer : m_routeLayers) {
            bool covered = false;
            for (const auto& tower : m_towers)
                covered = covered || (tower && covers(tower->getAllowTargets(), layer));
            fills += !covered && covers(type.targets, layer);
        }
        const int cost = towerCost(type.name, 1);
        const bool better = !choice || fills > choiceFills ||
                            (fills == choiceFills && (count < choiceCount || (count == choiceCount && cost < choiceCost)));
        if (better) {
            choice = &type;
            choiceFills = fills;
            choiceCount = count;
            choiceCost = cost;
        }
    }
    const int cost = towerCost(choice->name, 1);
    if (cost < 0 || board.getMoneyLevel() < cost)
        return false;
    auto tower = Unit::create(kTowerDir, choice->name + "1.xml");
    if (!tower)
        return false;
    const TowerPlaseDef& def = m_layer->getTowerPlaces()[place];
    board.subMoneyLevel(cost, def.position);
    tower->setPosition(def.position);
    tower->setCurrentHealth(100);
    tower->setRadiusRate(def.radius);
    board.addUnit(tower);
    board.addInvestedScores(cost);
    m_towers[place] = tower;
    m_result.moneySpent += cost;
    engine::log("autoplay: frame %ld: built %s at place %zu for %d", m_frame, choice->name.c_str(), place, cost);
    return true;
}

bool Autoplay::upgrade()
{
    GameBoard& board = m_layer->getGameBoard();
    size_t weakest = m_towers.size();
    for (size_t i = 0; i < m_towers.size(); ++i) {
        const auto& tower = m_towers[i];
        if (tower && tower->getLevel() < tower->getMaxLevel() &&
            (weakest == m_towers.size() || tower->getLevel() < m_towers[weakest]->getLevel()))
            weakest = i;
    }
    if (weakest == m_towers.size())
        return false;
    const auto old = m_towers[weakest];
    const unsigned level = old->getLevel() + 1;
    const int price = towerCost(old->getName(), static_cast<int>(level));
    if (price < 0 || board.getMoneyLevel() < price)
        return false;
    auto tower = Unit::create(kTowerDir, old->getName() + std::to_string(level) + ".xml", old.get());
    if (!tower)
        return false;
    tower->setRadiusRate(old->getRadiusRate());
    tower->setLevel(level);
    tower->setMaxLevel(old->getMaxLevel());
    tower->setPosition(old->getPosition());
    board.addUnit(tower);
    board.subMoneyLevel(price, old->getPosition());
    board.eraseUnit(old.get());
    m_layer->removeObject(old.get());
    board.addInvestedScores(price);
    m_towers[weakest] = tower;
    m_result.moneySpent += price;
    engine::log("autoplay: frame %ld: upgraded %s at place %zu to level %u for %d", m_frame, old->getName().c_str(),
                weakest, level, price);
    return true;
}

void Autoplay::afterFrame()
{
    if (!m_layer)
        return;
    m_result.frames = m_frame;
    if (m_done || (!m_layer->ended && m_frame < kMaxFrames))
        return;
    m_done = true;
    GameBoard& board = m_layer->getGameBoard();
    const int waves = WaveGenerator::shared().getWaveIndex();
    if (m_result.waves.empty() || m_result.waves.back().wave < waves)
        m_result.waves.push_back({waves, m_frame, boardHash(board)});
    m_result.finalHash = boardHash(board);
    m_result.creepsKilled = m_layer->killed;
    m_result.moneyEarned += board.getFinishParams().scoresEarnedByKills;
    if (m_layer->ended) {
        const FinishLevelParams& params = board.getFinishParams();
        m_result.stars = params.stars;
        m_result.lives = params.livesLeft;
        m_result.result = params.livesLeft >= 1 ? "won" : "lost";
    } else {
        m_result.lives = ScoreCounter::shared().getMoney(kScoreHealth);
        m_result.result = "unfinished";
        engine::log("autoplay: level %d did not end within %ld frames", m_options.level, kMaxFrames);
    }
}

bool Autoplay::finished() const { return !m_layer || m_done; }

} // namespace host
