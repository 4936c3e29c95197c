// A container of menu items that handles touches for them: a one-by-one,
// swallowing listener claims a touch that begins on its front-most enabled,
// visible item and selects it; moving off unselects, moving back (or onto
// another item) selects again; lifting the finger on the selected item
// activates it. A menu that is invisible or under an invisible ancestor
// selects nothing.
//
// A button never passes its tap to what lies beneath it: a touch on a
// visible item that is disabled (or in a disabled menu) is claimed and does
// nothing, and so is one on the place an item left a moment ago (hidden,
// taken out, or with its menu hidden), since the finger was already on its
// way to it.
//
// Like a layer, a new menu is as large as the window and sits with its origin
// at the window centre, so items placed at (0, 0) appear mid-screen.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/EventListener.h"
#include "engine/nodes/MenuItem.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace engine {

class Menu : public Node {
public:
    enum class State { Waiting, TrackingTouch };

    static IntrusivePtr<Menu> create();
    static IntrusivePtr<Menu> create(std::initializer_list<MenuItem*> items);
    static IntrusivePtr<Menu> createWithArray(const std::vector<MenuItem*>& items);

    Menu();
    ~Menu() override;
    bool init() override { return initWithArray({}); }
    bool initWithArray(const std::vector<MenuItem*>& items);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    [[nodiscard]] State getState() const { return m_state; }
    [[nodiscard]] MenuItem* getSelectedItem() const { return m_selectedItem.get(); }
    [[nodiscard]] MenuItem* getHoveredItem() const { return m_hoveredItem.get(); }
    [[nodiscard]] EventListenerTouchOneByOne* getTouchListener() const { return m_listener.get(); }

    // The front-most enabled, visible item under a world point, or null.
    [[nodiscard]] MenuItem* getItemForLocation(Vec2 world) const;

    // Lay the items out in a column (a row) centred on the menu's origin.
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);

    void removeChild(Node* child, bool cleanup = true) override;
    void onExit() override;
    void setVisible(bool visible) override;

    // How long the place of a button that went away still takes taps.
    static constexpr uint64_t kShieldFrames = 24;
    // The item goes away now: its place on the screen keeps taps for a moment.
    void shieldItem(const MenuItem* item);
    [[nodiscard]] bool isShielded(Vec2 world) const;

private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);
    void resetTracking();
    void hover(MenuItem* item);

    struct Shield {
        Vec2 a, b, c, d; // the item's corners in the world
        uint64_t until = 0;
    };
    std::vector<Shield> m_shields;
    IntrusivePtr<EventListenerTouchOneByOne> m_listener;
    IntrusivePtr<MenuItem> m_selectedItem;
    IntrusivePtr<EventListenerMouse> m_mouse;
    IntrusivePtr<MenuItem> m_hoveredItem;
    State m_state = State::Waiting;
    bool m_enabled = true;
};

} // namespace engine
