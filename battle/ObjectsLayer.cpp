/*
 * Runs a board inside a scene node and answers the calls the board makes through BoardView. Once
 * startGame schedules updates, each frame advances the waiting wave calls and then the board, both
 * with the same capped step. Announced waves wait in one list until a call's delay runs out or the
 * player starts one; either way startWave pays the bonus, empties the list and resumes the wave
 * generator.
 */
#include "battle/ObjectsLayer.h"

#include "battle/LevelFile.h"
#include "battle/score/ScoreCounter.h"
#include "engine/scene/Director.h"
#include "framework/xmlLoader.h"
#include "units/UnitHelpers.h"

#include <algorithm>

ObjectsLayer::ObjectsLayer() : m_board(*this) { setName("objects"); }

// m_board is declared before the lists and so destroyed after them; clearing it here lets it still
// reach a complete view.
ObjectsLayer::~ObjectsLayer() { m_board.clear(); }

void ObjectsLayer::update(float dt)
{
    // At time scale 1 a frame of 0.5 s counts as about 0.033 s, so a stall slows the game instead
    // of making it jump.
    const float limit = engine::Director::shared().getScheduler().getTimeScale() * 0.033333335f;
    dt = std::min(dt, limit);
    updateWaveCalls(dt);
    m_board.update(dt);
}

void ObjectsLayer::updateWaveCalls(float dt)
{
    for (size_t i = 0; i < m_waveCalls.size(); ++i) {
        WaveCall& call = m_waveCalls[i];
        call.elapsed += dt;
        call.countdown += dt;
        if (call.delay != 0 && call.countdown >= call.delay) {
            startWave(i);
            // startWave has emptied m_waveCalls, so call now dangles and the loop must not go on.
            return;
        }
    }
}

// Falls in a straight line from maxScore to 0 over the delay: 50 at most, called after 5 of 20 s,
// gives 37.5, cut to 37. A call without a delay pays nothing, which also avoids dividing by zero.
int ObjectsLayer::earlyCallBonus(int maxScore, float elapsed, float delay)
{
    if (delay <= 0.001f)
        return 0;
    const float t = std::clamp(elapsed / delay, 0.f, 1.f);
    return static_cast<int>(static_cast<float>(maxScore) * (1.f - t));
}

void ObjectsLayer::startWave(size_t call)
{
    if (call >= m_waveCalls.size())
        return;
    const WaveCall wave = m_waveCalls[call];
    const int bonus = earlyCallBonus(m_maxScoreForStartWave, wave.elapsed, wave.delay);
    if (bonus >= 1) {
        ScoreCounter::shared().addMoney(kScoreSilver, bonus, false);
        createAddMoneyNode(bonus, 0, wave.point, false);
    }
    m_waveCalls.clear();
    WaveGenerator::shared().resume();
}

void ObjectsLayer::loadLevel(int index, const pugi::xml_node& root)
{
    m_waveCooldown = levelParamsElement(root, m_board.getGameMode()).attribute("wave_cooldown").as_float(20);
    if (auto params = xmlLoader::getDoc("ini/gameparams.xml")) {
        for (const pugi::xml_node& child : params->document_element().children()) {
            if (std::string_view(child.attribute("name").as_string()) == "max_score_for_start_wave")
                m_maxScoreForStartWave = child.attribute("value").as_int(0);
        }
    }
}

void ObjectsLayer::excludeTower(const std::string& name) { m_excludedTowers.push_back(name); }

void ObjectsLayer::addTowerPlace(const TowerPlaseDef& def) { m_towerPlaces.push_back(def); }

// Where places overlap, the first in the list wins, not the nearest; -1 means none is in reach.
int ObjectsLayer::getTowerPlaceIndex(const engine::Vec2& point) const
{
    for (size_t i = 0; i < m_towerPlaces.size(); ++i) {
        if (checkRadius(m_towerPlaces[i].position, point, kTowerPlaceRadius))
            return static_cast<int>(i);
    }
    return -1;
}

void ObjectsLayer::addObject(engine::Node* node, int zOrder)
{
    if (!node || node->getParent() == this)
        return;
    // A node without its own order is sorted by height: y 300 gives -300 and is drawn behind y 100
    // at -100.
    const int z = node->getLocalZOrder() != 0 ? node->getLocalZOrder() : -static_cast<int>(node->getPosition().y);
    addChild(node, z);
}

void ObjectsLayer::removeObject(engine::Node* node)
{
    if (node && node->getParent() == this)
        removeChild(node, true);
}

std::vector<engine::Node*> ObjectsLayer::getDecorations(std::string_view name) const
{
    std::vector<engine::Node*> found;
    for (const auto& child : getChildren()) {
        if (child->getName() == name)
            found.push_back(child.get());
    }
    return found;
}

void ObjectsLayer::startGame() { scheduleUpdate(); }

void ObjectsLayer::createIconForWave(const Route& lane, const WaveInfo& wave, UnitLayer layer,
                                     const std::vector<std::string>& units, float delay)
{
    WaveCall call;
    call.point = lane.empty() ? engine::Vec2{} : lane.front().position;
    call.delay = delay;
    call.showTime = std::min(m_waveCooldown, delay);
    m_waveCalls.push_back(call);
}

void ObjectsLayer::onWaveFinished()
{
    // Waiting calls jump to the edge of being shown and appear on the next step, as isShown needs
    // more than showTime. The jump also lowers the bonus, but countdown is untouched, so the wave
    // still starts itself at the same moment.
    for (WaveCall& call : m_waveCalls)
        call.elapsed = std::max(call.elapsed, call.showTime);
}

void ObjectsLayer::onFinishGame(const FinishLevelParams& params)
{
    m_finishParams = params;
    m_finished = true;
}
