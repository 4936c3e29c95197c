// The bonus-item panel: items the player picks and then drops on the map.
// Closed, open, or waiting with an item chosen for a place; a touch outside
// the items while waiting asks the listener for that item at the map point
// (and still reaches the map). Consumable items spend the player's stock.
#pragma once
#include "engine/input/EventListener.h"
#include "framework/MenuExt.h"

#include <functional>
#include <string>
#include <vector>

class MenuItemCooldown;

class BoxMenu : public MenuExt {
public:
    enum State { close = 0, open = 1, wait = 2 };
    enum Event { event_open = 0, event_close = 1, event_wait = 2, event_back = 3 };

    using Listener = std::function<void(BoxMenu* panel, const std::string& name, const engine::Vec2& mapPoint)>;
    // Converts a touch location to a map point; the game layer installs it.
    using ToMap = std::function<engine::Vec2(const engine::Vec2& world)>;
    // Whether the battle has started, so an item may be used.
    using Started = std::function<bool()>;

    struct Item {
        std::string name;
        bool consumable = false;
    };

    static engine::IntrusivePtr<BoxMenu> create(std::string_view path);
    ~BoxMenu() override;
    bool init(std::string_view path);

    bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;
    kxCallback get_callback_by_description(std::string_view description) override;

    void setListener(Listener listener) { m_listener = std::move(listener); }
    void setToMap(ToMap toMap) { m_toMap = std::move(toMap); }
    void setStarted(Started started) { m_started = std::move(started); }

    void openPanel() { push(event_open); }
    void closePanel() { push(event_close); }
    void push(Event event);
    [[nodiscard]] State getState() const { return m_state; }
    [[nodiscard]] const std::string& getChosen() const { return m_chosen; }

    void choose(const std::string& name);
    [[nodiscard]] bool isAvailable(const Item& item) const;
    void displayCountItems();
    void activate();
    void deactivate();
    // The map took the item: spend one of its stock.
    void itemWasCreated(const std::string& name);

    [[nodiscard]] const std::vector<Item>& getItems() const { return m_items; }
    [[nodiscard]] MenuItemCooldown* itemNode(const std::string& name) const;

private:
    void onEnterState(State state);
    void onLeaveState(State state);
    bool onTouchBegan(engine::Touch* touch);
    // A tap on an item that is off says why: none left, refilling, or the battle not begun.
    void explainIfOff(const engine::Vec2& world);
    [[nodiscard]] bool isOnAnItem(const engine::Vec2& world) const;
    [[nodiscard]] const Item* find(const std::string& name) const;

    std::vector<Item> m_items;
    State m_state = close;
    std::string m_chosen;
    bool m_autoClose = false;
    Listener m_listener;
    ToMap m_toMap;
    Started m_started;
    engine::IntrusivePtr<engine::EventListenerTouchOneByOne> m_touchListener;
};
