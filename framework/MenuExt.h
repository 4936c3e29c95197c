// The engine's menu with the node extension (factory name "menuext").
#pragma once
#include "engine/nodes/Menu.h"
#include "framework/NodeExt.h"

class MenuExt : public engine::Menu, public NodeExt {
public:
    static engine::IntrusivePtr<MenuExt> create() { return engine::create<MenuExt>(); }
};
