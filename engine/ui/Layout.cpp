/*
 * Fills the content rectangle with an optional solid colour and, when clipping is on, wraps the
 * base class visit in a scissor of that rectangle.
 */
#include "engine/ui/Layout.h"

#include "engine/render/Renderer.h"

namespace engine::ui {

IntrusivePtr<Layout> Layout::create() { return engine::create<Layout>(); }

bool Layout::init()
{
    if (!Widget::init())
        return false;
    setAnchorPoint(Vec2());
    return true;
}

Rect Layout::getClippingRect() const { return getNodeToWorldTransform().apply(Rect(Vec2(), getContentSize())); }

void Layout::setBackGroundColor(Color3B color)
{
    m_backGroundColor = color;
    m_backGroundType = BackGroundColorType::Solid;
}

void Layout::visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty)
{
    if (!m_clipping || !isVisible()) {
        Widget::visit(renderer, parentToWorld, parentDirty);
        return;
    }
    AffineTransform world = getNodeToParentTransform().then(parentToWorld);
    // Push and pop must stay paired around the visit, or the scissor would go on to cut what is
    // drawn after this node.
    renderer.pushScissor(world.apply(Rect(Vec2(), getContentSize())), getGlobalZOrder());
    Widget::visit(renderer, parentToWorld, parentDirty);
    renderer.popScissor(getGlobalZOrder());
}

void Layout::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (m_backGroundType != BackGroundColorType::Solid)
        return;
    // The two opacities multiply: 200 and 128 give 25600 / 255 = 100. The product is an int, so it
    // does not overflow a byte before the division.
    uint8_t alpha = static_cast<uint8_t>(m_backGroundOpacity * getDisplayedOpacity() / 255);
    if (alpha == 0)
        return;
    Color4B color(m_backGroundColor, alpha);
    drawSolidRect(renderer, nodeToWorld, getContentSize(), color, getGlobalZOrder(), getShaderProgram());
}

} // namespace engine::ui
