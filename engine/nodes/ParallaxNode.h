// Moves its children at their own pace when it moves: a child with ratio
// (0.5, 1) drifts half as far horizontally as the parallax node, giving depth
// to layered backgrounds. Each child sits at offset + position * ratio in the
// space the parallax node's parent sees.
#pragma once
#include "engine/scene/Node.h"

#include <vector>

namespace engine {

class ParallaxNode : public Node {
public:
    static IntrusivePtr<ParallaxNode> create();

    void addChild(Node* child, int localZOrder, Vec2 ratio, Vec2 offset);
    // Children added without a ratio move with the node like any child (ratio 1, their own position).
    using Node::addChild;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // The ratio and offset of a child; false for a child added without them.
    bool getChildRatio(const Node* child, Vec2& ratio, Vec2& offset) const;
    // Places the children for the current position (the scene walk does this too).
    void updateChildPositions();

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) override;

private:
    struct Entry {
        const Node* child; // identity only; entries go when their child leaves
        Vec2 ratio;
        Vec2 offset;
    };
    std::vector<Entry> m_entries;
};

} // namespace engine
