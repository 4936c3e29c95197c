// The model of one battle: reads the level file, owns every unit on the
// field, holds the creeps' routes, keeps the level's money and lives through
// the score counters, runs the frame update with the targeting, and decides
// when the level ends and with how many stars. One board lives inside the
// screen that shows it (its BoardView); a restart makes a new one.
#pragma once
#include "battle/BattleTypes.h"
#include "battle/BoardView.h"
#include "battle/WaveGenerator.h"
#include "engine/base/IntrusivePtr.h"
#include "units/RoutePoint.h"
#include "units/UnitBoard.h"

#include <pugixml.hpp>

#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

class Unit;

class GameBoard : public UnitBoard, public WaveHandler {
public:
    using UnitPtr = engine::IntrusivePtr<Unit>;

    explicit GameBoard(BoardView& view);
    ~GameBoard() override;
    GameBoard(const GameBoard&) = delete;
    GameBoard& operator=(const GameBoard&) = delete;

    [[nodiscard]] const std::vector<TripleRoute>& getCreepsRoutes() const override { return m_creepsRoutes; }
    [[nodiscard]] const engine::Vec2* getRouteUnitPosition() const override;
    virtual void setCreepsRoutes(const std::vector<TripleRoute>& routes) { m_creepsRoutes = routes; }
    [[nodiscard]] virtual GameMode getGameMode() const { return m_gameMode; }
    [[nodiscard]] virtual int getCurrentLevelIndex() const { return m_levelIndex; }
    [[nodiscard]] virtual bool getIsGameFinished() const { return m_gameFinished; }
    [[nodiscard]] virtual float getLevelScores() const { return m_levelScores; }

    // --- loading ---
    void loadLevel(int index, GameMode mode);
    // The same from a document already read; source names it in log lines.
    void loadLevel(int index, GameMode mode, const pugi::xml_node& root, std::string_view source);
    void loadLevelParams(const pugi::xml_node& node);
    void loadUnits(std::list<std::pair<float, UnitPtr>>& list, const pugi::xml_node& node,
                   const std::map<int, TripleRoute>& routes);
    void createPreloadedUnits(float dt);
    void startGame();
    void clear();

    // --- money, lives, the end ---
    [[nodiscard]] int getMoneyLevel() const;
    // Silver first, then gold; the caller has checked the player can pay.
    void subMoneyLevel(int amount, const engine::Vec2& position);
    void onPlayerDamaged(int lives);
    bool checkGameFinished();
    void onFinishGame();
    [[nodiscard]] const FinishLevelParams& getFinishParams() const { return m_finishParams; }
    // Towers built, upgraded (positive) and sold (negative).
    void addInvestedScores(int amount) { m_finishParams.scoresInvestedInTowers += amount; }

    // --- the field ---
    void update(float dt);
    void addUnit(const UnitPtr& unit) override;
    bool eraseUnit(Unit* unit);
    void remove(Unit* unit);
    void preDeath(Unit* unit);
    void death(Unit* unit) override;
    [[nodiscard]] bool isOnBoard(const Unit* unit) const override;
    [[nodiscard]] UnitPtr getUnitByName(std::string_view name) const override;
    void createEffect(Unit* shooter, Unit* target, std::string_view effect) override;
    void addObject(engine::Node* node, int zOrder) override;

    // --- targeting ---
    void refreshTargetsForTowers();
    [[nodiscard]] bool checkAvailableTarget(const Unit* target, const Unit* attacker) const;
    [[nodiscard]] bool checkTargetByArea(const Unit* unit) const;
    [[nodiscard]] static bool checkTargetByUnitType(const Unit* a, const Unit* b);
    [[nodiscard]] static bool checkTargetByUnitLayer(const Unit* target, const Unit* attacker);
    [[nodiscard]] static bool checkTargetByRadius(const Unit* unit, const engine::Vec2& centre, float radius);
    [[nodiscard]] static bool checkTargetBySector(const Unit* target, const Unit* attacker);
    void getTargetsByRadius(std::vector<Unit*>& out, const engine::Vec2& centre, float radius) const;
    void applyDamageBySector(Unit* attacker) override;
    void incrementScores(const Unit* killer, const Unit* victim);

    // --- creeps ---
    // Empty when no route has the layer.
    [[nodiscard]] std::optional<Route> getRandomRoute(UnitLayer layer, int index, RouteSubType subType) const;
    static constexpr const char* kCreepsDirectory = "ini/units";
    [[nodiscard]] static std::string creepFile(const std::string& name);
    [[nodiscard]] UnitPtr buildCreep(const std::string& name);
    UnitPtr createCreep(const std::string& name, RouteSubType subType, unsigned routeIndex, unsigned cost,
                        float healthRate);
    UnitPtr createCreep(const std::string& name, const Route& lane, const engine::Vec2& position, unsigned cost,
                        float healthRate);

    // The player drops a bonus item near a route: its units come 0.5 s apart.
    // False when the point is off every route of the item's layer.
    bool createBonusItem(const engine::Vec2& position, const std::string& name);
    // --- towers (GameBoardTowers.cpp) ---
    // Empty when the file cannot be loaded.
    [[nodiscard]] UnitPtr buildTower(const std::string& name, unsigned level, Unit* pair);
    // On the place; empty when it is locked, the tower is excluded or
    // unaffordable, or its file does not load.
    UnitPtr createTower(const std::string& name, const TowerPlaseDef& place);
    // Empty when there is no next level or the player cannot pay it.
    UnitPtr upgradeTower(Unit* tower);
    bool removeTower(Unit* tower);
    // Prices from the upgrade data; -1 when the level has none.
    [[nodiscard]] static int towerCost(const std::string& name, int level);
    [[nodiscard]] static int towerSellCost(const std::string& name, int level);

    void refreshRouteUnit();

    [[nodiscard]] bool isGameStarted() const { return m_gameStarted; }
    [[nodiscard]] bool isAllWavesFinished() const { return m_allWavesFinished; }
    [[nodiscard]] bool isTowerPlace(const engine::Vec2& point) const;
    [[nodiscard]] const std::vector<UnitPtr>& getUnits() const { return m_units; }
    [[nodiscard]] const std::vector<UnitPtr>& getDyingUnits() const { return m_dying; }
    [[nodiscard]] const std::list<std::pair<float, UnitPtr>>& getPreloadedUnits() const { return m_preloaded; }
    [[nodiscard]] Unit* getBaseUnit() const { return m_baseUnit.get(); }
    [[nodiscard]] Unit* getRouteUnit() const { return m_routeUnit.get(); }
    [[nodiscard]] BoardView& getView() const { return m_view; }

    // --- the wave generator's handler ---
    void createWaveCreep(const std::string& name, RouteSubType subType, unsigned routeIndex, unsigned cost,
                         float healthRate) override;
    void onPredelayWave(const WaveInfo& wave, float iconDelay) override;
    void onStartWave(const WaveInfo& wave) override;
    void onFinishWave() override;
    void onFinishWaves() override;
    bool checkWaveFinished();

private:
    void reportMissingCreeps() const;
    void takeTowerOffField(Unit* tower);
    // A unit leaving the field is handed back its independence.
    void release(Unit* unit);
    void putCreepOnField(const UnitPtr& creep);
    [[nodiscard]] bool isDying(const Unit* unit) const;
    void eraseDying(const Unit* unit);
    [[nodiscard]] bool hasCreepsOnField() const;
    void createPendingItems(float dt);
    // Strictly inside the map, 5 from every edge: creeps walking in cannot be hit.
    [[nodiscard]] static bool insideArea(const engine::Vec2& point, const engine::Size& area);

    // A unit that may be taken as a target this frame.
    struct Candidate {
        Unit* unit;
        engine::Vec2 position;
        int side;
        UnitLayer layer;
    };

    BoardView& m_view;
    std::list<std::pair<float, UnitPtr>> m_preloaded;
    std::vector<UnitPtr> m_units;
    // In the order their deaths began; no unit twice.
    std::vector<UnitPtr> m_dying;
    UnitPtr m_baseUnit;
    UnitPtr m_routeUnit;
    std::vector<TripleRoute> m_creepsRoutes;
    FinishLevelParams m_finishParams;
    GameMode m_gameMode = GameMode::normal;
    int m_levelIndex = 0;
    bool m_gameStarted = false;
    bool m_allWavesFinished = false;
    bool m_currentWaveFinished = false;
    bool m_waveFinishReported = false;
    bool m_gameFinished = false;
    int m_star1 = 0;
    int m_star2 = 0;
    int m_star3 = 0;
    float m_levelScores = 0;
    std::string m_source;
    // Whether this board took the shared wave generator; it gives it back when it clears.
    bool m_wavesTaken = false;
    std::vector<Candidate> m_candidates;
    struct PendingItem {
        float delay;
        std::string name;
        engine::Vec2 position;
    };
    std::vector<PendingItem> m_pendingItems;
    // The units and the dying set together, for quick questions from units.
    std::unordered_set<const Unit*> m_present;
    // Healed back before their death ended; their death's end is not a removal.
    std::unordered_set<const Unit*> m_deathCanceled;
};
