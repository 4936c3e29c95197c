// The battle screen: the game layer with its board, the score panel above it,
// and the windows pushed over them (pause, end of level). A restart replays
// the level in the same scene; leaving goes to a new world map.
#pragma once
#include "battle/BattleTypes.h"
#include "battle/screen/BattleKeys.h"
#include "framework/SmartScene.h"

#include <functional>

class GameLayer;
class ScoresNode;

class GameScene : public SmartScene {
public:
    static constexpr int kScorePanelZ = 9;

    // Builds the world map scene; installed from above, since the map lives higher up.
    static inline std::function<engine::IntrusivePtr<engine::Scene>()> CreateMap;

    static engine::IntrusivePtr<GameScene> create(int index, GameMode mode);
    using SmartScene::init;
    bool init(int index, GameMode mode);
    ~GameScene() override;

    // The battle scene while one exists.
    [[nodiscard]] static GameScene* current() { return s_current; }

    void restartLevel();
    // To a new world map; without a map hook, nothing happens.
    static void exit();
    void showPauseLayer();
    void showVictoryLayer(engine::Layer* layer);

    [[nodiscard]] GameLayer* getGameLayer() const { return m_layer.get(); }
    [[nodiscard]] ScoresNode* getScorePanel() const { return m_panel.get(); }
    [[nodiscard]] int getLevelIndex() const { return m_index; }
    [[nodiscard]] GameMode getGameMode() const { return m_mode; }
    // How many units the level may create, as the loading scene counted them.
    void setCountUnitsOnLevel(int count) { m_unitsOnLevel = count; }
    [[nodiscard]] int getCountUnitsOnLevel() const { return m_unitsOnLevel; }
    [[nodiscard]] BattleKeys& getKeys() { return m_keys; }
    // The atlases scope the loading scene opened; dropped with this scene.
    void adoptResourceScope() { m_ownsResourceScope = true; }

private:
    void createScorePanel();
    void pushPause();
    static void installHooks();
    static void playBattleMusic();

    static inline GameScene* s_current = nullptr;

    engine::IntrusivePtr<GameLayer> m_layer;
    engine::IntrusivePtr<ScoresNode> m_panel;
    int m_index = -1;
    GameMode m_mode = GameMode::normal;
    int m_unitsOnLevel = 0;
    BattleKeys m_keys{*this};
    bool m_ownsResourceScope = false;
};
