// Small value types of one battle: the game mode, a tower place as the level
// file gives it, and the result handed over when the level ends.
#pragma once
#include "engine/base/Math.h"

#include <string>

enum class GameMode : int {
    normal = 0,
    hard = 1,
};

[[nodiscard]] inline const char* gameModeToStr(GameMode mode) { return mode == GameMode::hard ? "hard" : "normal"; }

// The name is spelled so in the content and the tutorials.
struct TowerPlaseDef {
    engine::Vec2 position;
    bool active = false;
    // Range factor a tower built here receives.
    float radius = 1.f;
    std::string name;
};

struct FinishLevelParams {
    int scoresEarnedByKills = 0;
    int scoresInvestedInTowers = 0;
    int livesLeft = 0;
    int livesAtStart = 0;
    int stars = 0;
};

// Every position read from a level file is multiplied by it.
inline float DesignScale = 1.f;

