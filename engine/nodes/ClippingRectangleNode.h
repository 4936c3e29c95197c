// Draws its children only inside a rectangle given in its own space. The
// renderer clips to the rectangle's box in world space (axis-aligned, so a
// rotated clipping node clips to the box around its turned rectangle).
#pragma once
#include "engine/scene/Node.h"

namespace engine {

class ClippingRectangleNode : public Node {
public:
    static IntrusivePtr<ClippingRectangleNode> create();
    static IntrusivePtr<ClippingRectangleNode> create(const Rect& clippingRegion);

    void setClippingRegion(const Rect& region) { m_region = region; }
    [[nodiscard]] const Rect& getClippingRegion() const { return m_region; }
    void setClippingEnabled(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] bool isClippingEnabled() const { return m_enabled; }
    // The clipping rectangle in world space for a given node-to-world transform.
    [[nodiscard]] Rect worldClippingRect(const AffineTransform& nodeToWorld) const
    {
        return nodeToWorld.apply(m_region);
    }

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) override;

private:
    Rect m_region;
    bool m_enabled = true;
};

} // namespace engine
