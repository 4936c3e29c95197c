// The desktop entry point: parses the command line and runs the game.
#include "app/GameApp.h"
#include "engine/base/Log.h"
#include "host/CommandLine.h"
#include "host/EditorSupport.h"
#include "host/Host.h"

#include <cstdio>

int main(int argc, char** argv)
{
    host::ParseResult parsed = host::parseCommandLine(argc, argv);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "stonewatch: %s\n%s", parsed.error.c_str(),
                     parsed.showUsage ? host::usageText(argv[0]).c_str() : "");
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(host::usageText(argv[0]).c_str(), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::fputs(host::versionText().c_str(), stdout);
        return 0;
    }
    // The host opens its window in the mode it decided.
    GameApp::keepWindowed = true;
    GameApp::fullscreenByDefault = false;
    if (parsed.options.level)
        GameApp::startLevel = static_cast<int>(*parsed.options.level);
    return host::runHost(parsed.options, [](const host::HostSettings& settings) -> engine::Application* {
        engine::logDebug("stonewatch: creating the application");
        GameApp::editorMode = settings.editor;
        // The host has seeded the random source already: from --seed, or the clock.
        auto* app = new GameApp(false);
        if (settings.editor)
            app->setEditorHooks(host::makeEditorHooks(settings.contentDir));
        return app;
    });
}
