/*
 * Brackets the normal traversal of a node with a scissor push and pop, using the region carried
 * into world space, while a disabled clip falls through to plain traversal.
 */
#include "engine/nodes/ClippingRectangleNode.h"

#include "engine/render/Renderer.h"

namespace engine {

IntrusivePtr<ClippingRectangleNode> ClippingRectangleNode::create() { return engine::create<ClippingRectangleNode>(); }

IntrusivePtr<ClippingRectangleNode> ClippingRectangleNode::create(const Rect& clippingRegion)
{
    auto node = create();
    node->setClippingRegion(clippingRegion);
    return node;
}

void ClippingRectangleNode::visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty)
{
    if (!isVisible())
        return;
    if (!m_enabled) {
        Node::visit(renderer, parentToWorld, parentDirty);
        return;
    }
    // Used for the rectangle alone; the base visit below still takes the parent's transform.
    AffineTransform world = getNodeToParentTransform().then(parentToWorld);
    renderer.pushScissor(worldClippingRect(world), getGlobalZOrder());
    Node::visit(renderer, parentToWorld, parentDirty);
    renderer.popScissor(getGlobalZOrder());
}

} // namespace engine
