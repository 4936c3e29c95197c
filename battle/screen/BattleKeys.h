// The keys and the right mouse button of the battle screen: Space or P pauses
// and resumes, F toggles fast mode, N or Enter calls the next wave, 1 to 5
// pick the build menu's towers left to right (the same key again builds),
// Escape and a right click close the open menu before Escape pauses; the
// pointer over a free tower place lifts it a little. Windows over the battle
// (pause aside) keep their own keys.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/Event.h"

namespace engine {
class EventListener;
}
class GameLayer;
class GameScene;
class TowerPlace;

class BattleKeys {
public:
    explicit BattleKeys(GameScene& scene);
    ~BattleKeys();
    BattleKeys(const BattleKeys&) = delete;
    BattleKeys& operator=(const BattleKeys&) = delete;
    // Listens on the scene for as long as it lives.
    void attach();

    // What a released key does; false when it does nothing here.
    bool onKey(engine::KeyCode key);
    // Closes the build or the tower menu; false when neither was open.
    bool closeMenus();
    [[nodiscard]] TowerPlace* getHoveredPlace() const { return m_hovered.get(); }

private:
    // The battle under no window, with its interface live (after the camera flight).
    [[nodiscard]] GameLayer* playable() const;
    bool pauseOrResume();
    bool toggleFastMode();
    bool callNextWave();
    bool buildSlot(int slot);
    void hover(const engine::Vec2& screenPoint);
    void hoverPlace(TowerPlace* place);

    GameScene& m_scene;
    engine::IntrusivePtr<TowerPlace> m_hovered;
};
