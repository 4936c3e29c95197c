/*
 * Keeps a ratio and an offset for chosen children beside the normal child list, and repositions
 * those children before each walk of the scene. The entries hold raw pointers, so both removal
 * overrides drop them before the base class lets the child go.
 */
#include "engine/nodes/ParallaxNode.h"

#include <algorithm>

namespace engine {

IntrusivePtr<ParallaxNode> ParallaxNode::create() { return engine::create<ParallaxNode>(); }

void ParallaxNode::addChild(Node* child, int localZOrder, Vec2 ratio, Vec2 offset)
{
    if (!child)
        return;
    Node::addChild(child, localZOrder);
    // A child the base class did not attach gets no entry.
    if (child->getParent() != this)
        return;
    // Adding a child again replaces its old ratio instead of leaving two entries.
    std::erase_if(m_entries, [&](const Entry& e) { return e.child == child; });
    m_entries.push_back(Entry{child, ratio, offset});
    updateChildPositions();
}

void ParallaxNode::removeChild(Node* child, bool cleanup)
{
    std::erase_if(m_entries, [&](const Entry& e) { return e.child == child; });
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup)
{
    m_entries.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

bool ParallaxNode::getChildRatio(const Node* child, Vec2& ratio, Vec2& offset) const
{
    for (const Entry& e : m_entries) {
        if (e.child == child) {
            ratio = e.ratio;
            offset = e.offset;
            return true;
        }
    }
    return false;
}

void ParallaxNode::updateChildPositions()
{
    // With the node at x 100, ratio 0.5 and offset 10, the child's x is -100 + 50 + 10 = -40,
    // which an unscaled node shows at 60.
    const Vec2 pos = getPosition();
    for (const auto& child : getChildren()) {
        Vec2 ratio, offset;
        if (!getChildRatio(child.get(), ratio, offset))
            continue;
        // Cancel the node's own movement, then add back the child's share of it.
        child->setPosition(Vec2(-pos.x + pos.x * ratio.x + offset.x, -pos.y + pos.y * ratio.y + offset.y));
    }
}

void ParallaxNode::visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty)
{
    updateChildPositions();
    Node::visit(renderer, parentToWorld, parentDirty);
}

} // namespace engine
