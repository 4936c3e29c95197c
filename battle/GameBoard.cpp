/*
 * Sets up a battle from its level document, keeps its money and lives, and settles its end.
 * loadLevel stores index, mode and source, fills the shared WaveGenerator and the view, and then
 * starts the waves. The generator calls back through the onPredelayWave, onStartWave and onFinish
 * handlers, which drive the view and raise flags. The frame update acts on those flags through
 * checkWaveFinished and checkGameFinished, and the latter passes on to onFinishGame for stars and
 * records. Money and lives sit in the shared ScoreCounter, not in the board. clear empties the
 * field and lets go of the generator.
 */
#include "battle/GameBoard.h"

#include "battle/LevelFile.h"
#include "battle/score/Achievements.h"
#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "progress/model/Collection.h"
#include "progress/model/LevelsManager.h"
#include "progress/store/ProtectedFiles.h"
#include "progress/store/UserData.h"
#include "services/Analytics.h"
#include "services/GameServices.h"
#include "units/Unit.h"
#include "units/kxUnitInfo.h"

#include <algorithm>
#include <cmath>
#include <set>

GameBoard::GameBoard(BoardView& view) : m_view(view) {}

GameBoard::~GameBoard() { clear(); }

void GameBoard::loadLevel(int index, GameMode mode)
{
    const std::string path = levelFilePath(index);
    // pugixml nodes are only handles into their document, so doc has to outlive the call below. A
    // file that cannot be parsed is logged but not turned away: loading goes on with an empty
    // root.
    pugi::xml_document doc = loadDoc(path);
    if (!doc.document_element())
        engine::log("cannot parce file [%s]", path.c_str());
    loadLevel(index, mode, doc.document_element(), path);
}

void GameBoard::loadLevel(int index, GameMode mode, const pugi::xml_node& root, std::string_view source)
{
    // Set before the rest: loadLevelParams needs index and mode for the rate, and the log lines of
    // loadUnits and reportMissingCreeps name m_source.
    m_levelIndex = index;
    m_gameMode = mode;
    m_source = source;
    // The shared generator starts afresh for each level: nothing of the last one is played on.
    m_wavesTaken = true;
    WaveGenerator::shared().clear();
    WaveGenerator::shared().setHandler(this);

    // Routes and tower places are shared by all modes; waves, parameters and units are looked up
    // for the mode played.
    const pugi::xml_node routesXml = root.child("routes");
    const pugi::xml_node placesXml = root.child("towerplaces");
    const pugi::xml_node wavesXml = levelWavesElement(root, mode);
    if (!routesXml)
        engine::log("routesXml Node not found");
    if (!placesXml)
        engine::log("placesXml Node not found");
    if (!wavesXml)
        engine::log("wavesXml Node not found");

    loadLevelParams(levelParamsElement(root, mode));
    const std::map<int, TripleRoute> routes = readRoutes(routesXml);
    const std::vector<TowerPlaseDef> places = readTowerPlaces(placesXml);
    std::list<std::pair<float, UnitPtr>> units;
    loadUnits(units, levelUnitsElement(root, mode), routes);
    WaveGenerator::shared().load(wavesXml, m_source);
    // Reads the waves back from the generator, so it has to follow load.
    reportMissingCreeps();

    m_view.loadLevel(index, root);

    std::vector<TripleRoute> ordered;
    ordered.reserve(routes.size());
    for (const auto& [routeIndex, route] : routes)
        ordered.push_back(route);
    // From here on a route is known by its position, not by its key in the file: keys 0, 2 and 5
    // become positions 0, 1 and 2. The list must be in place before startGame, because
    // onPredelayWave looks for the wave's route in it.
    setCreepsRoutes(ordered);
    for (const TowerPlaseDef& place : places)
        m_view.addTowerPlace(place);
    m_preloaded = std::move(units);
    // With no time passed, this puts the units with a delay of 0 on the field before the waves
    // start; the others stay in m_preloaded.
    createPreloadedUnits(0);
    startGame();
}

// Said as the level opens: when the wave is called, the designer is long past the file.
void GameBoard::reportMissingCreeps() const
{
    // A name is inserted before its file is looked for, so a creep used in ten waves is checked
    // and logged once, with the first wave that names it.
    std::set<std::string> told;
    for (const WaveInfo& wave : WaveGenerator::shared().getWaves())
        for (const WaveCreep& creep : wave.creeps)
            if (told.insert(creep.name).second && !engine::FileUtils::shared().isFileExist(creepFile(creep.name)))
                engine::log("level [%s]: wave %d names the creep [%s], whose file [%s] is missing; it never comes",
                            m_source.c_str(), wave.index + 1, creep.name.c_str(), creepFile(creep.name).c_str());
}

void GameBoard::loadLevelParams(const pugi::xml_node& node)
{
    const LevelParams params = readLevelParams(node);
    m_star1 = params.star1;
    m_star2 = params.star2;
    m_star3 = params.star3;
    for (const std::string& tower : params.excludedTowers)
        m_view.excludeTower(tower);
    // Only the normal mode scales the file's rate by the level's complexity: a rate of 2 at
    // complexity 1.5 gives 3. Other modes use the file's rate as it stands.
    float rate = params.rate;
    if (m_gameMode == GameMode::normal)
        rate *= Collection::shared().complexityLevel(m_levelIndex);
    WaveGenerator::shared().setRate(rate);
    ScoreCounter::shared().setMoney(kScoreSilver, params.startScore, false);
    ScoreCounter::shared().setMoney(kScoreHealth, params.healths, false);
    m_finishParams.livesAtStart = params.healths;
}

// Builds the units the level file lists and queues them with their delays. Nothing reaches the
// field here; createPreloadedUnits does that when a delay has run out.
void GameBoard::loadUnits(std::list<std::pair<float, UnitPtr>>& list, const pugi::xml_node& node,
                          const std::map<int, TripleRoute>& routes)
{
    for (pugi::xml_node element : node.children()) {
        if (element.type() != pugi::node_element)
            continue;
        const pugi::xml_attribute routeAttr = element.attribute("routeindex");
        // Kept apart from the number, because a missing attribute also reads as 0, which is a real
        // route key.
        const bool hasRoute = !routeAttr.empty();
        const unsigned routeIndex = routeAttr.as_uint(0);
        const std::string name = element.attribute("name").as_string();
        const float delay = element.attribute("delay").as_float(0);
        // Taken off before unit->load sees the element, so the unit is not handed them as settings
        // of its own. This changes the caller's document.
        element.remove_attribute("routeindex");
        element.remove_attribute("name");
        UnitPtr unit = Unit::create("ini/units/", name + ".xml", nullptr, this);
        if (!unit) {
            engine::log("level [%s]: unit [%s] cannot be built", m_source.c_str(), name.c_str());
            continue;
        }
        unit->load(element);
        if (hasRoute) {
            const auto route = routes.find(static_cast<int>(routeIndex));
            // Looked up by the file's key. A unit with an unknown key is still queued, but it gets
            // no route and is not set moving.
            if (route != routes.end()) {
                unit->getMover().setRoute(route->second.main);
                unit->move();
            }
        }
        list.emplace_back(delay, std::move(unit));
    }
}

// Counts the delays down and adds the units that are due. After loading, update calls this only
// once m_gameStarted is set, so the delays do not run while the player waits to call the first
// wave.
void GameBoard::createPreloadedUnits(float dt)
{
    for (auto it = m_preloaded.begin(); it != m_preloaded.end();) {
        it->first -= dt;
        if (it->first > 0) {
            ++it;
            continue;
        }
        UnitPtr unit = std::move(it->second);
        // Erased before addUnit runs the unit's events, so the queue no longer holds it and the
        // list iterator stays valid even if the queue grows.
        it = m_preloaded.erase(it);
        addUnit(unit);
    }
}

void GameBoard::startGame()
{
    WaveGenerator::shared().start();
    m_view.startGame();
}

void GameBoard::clear()
{
    m_creepsRoutes.clear();
    // A second clear, such as the destructor's after an explicit one, finds the flag down and
    // leaves the shared generator alone.
    if (m_wavesTaken) {
        m_wavesTaken = false;
        WaveGenerator::shared().clear();
        WaveGenerator::shared().setHandler(nullptr);
    }
    m_finishParams = {};
    m_levelIndex = -1;
    m_allWavesFinished = false;
    m_gameFinished = false;
    m_currentWaveFinished = false;
    m_star1 = m_star2 = m_star3 = 1;
    // Taken out first, so nothing a unit does while clearing finds it on the field.
    m_present.clear();
    m_deathCanceled.clear();
    // The local vector keeps the units alive until each has been cleared, though the board has
    // already let go of them.
    std::vector<UnitPtr> units = std::move(m_units);
    m_units.clear();
    for (const UnitPtr& unit : units)
        unit->clear();
    std::vector<UnitPtr> dying = std::move(m_dying);
    m_dying.clear();
    for (const UnitPtr& unit : dying)
        unit->clear();
    m_preloaded.clear();
    m_pendingItems.clear();
    m_routeUnit.reset();
    m_baseUnit.reset();
}

int GameBoard::getMoneyLevel() const
{
    return ScoreCounter::shared().getMoney(kScoreSilver) + ScoreCounter::shared().getMoney(kScoreGold);
}

void GameBoard::subMoneyLevel(int amount, const engine::Vec2& position)
{
    ScoreCounter& scores = ScoreCounter::shared();
    const int silver = scores.getMoney(kScoreSilver);
    // Silver pays as far as it goes and gold covers the rest: with 30 silver and a price of 45,
    // silverPart is 30 and goldPart is 15.
    const int silverPart = silver < amount ? silver : amount;
    const int goldPart = silver < amount ? amount - silver : 0;
    if (silverPart > 0)
        scores.subMoney(kScoreSilver, silverPart, false);
    if (goldPart > 0)
        scores.subMoney(kScoreGold, goldPart, true);
    // A zero position means the caller wants no floating amount shown.
    if (position != engine::Vec2{})
        m_view.createAddMoneyNode(-silverPart, -goldPart, position, true);
}

// A negative count gives lives instead of taking them: addUnit passes a base unit's levelhealth
// that way. Such a call does not count as a skipped enemy.
void GameBoard::onPlayerDamaged(int lives)
{
    ScoreCounter::shared().subMoney(kScoreHealth, lives, false);
    if (lives > 0)
        Achievements::shared().process("skip_enemies", 1);
    m_view.onPlayerDamaged();
    if (m_baseUnit) {
        m_baseUnit->runEvent("on_leveldamage");
        // The event name carries the lives left after the loss, so with 7 left on_leveldamage_7
        // runs and a unit file can react to an exact count.
        m_baseUnit->runEvent("on_leveldamage_" + std::to_string(ScoreCounter::shared().getMoney(kScoreHealth)));
    }
}

// Looks at m_units only. A creep playing its death is in m_dying and no longer holds up the end of
// a wave or level.
bool GameBoard::hasCreepsOnField() const
{
    for (const UnitPtr& unit : m_units) {
        if (unit->getType() == UnitType::creep)
            return true;
    }
    return false;
}

// The level is over when no lives are left, or when all waves are done and no creep stands. The
// view can hold the end back; update asks again each frame, so a refusal only delays it.
bool GameBoard::checkGameFinished()
{
    const bool over = ScoreCounter::shared().getMoney(kScoreHealth) < 1 || (m_allWavesFinished && !hasCreepsOnField());
    if (!over || !m_view.isLevelFinishedAllowed())
        return false;
    onFinishGame();
    return true;
}

void GameBoard::onFinishGame()
{
    // A copy: a stopped unit may end its death and leave the field at once.
    const std::vector<UnitPtr> units = m_units;
    for (const UnitPtr& unit : units)
        unit->stop();
    // checkGameFinished comes here again on later frames while the level is over. Units are
    // stopped each time, but the result is settled and reported once.
    if (m_gameFinished)
        return;
    m_gameFinished = true;

    const int lives = ScoreCounter::shared().getMoney(kScoreHealth);
    const bool won = lives >= 1;
    m_finishParams.livesLeft = lives;
    // A loss earns nothing, whatever the thresholds say (a file may give none).
    int stars = 0;
    if (won) {
        const int thresholds[] = {m_star1, m_star2, m_star3};
        // The highest threshold met decides: with 5, 10 and 15 and 12 lives left, the second is
        // the last one met and gives 2 stars.
        for (int n = 0; n < 3; ++n) {
            if (thresholds[n] <= lives)
                stars = n + 1;
        }
    }
    m_finishParams.stars = stars;

    UserData& user = UserData::shared();
    if (!won) {
        Achievements::shared().process("level_failed", 1);
        user.write("lastgameresult", 1);
    } else {
        user.level_complite(m_levelIndex);
        user.write("lastgameresult", 2);
    }
    const int mode = static_cast<int>(m_gameMode);
    Analytics::get().levelFinished(stars, m_levelIndex, mode, false);
    Analytics::get().levelFinished(stars, m_levelIndex, mode, true);
    m_view.onFinishGame(m_finishParams);
    // clear sets the index to -1, which would turn into a huge unsigned number without the lower
    // bound.
    LevelsManager::shared().onLevelFinished(static_cast<unsigned>(std::max(m_levelIndex, 0)), stars, mode);
    // Out of an int's range the conversion is undefined.
    const float record = std::isfinite(m_levelScores) ? std::clamp(m_levelScores, 0.f, 2.0e9f) : 0.f;
    // Stored before records_total is read below, so the leaderboard total takes this level into
    // account.
    user.records_setByLevel(m_levelIndex, static_cast<int>(record));
    user.saveLater();
    GameServices::get().leaderboardRecord(GameServices::totalRecordLeaderboard, user.records_total());
}

bool GameBoard::isTowerPlace(const engine::Vec2& point) const { return m_view.getTowerPlaceIndex(point) != -1; }

void GameBoard::onPredelayWave(const WaveInfo& wave, float iconDelay)
{
    if (wave.index == 0)
        m_view.onStartGame();
    for (const TripleRoute& route : m_creepsRoutes) {
        if (route.layer == wave.routeType)
            m_view.createRoutesMarkers(route.main, route.layer);
    }
    bool shown = false;
    if (!wave.creeps.empty()) {
        const WaveCreep& first = wave.creeps.front();
        const UnitLayer layer = kxUnitInfo::shared().info(first.name).layer;
        for (size_t u = 0; u < m_creepsRoutes.size(); ++u) {
            const TripleRoute& route = m_creepsRoutes[u];
            // Both position and layer must match, so at most one route gets the icon here.
            if (first.routeIndex == u && layer == route.layer) {
                m_view.createIconForWave(route.main, wave, route.layer, {}, iconDelay);
                shown = true;
            }
        }
    }
    // Without an icon the wave could never be called: an empty wave, or a first
    // creep whose route index names a route of another layer.
    if (!shown) {
        // Falls back in steps: the first route of the creep's layer, then the first route of the
        // level, then an empty route with the wave's own type.
        const TripleRoute* route = nullptr;
        if (!wave.creeps.empty()) {
            const UnitLayer layer = kxUnitInfo::shared().info(wave.creeps.front().name).layer;
            for (const TripleRoute& candidate : m_creepsRoutes) {
                if (candidate.layer == layer) {
                    route = &candidate;
                    break;
                }
            }
        }
        if (!route && !m_creepsRoutes.empty())
            route = &m_creepsRoutes.front();
        m_view.createIconForWave(route ? route->main : Route{}, wave, route ? route->layer : wave.routeType, {},
                                 iconDelay);
    }
}

void GameBoard::onStartWave(const WaveInfo& wave)
{
    const int count = WaveGenerator::shared().getWavesCount();
    // Integer division: with 5 waves count / 2 is 2, so the replay count is raised from the third
    // wave on.
    if (wave.index >= count / 2)
        UserData::shared().level_incReplayCount(m_levelIndex, static_cast<int>(m_gameMode));
    m_gameStarted = true;
    m_view.onStartWave(wave);
    if (WaveGenerator::shared().getWaveIndex() == 1)
        Analytics::get().levelStarted(m_levelIndex, static_cast<int>(m_gameMode));
}

// Only notes that the generator is done with the wave. Its creeps may still be walking, so
// checkWaveFinished decides later.
void GameBoard::onFinishWave() { m_currentWaveFinished = true; }

void GameBoard::onFinishWaves()
{
    m_allWavesFinished = true;
    // A level without waves has nothing to start; the end rule may apply at once.
    m_currentWaveFinished = true;
}

bool GameBoard::checkWaveFinished()
{
    if (!m_currentWaveFinished || hasCreepsOnField())
        return false;
    // The view is told once, though the answer stays true on later frames. putCreepOnField lowers
    // the flag, so a new creep makes another report possible.
    if (!m_waveFinishReported) {
        m_waveFinishReported = true;
        m_view.onWaveFinished();
    }
    return true;
}
