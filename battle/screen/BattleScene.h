// A scene running one level: the game layer with the level loaded and the
// score panel above it. What the level flow's own scene will hold; for now
// it is how designers and tests start a level directly.
#pragma once
#include "battle/BattleTypes.h"
#include "engine/base/IntrusivePtr.h"
#include "framework/SmartScene.h"

class GameLayer;

// None when the level's battle screen could not be built.
[[nodiscard]] engine::IntrusivePtr<SmartScene> createBattleScene(int levelIndex, GameMode mode);
// The game layer of a scene made above, or none.
[[nodiscard]] GameLayer* battleLayerOf(SmartScene* scene);
