// A container of menu items that handles touches for them: a one-by-one,
// swallowing listener claims a touch that begins on its front-most enabled,
// visible item and selects it; moving off unselects, moving back (or onto
// another item) selects again; lifting the finger on the selected item
// activates it. A menu that is disabled, invisible or under an invisible
// ancestor claims nothing.
//
// Like a layer, a new menu is as large as the window and sits with its origin
// at the window centre, so items placed at (0, 0) appear mid-screen.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/EventListener.h"
#include "engine/nodes/MenuItem.h"
#include "engine/scene/Node.h"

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
    [[nodiscard]] EventListenerTouchOneByOne* getTouchListener() const { return m_listener.get(); }

    // The front-most enabled, visible item under a world point, or null.
    [[nodiscard]] MenuItem* getItemForLocation(Vec2 world) const;

    // Lay the items out in a column (a row) centred on the menu's origin.
    void alignItemsVertically(float padding = 5);
    void alignItemsHorizontally(float padding = 5);

    void removeChild(Node* child, bool cleanup = true) override;
    void onExit() override;

private:
    bool onTouchBegan(Touch* touch);
    void onTouchMoved(Touch* touch);
    void onTouchEnded(Touch* touch);
    void onTouchCancelled(Touch* touch);
    void resetTracking();

    IntrusivePtr<EventListenerTouchOneByOne> m_listener;
    IntrusivePtr<MenuItem> m_selectedItem;
    State m_state = State::Waiting;
    bool m_enabled = true;
};

} // namespace engine
