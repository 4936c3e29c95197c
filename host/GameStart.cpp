/*
 * Brings the game up to the point where a battle or a content check can begin. The Director must
 * already have its view, since the design size is worked out from the view's frame before the
 * application is made.
 */
#include "host/GameStart.h"

#include "app/GameApp.h"
#include "battle/score/Achievements.h"
#include "engine/scene/Director.h"
#include "progress/model/DataStorage.h"
#include "progress/screen/TitleLayer.h"
#include "progress/store/UserData.h"

namespace host {

engine::IntrusivePtr<engine::Application> prepareGame()
{
    // The window's shape decides the design width as the game's own start-up does.
    engine::View* view = engine::Director::shared().getView();
    const engine::Size design = GameApp::designSizeFor(view->getFrameSize());
    view->setDesignResolutionSize(design.width, design.height);
    auto* app = new GameApp(false);
    // Takes over the reference that new created, so the raw app stays valid below while held
    // lives.
    auto held = engine::IntrusivePtr<engine::Application>::adopt(app);
    UserData::shared().getCurrentXmlNode();
    app->configurePath();
    app->loadXmlValues();
    app->registration();
    app->prepare();
    DataStorage::shared().load();
    Achievements::shared().load();
    TitleLayer::loadAtlasesNow();
    return held;
}

} // namespace host
