// "garage": the upgrade screen on its own, with the player's saved crystals
// and upgrades, until the world map offers its button.
#include "framework/SmartScene.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"
#include "host/Demos.h"
#include "progress/screen/UpgradeLayer.h"
#include "progress/screen/UpgradePurchase.h"

namespace {

const host::DemoRegistration demo("garage", []() -> engine::Scene* {
    kxObjectFactory::shared().book<UpgradeLayer>("upgradelayer");
    UpgradePurchase::completePending();
    auto layer = xmlLoader::load_node<UpgradeLayer>(UpgradeLayer::kFile);
    if (!layer)
        return nullptr;
    auto scene = SmartScene::create(layer.get());
    return scene ? scene.detach() : nullptr;
});

} // namespace
