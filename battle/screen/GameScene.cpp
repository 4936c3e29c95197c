#include "battle/screen/GameScene.h"

#include "battle/GameBoard.h"
#include "battle/screen/GamePauseLayer.h"
#include "battle/screen/ScoreLayer.h"
#include "battle/screen/VictoryMenu.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/scene/Director.h"
#include "framework/AudioEngine.h"
#include "framework/ImageManager.h"
#include "framework/xmlLoader.h"

#if __has_include("battle/screen/GameLayer.h")
#include "battle/screen/GameLayer.h"
#define SW_HAS_GAME_LAYER 1
#endif

engine::IntrusivePtr<GameScene> GameScene::create(int index, GameMode mode)
{
    return engine::create<GameScene>(index, mode);
}

void GameScene::exit()
{
    if (!CreateMap) {
        engine::log("GameScene: no world map to go back to");
        return;
    }
    if (auto map = CreateMap())
        engine::Director::shared().replaceScene(map.get());
}

void GameScene::playBattleMusic()
{
    AudioEngine::shared().playMusic(lrand48() % 2 == 0 ? "##music_battle1##" : "##music_battle2##", true);
}

#ifdef SW_HAS_GAME_LAYER

bool GameScene::init(int index, GameMode mode)
{
    m_index = index;
    m_mode = mode;
    m_layer = GameLayer::create();
    if (!m_layer || !SmartScene::init(m_layer.get()))
        return false;
    setShadowResource(std::string(GameLayer::kAtlasGameScene) + "square.png");
    s_current = this;
    createScorePanel();
    m_layer->getGameBoard().loadLevel(index, mode);
    playBattleMusic();
    return true;
}

GameScene::~GameScene()
{
    ImageManager::shared().pop();
    if (s_current == this)
        s_current = nullptr;
}

void GameScene::createScorePanel()
{
    xmlLoader::bookDirectory(m_layer.get());
    m_panel = ScoresNode::create();
    xmlLoader::unbookDirectory(m_layer.get());
    if (m_panel)
        addChild(m_panel.get(), kScorePanelZ);
}

void GameScene::setCountUnitsOnLevel(int count)
{
    if (m_layer)
        m_layer->setCountUnitsOnLevel(count);
}

void GameScene::restartLevel()
{
    if (!m_layer)
        return;
    GameBoard& board = m_layer->getGameBoard();
    const int index = board.getCurrentLevelIndex();
    const GameMode mode = board.getGameMode();
    const int units = m_layer->getCountUnitsOnLevel();

    m_layer->clear();
    resetMainLayer(nullptr);
    m_layer = nullptr;
    if (m_panel)
        m_panel->removeFromParent();
    m_panel = nullptr;

    m_layer = GameLayer::create();
    m_layer->getGameBoard().loadLevel(index, mode);
    m_layer->setCountUnitsOnLevel(units);
    resetMainLayer(m_layer.get());
    createScorePanel();
    playBattleMusic();
}

void GameScene::showPauseLayer()
{
    if (m_layer)
        m_layer->menuPause();
}

#else

// Until the battle layer is in, no battle starts.
class GameLayer : public engine::Layer {};
bool GameScene::init(int, GameMode) { return false; }
GameScene::~GameScene() = default;
void GameScene::createScorePanel() {}
void GameScene::setCountUnitsOnLevel(int) {}
void GameScene::restartLevel() {}
void GameScene::showPauseLayer() {}

#endif

void GameScene::showVictoryLayer(engine::Layer* layer)
{
    if (!layer)
        return;
    pushLayer(layer, true, false);
    layer->setLocalZOrder((m_panel ? m_panel->getLocalZOrder() : kScorePanelZ) + 1);
}
