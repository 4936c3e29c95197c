// The plainest screen a board can run in: a node that holds the units and
// loose objects of the field, the level's tower places and the pending wave
// calls, steps the board every frame, and pays the bonus for a wave called
// early. It draws no interface; the battle screen replaces it.
#pragma once
#include "battle/BoardView.h"
#include "battle/GameBoard.h"
#include "engine/scene/Node.h"

#include <string>
#include <vector>

class ObjectsLayer : public engine::Node, public BoardView {
public:
    // A wave announced and waiting for its call.
    struct WaveCall {
        engine::Vec2 point;
        // Seconds until it calls itself; 0 waits for the player.
        float delay = 0;
        float showTime = 0;
        // Drives showing and the bonus; raised when the field is cleared.
        float elapsed = 0;
        // Seconds since the announcement: the countdown.
        float countdown = 0;
        [[nodiscard]] bool isShown() const { return elapsed > showTime; }
    };

    ObjectsLayer();
    ~ObjectsLayer() override;

    [[nodiscard]] GameBoard& getGameBoard() { return m_board; }
    void setGameArea(const engine::Size& area) { m_gameArea = area; }
    // One board step, never longer than the time scale over 30 s.
    void update(float dt) override;

    [[nodiscard]] const std::vector<WaveCall>& getWaveCalls() const { return m_waveCalls; }
    // The player calls the waiting wave; an early call pays silver.
    void startWave(size_t call);
    [[nodiscard]] static int earlyCallBonus(int maxScore, float elapsed, float delay);
    [[nodiscard]] float getWaveCooldown() const { return m_waveCooldown; }
    [[nodiscard]] int getMaxScoreForStartWave() const { return m_maxScoreForStartWave; }
    [[nodiscard]] const std::vector<std::string>& getExcludedTowers() const { return m_excludedTowers; }
    [[nodiscard]] const std::vector<TowerPlaseDef>& getTowerPlaces() const { return m_towerPlaces; }
    [[nodiscard]] const FinishLevelParams* getFinishParams() const { return m_finished ? &m_finishParams : nullptr; }

    // --- BoardView ---
    void loadLevel(int index, const pugi::xml_node& root) override;
    void excludeTower(const std::string& name) override;
    void addTowerPlace(const TowerPlaseDef& def) override;
    [[nodiscard]] int getTowerPlaceIndex(const engine::Vec2& point) const override;
    void addObject(engine::Node* node, int zOrder) override;
    void removeObject(engine::Node* node) override;
    [[nodiscard]] engine::Size getGameArea() const override { return m_gameArea; }
    [[nodiscard]] std::vector<engine::Node*> getDecorations(std::string_view name) const override;
    void createAddMoneyNode(int silver, int gold, const engine::Vec2& position, bool onMap) override {}
    void createEffect(Unit* source, Unit* target, std::string_view description) override {}
    void onCreateUnit(Unit* unit) override {}
    void onDeathUnit(Unit* unit) override {}
    void onDeathCanceled(Unit* unit) override {}
    void onPlayerDamaged() override {}
    void startGame() override;
    void onStartGame() override {}
    void createRoutesMarkers(const Route& lane, UnitLayer layer) override {}
    void createIconForWave(const Route& lane, const WaveInfo& wave, UnitLayer layer,
                           const std::vector<std::string>& units, float delay) override;
    void onStartWave(const WaveInfo& wave) override {}
    void onWaveFinished() override;
    [[nodiscard]] bool isLevelFinishedAllowed() const override { return true; }
    void onFinishGame(const FinishLevelParams& params) override;

    // Taps this near a place pick it.
    static constexpr float kTowerPlaceRadius = 50;

private:
    void updateWaveCalls(float dt);

    GameBoard m_board;
    engine::Size m_gameArea{1024, 768};
    float m_waveCooldown = 20;
    int m_maxScoreForStartWave = 0;
    std::vector<std::string> m_excludedTowers;
    std::vector<TowerPlaseDef> m_towerPlaces;
    std::vector<WaveCall> m_waveCalls;
    FinishLevelParams m_finishParams;
    bool m_finished = false;
};
