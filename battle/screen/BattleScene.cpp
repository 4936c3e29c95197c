/*
 * Assembles a playable battle from the game layer, a scene around it and the score panel, and
 * finds the layer again in such a scene.
 */
#include "battle/screen/BattleScene.h"

#include "battle/screen/GameLayer.h"
#include "battle/screen/ScoreLayer.h"
#include "battle/score/ScoreCounter.h"

engine::IntrusivePtr<SmartScene> createBattleScene(int levelIndex, GameMode mode)
{
    engine::IntrusivePtr<GameLayer> layer = GameLayer::create();
    if (!layer)
        return nullptr;
    engine::IntrusivePtr<SmartScene> scene = SmartScene::create(layer.get());
    if (!scene)
        return nullptr;
    layer->getGameBoard().loadLevel(levelIndex, mode);
    // The panel is optional: without it the level still runs.
    if (auto scores = ScoresNode::create())
        scene->addChild(scores.get(), 10);
    return scene;
}

GameLayer* battleLayerOf(SmartScene* scene)
{
    return scene ? dynamic_cast<GameLayer*>(scene->getMainLayer()) : nullptr;
}
