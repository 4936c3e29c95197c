// The engine's sprite with the node extension (factory name "spriteext").
#pragma once
#include "engine/nodes/Sprite.h"
#include "framework/NodeExt.h"

class SpriteExt : public engine::Sprite, public NodeExt {
public:
    static engine::IntrusivePtr<SpriteExt> create() { return engine::create<SpriteExt>(); }
};
