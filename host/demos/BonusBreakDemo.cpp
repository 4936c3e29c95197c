// "bonusbreak": the card that stands in for rewarded videos, over the title's
// background, shown again each time it is waited out or skipped.
#include "app/GameApp.h"
#include "engine/base/Log.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Director.h"
#include "host/BonusBreak.h"
#include "host/Demos.h"

namespace {

void showAgain(engine::Scene* scene)
{
    scene->scheduleOnce([](float) {
        host::BonusBreak::show(host::BonusBreak::kSeconds, [](bool watched) {
            engine::log("bonusbreak demo: %s", watched ? "waited out" : "skipped");
            if (engine::Scene* running = engine::Director::shared().getRunningScene())
                showAgain(running);
        });
    }, 0, "bonusbreak_demo");
}

const host::DemoRegistration demo("bonusbreak", []() -> engine::Scene* {
    engine::View* view = engine::Director::shared().getView();
    const engine::Size design = GameApp::designSizeFor(view->getFrameSize());
    view->setDesignResolutionSize(design.width, design.height);
    auto scene = engine::Scene::create();
    if (auto background = engine::Sprite::create("images/title/background.png")) {
        background->setPosition(engine::Vec2(design.width / 2, design.height / 2));
        scene->addChild(background.get());
    }
    showAgain(scene.get());
    return scene.detach();
});

} // namespace
