/*
 * Keeps a scene's layers as a stack of groups with the main layer at the bottom. An exclusive push
 * opens a new group, stops the one below and fades in a dark shadow between them; other pushes
 * join the top group. When the last layer of the top group leaves, the group is popped and the one
 * below runs again. A push that waits for the shadow queues its layer behind an empty placeholder,
 * and onShadowAppearanceEnded later swaps the queued layers in. m_entered separates a layer
 * closing from the whole scene leaving the stage.
 */
#include "framework/SmartScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "framework/ImageManager.h"
#include "framework/LayerExt.h"

#include <algorithm>
#include <cmath>

using engine::IntrusivePtr;
using engine::Layer;
using engine::Sprite;

namespace {

// Converting NaN or an out-of-range float to uint8_t is undefined, so both are handled first: 300
// gives 255, 127.9 gives 127 and infinity gives 0.
uint8_t toOpacity(float value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<uint8_t>(std::clamp(value, 0.f, 255.f));
}

bool contains(const SmartScene::Group& group, const Layer* layer)
{
    return std::any_of(group.layers.begin(), group.layers.end(), [&](const auto& l) { return l.get() == layer; });
}

} // namespace

IntrusivePtr<SmartScene> SmartScene::create(Layer* layer)
{
    return engine::create<SmartScene>(layer);
}

bool SmartScene::init(Layer* layer)
{
    if (!engine::Scene::init())
        return false;
    // "pushlayer:" callbacks of layer files show their layer on our scenes only.
    if (!LayerExt::PushLayerHook) {
        LayerExt::PushLayerHook = [](engine::Scene* scene, Layer* pushed) {
            if (auto* smart = dynamic_cast<SmartScene*>(scene))
                smart->pushLayer(pushed, true);
        };
    }
    setShadowResource("images/square.png");
    resetMainLayer(layer);
    return true;
}

SmartScene::~SmartScene()
{
    // Makes on_layerClosed ignore layers that leave during teardown.
    m_closingAll = true;
}

int SmartScene::topZOrder() const
{
    if (m_stack.empty() || m_stack.back().layers.empty())
        return 0;
    return m_stack.back().layers.back()->getLocalZOrder();
}

// The layer owns this callback, so it captures a bare pointer; a counted one would keep the layer
// alive through itself.
void SmartScene::installCloseCallback(Layer* layer)
{
    // Asks whoever holds the layer when it leaves: a layer that outlives this
    // scene, or moves to another one, must not call into a dead scene.
    layer->setOnExitCallback([layer] {
        if (auto* scene = dynamic_cast<SmartScene*>(layer->getParent()))
            scene->on_layerClosed(layer);
    });
}

void SmartScene::tellExit(Group& group)
{
    for (auto& layer : group.layers)
        if (layer->getParent() == this && layer->isRunning())
            layer->onExit();
}

void SmartScene::tellEnter(Group& group)
{
    // Layers that already closed stay listed but are off the scene: leave them be.
    for (auto& layer : group.layers)
        if (layer->getParent() == this && !layer->isRunning())
            layer->onEnter();
}

void SmartScene::resetMainLayer(Layer* layer)
{
    if (layer == m_mainLayer.get())
        return;
    if (layer && layer->getParent()) {
        engine::log("SmartScene::resetMainLayer: the layer [%s] already has a parent; main layer kept",
                    layer->getName().c_str());
        return;
    }
    IntrusivePtr<Layer> keep(layer);
    // Every pass has to shrink the stack or the loop would not end. On the stage, removing the
    // group's last layer pops it through the close callback, so the loop walks a copy of the
    // group.
    while (m_stack.size() >= 2) {
        const size_t before = m_stack.size();
        Group top = m_stack.back();
        for (auto& pushed : top.layers)
            removeChild(pushed.get(), true);
        // Off the stage no close runs, so the group would never pop by itself.
        if (m_stack.size() == before && !top.layers.empty())
            dropGroupOf(top.layers.back().get());
        else if (m_stack.size() == before)
            m_stack.pop_back();
    }
    if (m_mainLayer)
        removeChild(m_mainLayer.get(), true);
    m_stack.clear();
    m_mainLayer = layer;
    if (!layer)
        return;
    addChild(layer, 0);
    m_stack.push_back(Group{{m_mainLayer}, nullptr});
}

void SmartScene::pushLayer(Layer* layer, bool exclusive, bool waitShadow)
{
    if (!layer)
        return;
    if (layer->getParent()) {
        engine::log("SmartScene::pushLayer: the layer [%s] already has a parent; not pushed", layer->getName().c_str());
        return;
    }
    // Only an exclusive push has a shadow to wait for.
    if (waitShadow && exclusive) {
        // The first waiting push creates the placeholder and starts the shadow; later ones just
        // join the queue and share it.
        m_pending.emplace_back(layer);
        if (m_placeholder)
            return;
        m_placeholder = Layer::create();
        pushLayer(m_placeholder.get(), true, false);
        m_placeholderShadow = m_stack.empty() ? nullptr : m_stack.back().shadow;
        // No shadow was started (not allowed, or disabled): nothing to wait for.
        if (!m_placeholderShadow)
            onShadowAppearanceEnded();
        return;
    }

    // A modal layer and its shadow go over everything the scene shows, top
    // panels included: a dialog darkens the whole screen behind it.
    int z = topZOrder() + 2;
    // With the top layer at 0 and a panel at 10, the new layer gets 12, which leaves 11 for its
    // shadow, above the panel.
    if (exclusive && !m_stack.empty())
        for (const auto& child : getChildren())
            if (child->getName() != "shadow")
                z = std::max(z, child->getLocalZOrder() + 2);
    installCloseCallback(layer);
    addChild(layer, z);
    if (exclusive || m_stack.empty()) {
        m_stack.push_back(Group{{IntrusivePtr<Layer>(layer)}, nullptr});
        // The new group is already on the stack when the one below is told to exit. on_layerClosed
        // looks at the top group, so those exits are not mistaken for closes.
        if (exclusive && m_stack.size() >= 2) {
            tellExit(m_stack[m_stack.size() - 2]);
            if (m_shadowEnabled)
                pushShadow();
        }
    } else {
        m_stack.back().layers.emplace_back(layer);
    }
    onLayerPushed(layer);
}

void SmartScene::on_layerClosed(Layer* layer)
{
    if (m_closingAll || !m_entered)
        return;
    // The bottom group is not popped here, and in the top group the last layer alone counts.
    if (m_stack.size() < 2 || m_stack.back().layers.empty() || m_stack.back().layers.back().get() != layer)
        return;
    popGroup(layer);
}

void SmartScene::popGroup(Layer* closed)
{
    IntrusivePtr<Layer> keep(closed);
    // Taken out before the pop destroys the group. Callers make sure there are two groups, so
    // back() stays valid afterwards.
    IntrusivePtr<Sprite> shadow = std::move(m_stack.back().shadow);
    m_stack.pop_back();
    if (m_entered)
        tellEnter(m_stack.back());
    // The placeholder hands its shadow on to the layer it waited for.
    if (closed != m_placeholder.get() && shadow)
        fadeOutShadow(shadow);
    onLayerPoped(closed);
}

void SmartScene::dropGroupOf(Layer* layer)
{
    if (m_stack.size() >= 2 && !m_stack.back().layers.empty() && m_stack.back().layers.back().get() == layer)
        popGroup(layer);
    else if (m_stack.size() >= 2)
        m_stack.pop_back();
}

void SmartScene::pushShadow()
{
    if (!m_shadowAllowed)
        return;
    const engine::Size design = engine::Director::shared().getWinSize();
    // The resource may name an atlas frame ("game::square.png") as well as a file.
    IntrusivePtr<Sprite> shadow = ImageManager::shared().sprite(getShadowResource());
    if (!shadow)
        shadow = Sprite::create(getShadowResource());
    shadow->setName("shadow");
    shadow->setScale(design.width, design.height);
    shadow->setColor(getColorShadow());
    shadow->setOpacity(0);
    shadow->setPosition(design.width / 2, design.height / 2);
    m_shadows.push_back(shadow);
    if (!m_stack.empty() && !m_stack.back().shadow)
        m_stack.back().shadow = shadow;

    // A bare pointer, since the sprite holds the action that holds this callback. The scene is
    // looked up through the parent when the fade ends.
    Sprite* raw = shadow.get();
    auto ended = engine::CallFunc::create([raw] {
        if (auto* scene = dynamic_cast<SmartScene*>(raw->getParent())) {
            // Another group's shadow finishing first must not release the wait early.
            if (!scene->m_placeholderShadow || scene->m_placeholderShadow.get() == raw)
                scene->onShadowAppearanceEnded();
        }
    });
    shadow->runAction(engine::Sequence::create(
        {engine::FadeTo::create(getDurationShadowFade(), toOpacity(getOpacityShadowFade())), ended}));
    const int z = m_stack.empty() ? 1 : topZOrder() - 1;
    addChild(shadow.get(), z);
}

void SmartScene::popShadow()
{
    if (m_shadows.empty())
        return;
    // Copied because fadeOutShadow erases the list entry. Groups forget the shadow first, so
    // popGroup does not fade it a second time.
    IntrusivePtr<Sprite> shadow = m_shadows.back();
    for (auto& group : m_stack)
        if (group.shadow == shadow)
            group.shadow = nullptr;
    fadeOutShadow(shadow);
}

void SmartScene::fadeOutShadow(const IntrusivePtr<Sprite>& shadow)
{
    auto it = std::find(m_shadows.begin(), m_shadows.end(), shadow);
    if (it != m_shadows.end())
        m_shadows.erase(it);
    // Also drops an unfinished fade-in together with its end callback.
    shadow->stopAllActions();
    shadow->runAction(engine::Sequence::create(
        {engine::FadeOut::create(getDurationShadowFade()), engine::RemoveSelf::create()}));
}

void SmartScene::onShadowAppearanceEnded()
{
    if (!m_placeholder)
        return;
    IntrusivePtr<Layer> placeholder = m_placeholder;
    std::deque<IntrusivePtr<Layer>> pending = std::move(m_pending);
    m_pending.clear();
    IntrusivePtr<Sprite> inherited = m_placeholderShadow;

    // The queued layers reuse the placeholder's shadow, so no new one may start. m_placeholder
    // stays set until the end because popGroup compares against it to leave that shadow on screen.
    m_shadowEnabled = false;
    removeChild(placeholder.get(), true);
    // On the stage the removal has already popped the group; this covers a scene that is off it.
    if (!m_stack.empty() && contains(m_stack.back(), placeholder.get()))
        dropGroupOf(placeholder.get());
    for (auto& layer : pending) {
        const size_t groups = m_stack.size();
        pushLayer(layer.get(), true, false);
        // A grown stack shows that the push was accepted. The first such group takes the shadow
        // and fades it out when popped.
        if (inherited && m_stack.size() > groups) {
            m_stack.back().shadow = inherited;
            inherited = nullptr;
        }
    }
    // Nothing took the shadow over (every pending push failed): do not leave it on screen.
    if (inherited)
        fadeOutShadow(inherited);
    m_shadowEnabled = true;
    m_placeholder = nullptr;
    m_placeholderShadow = nullptr;
}

void SmartScene::onEnter()
{
    engine::Scene::onEnter();
    // Entering the scene starts its children, covered groups included, so these are stopped again.
    for (size_t i = 0; i + 1 < m_stack.size(); ++i)
        tellExit(m_stack[i]);
    if (!m_stack.empty())
        tellEnter(m_stack.back());
    m_entered = true;
}

void SmartScene::onExit()
{
    // Cleared first, so the exits that follow are not taken for layers closing and the stack
    // survives until the scene returns.
    m_entered = false;
    if (!m_stack.empty())
        tellExit(m_stack.back());
    engine::Scene::onExit();
}
