/*
 * Opens a confirmation dialog over the current scene and ends the application when the answer has
 * the confirmed bit set.
 */
#include "progress/screen/ExitDialog.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "framework/DialogConfirm.h"
#include "framework/SmartScene.h"

namespace {
constexpr const char* kName = "gameexit";
}

void ExitDialog::ask(engine::Scene* scene)
{
    auto* smart = dynamic_cast<SmartScene*>(scene);
    // The name set below marks an open dialog, so a repeated Back press adds no second one. Scenes
    // that are not a SmartScene are ignored.
    if (!smart || smart->getChildByName(kName))
        return;
    auto dialog = DialogConfirm::create(kPath, kName, false);
    if (!dialog) {
        engine::log("ExitDialog: [%s] did not load; the Back key keeps the screen", kPath);
        return;
    }
    dialog->setName(kName);
    dialog->add(observerTag(smart), [](int code) {
        if ((code & DialogConfirm::kConfirmed) != 0)
            engine::Director::shared().end();
        return true;
    });
    smart->pushLayer(dialog.get(), true);
}
