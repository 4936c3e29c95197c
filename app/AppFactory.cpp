// Hands the desktop host its application object when the library loads.
#include "app/GameApp.h"
#include "engine/base/Log.h"
#include "host/AppFactory.h"

namespace {
const host::AppFactoryRegistration kRegistration([](const host::HostSettings& settings) -> engine::Application* {
    engine::log("stonewatch: creating the application");
    GameApp::editorMode = settings.editor;
    // The host has seeded the random source already: from --seed, or the clock.
    return new GameApp(false);
});
} // namespace
