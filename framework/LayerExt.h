// A layer with the node extension and window behaviour: an "appearance" event
// on its first entry on the stage, a disappearance protocol ("disappearance"
// event list, else removal at the next action step) and closing with the
// device's Back key. Its callbacks add "close" and "pushlayer:<file>".
#pragma once
#include "engine/scene/Scene.h"
#include "framework/NodeExt.h"

#include <functional>

namespace engine {
class EventListenerKeyboard;
}

class SmartScene;

class LayerExt : public engine::Layer, public NodeExt {
public:
    // Shows a layer loaded by "pushlayer:" as an exclusive layer of the scene.
    // The scene model fills it (pushing only onto its own scenes); while it is
    // empty, or there is no running scene, nothing is pushed.
    static inline std::function<void(engine::Scene* scene, engine::Layer* layer)> PushLayerHook;

    static engine::IntrusivePtr<LayerExt> create();
    bool init() override;
    void onEnter() override;

    virtual void appearance();
    // Closes the layer if it is on the stage (or force is set).
    virtual void disappearance(bool force);
    kxCallback get_callback_by_description(std::string_view description) override;
    [[nodiscard]] virtual bool getDispatchKeyBack() const { return m_dispatchKeyBack; }
    virtual void setDispatchKeyBack(bool dispatch) { m_dispatchKeyBack = dispatch; }

    [[nodiscard]] bool isAppearancePending() const { return m_appearancePending; }
    // The scene that holds this layer, when it is a SmartScene; none otherwise.
    [[nodiscard]] SmartScene* getSmartScene() const;

private:
    void pushLayer(std::string_view path);

    bool m_appearancePending = true;
    bool m_dispatchKeyBack = true;
};
