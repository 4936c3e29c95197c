// The keys and the right mouse button of the battle screen: Space or P pauses
// and resumes, F toggles fast mode, N or Enter calls the next wave, 1 to 5
// pick the build menu's towers left to right (the same key again builds),
// Escape and a right click close the open menu before Escape pauses. Windows
// over the battle (pause aside) keep their own keys.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/Event.h"

namespace engine {
class EventListener;
}
class GameLayer;
class GameScene;

class BattleKeys {
public:
    explicit BattleKeys(GameScene& scene) : m_scene(scene) {}
    // Listens on the scene for as long as it lives.
    void attach();

    // What a released key does; false when it does nothing here.
    bool onKey(engine::KeyCode key);
    // Closes the build or the tower menu; false when neither was open.
    bool closeMenus();

private:
    // The battle under no window, with its interface live (after the camera flight).
    [[nodiscard]] GameLayer* playable() const;
    bool pauseOrResume();
    bool toggleFastMode();
    bool callNextWave();
    bool buildSlot(int slot);

    GameScene& m_scene;
};
