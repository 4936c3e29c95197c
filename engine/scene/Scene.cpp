/*
 * Sets up window-sized scenes and layers and paints the solid-colour one. A colour layer keeps its
 * fill as the node's own colour and opacity, and draw puts the two together again each time.
 */
#include "engine/scene/Scene.h"

#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace engine {

IntrusivePtr<Scene> Scene::create() { return engine::create<Scene>(); }

bool Scene::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::shared().getWinSize());
    return true;
}

IntrusivePtr<Layer> Layer::create() { return engine::create<Layer>(); }

bool Layer::init()
{
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Director::shared().getWinSize());
    return true;
}

IntrusivePtr<LayerColor> LayerColor::create(Color4B color)
{
    auto layer = make_intrusive<LayerColor>();
    if (!layer->initWithColor(color))
        return nullptr;
    return layer;
}

bool LayerColor::initWithColor(Color4B color)
{
    Layer::init();
    // Alpha goes to the opacity, so later opacity changes alter the fill too.
    setColor(Color3B(color.r, color.g, color.b));
    setOpacity(color.a);
    return true;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    Color3B c = getDisplayedColor();
    Color4B color(c.r, c.g, c.b, getDisplayedOpacity());
    // This is the displayed alpha, so a layer under a cascading parent also skips its rectangle
    // when the product is zero.
    if (color.a == 0)
        return;
    drawSolidRect(renderer, nodeToWorld, getContentSize(), color, getGlobalZOrder(), getShaderProgram());
}

} // namespace engine
