/*
 * Checks visibility before fetching the box; strict comparisons mean edge points, and boxes
 * without area, never hit.
 */
#include "framework/checkPointInNode.h"

#include "engine/scene/Node.h"

bool checkPointInNode(const engine::Node* node, const engine::Vec2& point)
{
    if (!node || !node->isVisibleInTree())
        return false;
    engine::Rect box = node->getBoundingBox();
    return box.getMinX() < point.x && point.x < box.getMaxX() && box.getMinY() < point.y && point.y < box.getMaxY();
}
