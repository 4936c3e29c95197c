/*
 * Assembles a battle from a game layer and a score panel, loads the level into the layer's board
 * and replaces both on a restart. The game layer asks for windows through static hooks, which look
 * up the current scene and push the window over it. Leaving replaces the whole scene with a map
 * built by a callback.
 */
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

#include "battle/screen/GameLayer.h"
#include "engine/input/EventListener.h"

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
    // If the callback returns no scene, the battle stays on screen.
    if (auto map = CreateMap())
        engine::Director::shared().replaceScene(map.get());
}

void GameScene::playBattleMusic()
{
    AudioEngine::shared().playMusic(lrand48() % 2 == 0 ? "##music_battle1##" : "##music_battle2##", true);
}

bool GameScene::init(int index, GameMode mode)
{
    m_index = index;
    m_mode = mode;
    m_layer = GameLayer::create();
    if (!m_layer || !SmartScene::init(m_layer.get()))
        return false;
    setShadowResource(std::string(GameLayer::kAtlasGameScene) + "square.png");
    // Set before the level loads, so that current() already answers while the board is being
    // filled.
    s_current = this;
    installHooks();
    createScorePanel();
    m_layer->getGameBoard().loadLevel(index, mode);
    playBattleMusic();

    m_keys.attach();
    return true;
}

// The hooks are static and outlive a scene, so they look it up at each call instead of capturing
// it.
void GameScene::installHooks()
{
    GameLayer::PauseHook = [](GameLayer&) {
        if (GameScene* scene = GameScene::current())
            scene->pushPause();
    };
    GameLayer::OpenStatistics = [](GameLayer&, const FinishLevelParams& params) {
        GameScene* scene = GameScene::current();
        if (!scene)
            return;
        // The board stored the result when the level ended; the window only shows it.
        if (auto window = VictoryMenu::create(params.livesLeft >= 1, params.stars))
            scene->showVictoryLayer(window.get());
    };
}

void GameScene::pushPause()
{
    auto pause = GamePauseLayer::create(GamePauseLayer::kPath);
    if (!pause)
        return;
    pause->setName("pause");
    pushLayer(pause.get(), true, false);
}

GameScene::~GameScene()
{
    if (m_ownsResourceScope)
        ImageManager::shared().pop();
    // A following battle may have been created before this one is destroyed; its pointer must then
    // survive.
    if (s_current == this)
        s_current = nullptr;
}

void GameScene::createScorePanel()
{
    // The layer's directory is booked just while the panel is created, and the two calls must stay
    // paired.
    xmlLoader::bookDirectory(m_layer.get());
    m_panel = ScoresNode::create();
    xmlLoader::unbookDirectory(m_layer.get());
    if (m_panel)
        addChild(m_panel.get(), kScorePanelZ);
    if (m_layer)
        m_layer->setTopPanel(m_panel.get());
    if (engine::Node* hard = m_panel ? m_panel->getChildByPath("waves/hard") : nullptr)
        hard->setVisible(m_mode == GameMode::hard);
}


void GameScene::restartLevel()
{
    if (!m_layer)
        return;
    GameBoard& board = m_layer->getGameBoard();
    // Both values are copied out first, because the board is part of the layer about to be
    // dropped.
    const int index = board.getCurrentLevelIndex();
    const GameMode mode = board.getGameMode();

    m_layer->clear();
    // The scene's and this class's references both go before the new layer is created, as two game
    // layers must not exist together.
    resetMainLayer(nullptr);
    m_layer = nullptr;
    if (m_panel)
        m_panel->removeFromParent();
    m_panel = nullptr;

    m_layer = GameLayer::create();
    if (!m_layer) {
        engine::log("GameScene: the battle of level %d could not be rebuilt; back to the map", index);
        exit();
        return;
    }
    m_layer->getGameBoard().loadLevel(index, mode);
    resetMainLayer(m_layer.get());
    createScorePanel();
    playBattleMusic();
}

void GameScene::showPauseLayer()
{
    // The request goes through the layer, whose hook leads back to pushPause.
    if (m_layer)
        m_layer->menuPause();
}

void GameScene::showVictoryLayer(engine::Layer* layer)
{
    if (!layer)
        return;
    pushLayer(layer, true, false);
}
