/*
 * Ties a layer's opening and closing to named events. The first onEnter() calls appearance(); the
 * Back key and the "close" callback both end in disappearance(false), which runs the layer's own
 * event or, without one, removes the layer by an action. Callbacks are made from description
 * strings, and descriptions not handled here are passed on to NodeExt.
 */
#include "framework/LayerExt.h"

#include "framework/SmartScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/base/Log.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"

namespace {
constexpr std::string_view kPushLayer = "pushlayer:";
}

engine::IntrusivePtr<LayerExt> LayerExt::create()
{
    return engine::create<LayerExt>();
}

bool LayerExt::init()
{
    if (!engine::Layer::init())
        return false;
    setContentSize(engine::Size());

    auto keys = engine::EventListenerKeyboard::create();
    // The dispatcher drops the listener together with this node.
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) {
        if (key == engine::KeyCode::Back && getDispatchKeyBack())
            disappearance(false);
    };
    engine::Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys.get(), this);
    return true;
}

void LayerExt::onEnter()
{
    engine::Layer::onEnter();
    if (!m_appearancePending)
        return;
    // Cleared before the event runs, so entering the stage again, even from within it, does not
    // repeat it.
    m_appearancePending = false;
    appearance();
}

void LayerExt::appearance()
{
    runEvent("appearance");
}

void LayerExt::disappearance(bool force)
{
    if (!force && !isRunning())
        return;
    if (runEvent("disappearance"))
        return;
    // Removed at the next action step, so whoever closes the layer may still use it now.
    runAction(engine::RemoveSelf::create());
}

kxCallback LayerExt::get_callback_by_description(std::string_view description)
{
    if (description == "close")
        return [this](engine::Ref*) { disappearance(false); };
    if (description.substr(0, kPushLayer.size()) == kPushLayer) {
        // The path is copied into the callback, which may outlive the text behind description;
        // "pushlayer:a.xml" gives "a.xml".
        std::string path(description.substr(kPushLayer.size()));
        return [this, path](engine::Ref*) { pushLayer(path); };
    }
    return NodeExt::get_callback_by_description(description);
}

void LayerExt::pushLayer(std::string_view path)
{
    engine::Scene* scene = engine::Director::shared().getRunningScene();
    if (!scene || !PushLayerHook)
        return;
    auto layer = xmlLoader::load_node<engine::Layer>(path);
    if (!layer) {
        std::string text(path);
        engine::log("LayerExt: [%s] does not describe a layer; nothing pushed", text.c_str());
        return;
    }
    // The local reference ends with this method, so the hook must take its own to keep the layer.
    PushLayerHook(scene, layer.get());
}

SmartScene* LayerExt::getSmartScene() const { return dynamic_cast<SmartScene*>(getScene()); }
