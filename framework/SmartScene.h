// The scene every screen runs in: a main layer plus a stack of layer groups.
// Dialogs, shops and menus are pushed as layers; an exclusive push opens a
// new group, takes the groups beneath off the stage (no input, no updates)
// and darkens them with a fading "shadow" sprite. A pushed layer closes by
// leaving the stage (removeFromParent, RemoveSelf), which pops its group
// when it is the group's last layer.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Math.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"

#include <deque>
#include <string>
#include <string_view>

class SmartScene : public engine::Scene {
public:
    struct Group {
        std::deque<engine::IntrusivePtr<engine::Layer>> layers;
        // The shadow darkening what lies beneath this group, if it has one.
        engine::IntrusivePtr<engine::Sprite> shadow;
    };

    static engine::IntrusivePtr<SmartScene> create(engine::Layer* layer);
    using engine::Scene::init;
    virtual bool init(engine::Layer* layer);
    ~SmartScene() override;

    void resetMainLayer(engine::Layer* layer);
    [[nodiscard]] engine::Layer* getMainLayer() const { return m_mainLayer.get(); }

    // With waitShadow and exclusive, the layer is pushed once the shadow has faded in.
    void pushLayer(engine::Layer* layer, bool exclusive = false, bool waitShadow = false);
    // Runs when a pushed layer leaves the stage.
    void on_layerClosed(engine::Layer* layer);

    void pushShadow();
    void popShadow();
    void onShadowAppearanceEnded();

    virtual void onLayerPushed(engine::Layer* layer) {}
    virtual void onLayerPoped(engine::Layer* layer) {}
    [[nodiscard]] virtual const std::string& getShadowResource() const { return m_shadowResource; }
    virtual void setShadowResource(std::string_view path) { m_shadowResource = path; }
    [[nodiscard]] virtual float getDurationShadowFade() const { return m_shadowDuration; }
    virtual void setDurationShadowFade(float seconds) { m_shadowDuration = seconds; }
    [[nodiscard]] virtual float getOpacityShadowFade() const { return m_shadowOpacity; }
    virtual void setOpacityShadowFade(float opacity) { m_shadowOpacity = opacity; }
    [[nodiscard]] virtual engine::Color3B getColorShadow() const { return m_shadowColor; }
    virtual void setColorShadow(engine::Color3B color) { m_shadowColor = color; }

    // Master switch: without it exclusive pushes darken nothing.
    void setShadowAllowed(bool allowed) { m_shadowAllowed = allowed; }
    [[nodiscard]] bool isShadowAllowed() const { return m_shadowAllowed; }

    [[nodiscard]] const std::deque<Group>& getGroups() const { return m_stack; }
    [[nodiscard]] const std::deque<engine::IntrusivePtr<engine::Sprite>>& getShadows() const { return m_shadows; }
    [[nodiscard]] bool isEntered() const { return m_entered; }
    [[nodiscard]] bool hasPendingLayer() const { return !m_pending.empty(); }

    void onEnter() override;
    void onExit() override;

private:
    [[nodiscard]] int topZOrder() const;
    void installCloseCallback(engine::Layer* layer);
    void popGroup(engine::Layer* closed);
    // Drops the group whose last layer is layer when the close did not (scene off stage).
    void dropGroupOf(engine::Layer* layer);
    void fadeOutShadow(const engine::IntrusivePtr<engine::Sprite>& shadow);
    void tellExit(Group& group);
    void tellEnter(Group& group);

    engine::IntrusivePtr<engine::Layer> m_mainLayer;
    bool m_closingAll = false;
    bool m_shadowEnabled = true;
    bool m_shadowAllowed = true;
    bool m_entered = false;
    // Exclusive pushes waiting for the placeholder's shadow, in order.
    std::deque<engine::IntrusivePtr<engine::Layer>> m_pending;
    engine::IntrusivePtr<engine::Layer> m_placeholder;
    engine::IntrusivePtr<engine::Sprite> m_placeholderShadow;
    std::deque<Group> m_stack;
    std::deque<engine::IntrusivePtr<engine::Sprite>> m_shadows;
    std::string m_shadowResource = "images/square.png";
    float m_shadowDuration = 0.2f;
    float m_shadowOpacity = 128;
    engine::Color3B m_shadowColor{0, 0, 0};
};
