// The question asked by the Back key on the screens that have nothing to go
// back to: leave the game? Yes ends the app; no keeps the screen.
#pragma once

namespace engine {
class Scene;
}

class ExitDialog {
public:
    static constexpr const char* kPath = "ini/dialogs/gameexit.xml";
    // Pushes the dialog on the scene unless it is already open there.
    static void ask(engine::Scene* scene);
};
