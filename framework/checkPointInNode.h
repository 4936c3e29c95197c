// Hit test used by touch handling: the point is in the node's parent space.
#pragma once
#include "engine/base/Math.h"

namespace engine {
class Node;
}

// False for no node. True when the node and all its ancestors are visible and
// the point lies strictly inside the node's bounding box.
[[nodiscard]] bool checkPointInNode(const engine::Node* node, const engine::Vec2& point);
