#include "framework/checkPointInNode.h"

#include "engine/scene/Node.h"

bool checkPointInNode(const engine::Node* node, const engine::Vec2& point)
{
    if (!node)
        return false;
    for (const engine::Node* n = node; n; n = n->getParent())
        if (!n->isVisible())
            return false;
    engine::Rect box = node->getBoundingBox();
    return box.getMinX() < point.x && point.x < box.getMaxX() && box.getMinY() < point.y && point.y < box.getMaxY();
}
