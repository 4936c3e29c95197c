// The engine's plain node with the node extension (factory name "nodeext").
#pragma once
#include "engine/scene/Node.h"
#include "framework/NodeExt.h"

class NodeExt_ : public engine::Node, public NodeExt {
public:
    static engine::IntrusivePtr<NodeExt_> create() { return engine::create<NodeExt_>(); }
};
