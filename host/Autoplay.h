// Plays one level to its end without a player: the reference bot builds and
// upgrades towers near the routes as money allows and calls waves early when
// the field is clear; the idle bot only answers the first wave's call. The
// result, with a hash of the board after every wave, is one line of JSON.
#pragma once
#include "battle/BattleTypes.h"
#include "units/UnitTypes.h"
#include "engine/base/IntrusivePtr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GameBoard;
class GameLayer;
class SmartScene;
class TowerPlace;
class Unit;

namespace host {

enum class Bot { reference, idle };

struct AutoplayOptions {
    int level = 1;
    GameMode mode = GameMode::normal;
    long seed = 0;
    Bot bot = Bot::reference;
    // Every upgrade of the data learned before the level starts.
    bool allUpgrades = false;
};

struct WaveHash {
    int wave = 0;
    long frame = 0;
    uint64_t hash = 0;
};

struct AutoplayResult {
    AutoplayOptions options;
    std::string result = "unfinished"; // "won", "lost", or "unfinished" (cut off, or no level)
    int stars = 0;
    int lives = 0;
    int creepsKilled = 0;
    // Silver the battle paid (kill bounties, early wave calls), not the start's.
    int moneyEarned = 0;
    // What the towers and upgrades cost, in silver or gold.
    int moneySpent = 0;
    long frames = 0;
    // The frame with the most creeps on the field (the first such), for
    // screenshots of a level at its busiest.
    long busiestFrame = 0;
    int busiestCreeps = 0;
    // Draw calls the renderer reported: the most in a frame, that frame, and
    // those of the busiest frame. Written only when the run draws.
    uint32_t drawCallsMax = 0;
    long drawCallsMaxFrame = 0;
    uint32_t drawCallsBusiest = 0;
    std::vector<WaveHash> waves;
    uint64_t finalHash = 0;
    [[nodiscard]] std::string json() const;
};

// What the board holds that decides the rest of the battle.
[[nodiscard]] uint64_t boardHash(const GameBoard& board);

// Drives one level's battle screen inside an already prepared game (files,
// type names, data), through the same board calls the screen's menus make.
class Autoplay {
public:
    explicit Autoplay(const AutoplayOptions& options);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Runs a scene with the level loaded; false when there is no such level file.
    bool start();
    // The bot's turn, before the frame is stepped.
    void beforeFrame();
    void afterFrame();
    // Takes the result as it stands when the run stops early.
    void conclude();
    [[nodiscard]] bool finished() const;
    [[nodiscard]] const AutoplayResult& result() const { return m_result; }

    // Game time after which a level that never ends is cut off.
    static constexpr long kMaxFrames = 60L * 60 * 60 * 2;

private:
    void referenceTurn();
    bool build();
    bool upgrade();
    void callWave();
    void learnAllUpgrades();

    struct TowerType {
        std::string name;
        std::vector<UnitLayer> targets;
    };

    AutoplayOptions m_options;
    AutoplayResult m_result;
    [[nodiscard]] GameBoard& board() const;

    engine::IntrusivePtr<SmartScene> m_scene;
    GameLayer* m_layer = nullptr;
    std::vector<TowerType> m_towerTypes;
    // Places reaching a route, the most reach first, each with its tower once built.
    std::vector<std::pair<engine::IntrusivePtr<TowerPlace>, engine::IntrusivePtr<Unit>>> m_places;
    std::vector<UnitLayer> m_routeLayers;
    std::vector<const Unit*> m_dying;
    long m_frame = 0;
    bool m_done = false;
};

} // namespace host
