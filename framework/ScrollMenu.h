// A clipping layer holding menu items laid out on a grid. A touch presses the
// item under it and activates it when lifted there; with scrolling on, a drag
// of more than 25 points moves the items instead (within the clipping area)
// and lifting snaps them back onto the grid. The build and tower menus derive
// from it and use the onScroll* hooks.
#pragma once
#include "engine/input/EventListener.h"
#include "engine/scene/Scene.h"
#include "framework/Scissor.h"
#include "framework/kxMenuItem.h"
#include "framework/xmlLoader.h"

#include <string>
#include <string_view>
#include <vector>

class kxObjectFactory;

class ScrollMenu : public Scissor<engine::Layer> {
public:
    using Item = kxMenuItem;
    using ItemPtr = engine::IntrusivePtr<Item>;
    using Callback = kxCallback;

    // Movement after which a touch scrolls instead of pressing.
    static constexpr float kScrollThreshold = 25.f;
    static constexpr int kDefaultColumns = 99999;

    static engine::IntrusivePtr<ScrollMenu> create();
    ScrollMenu();
    ~ScrollMenu() override;
    bool init() override;

    void addItem(Item* item);
    ItemPtr push(std::string_view normal, std::string_view selected, std::string_view disabled,
                 std::string_view font, std::string_view text, Callback callback);
    ItemPtr push(std::string_view normal, std::string_view selected, Callback callback);
    ItemPtr push(std::string_view normal, Callback callback);
    void removeAllItems();
    [[nodiscard]] size_t getItemsCount() const { return m_items.size(); }
    // None when the index is out of range.
    [[nodiscard]] Item* getItem(size_t index) const;
    [[nodiscard]] Item* getItemByName(std::string_view name) const;
    // Among the clipped children first, then the layer's own.
    [[nodiscard]] engine::Node* getChildByName(std::string_view name) const;

    void align(int columns);
    // Moves by whole grid cells.
    void scroll(float dx, float dy);

    void setTouchEnabled(bool enabled);
    void setEnabled(bool enabled) { setTouchEnabled(enabled); }
    [[nodiscard]] bool isTouchEnabled() const { return m_touchEnabled; }
    [[nodiscard]] bool isEnabled() const { return m_touchEnabled; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    [[nodiscard]] bool isScrollEnabled() const { return m_scrollEnabled; }
    void setAllowScrollByX(bool allow) { m_allowScrollByX = allow; }
    void setAllowScrollByY(bool allow) { m_allowScrollByY = allow; }
    [[nodiscard]] bool getAllowScrollByX() const { return m_allowScrollByX; }
    [[nodiscard]] bool getAllowScrollByY() const { return m_allowScrollByY; }
    void setGrisSize(const engine::Size& size) { m_gridSize = size; }
    [[nodiscard]] const engine::Size& getGrisSize() const { return m_gridSize; }
    void setAlignedColums(int columns) { m_alignedColumns = columns; }
    [[nodiscard]] int getAlignedColums() const { return m_alignedColumns; }
    void setAlignedStartPosition(const engine::Vec2& position) { m_alignedStartPosition = position; }
    [[nodiscard]] const engine::Vec2& getAlignedStartPosition() const { return m_alignedStartPosition; }
    void scrollLock() { m_scrollLocked = true; }
    void scrollUnLock() { m_scrollLocked = false; }
    [[nodiscard]] bool isScrollLocked() const { return m_scrollLocked; }

    [[nodiscard]] const engine::Vec2& getScrollOffset() const { return m_scrollOffset; }
    [[nodiscard]] bool isScrolling() const { return m_scrolling; }
    [[nodiscard]] Item* getPressedItem() const { return m_pressedItem.get(); }

    // The offset kept within the scrollable range, and additionally snapped to the grid.
    [[nodiscard]] engine::Vec2 fitPosition(engine::Vec2 offset) const;
    [[nodiscard]] engine::Vec2 fitPositionByGrid(engine::Vec2 offset) const;

    // Touch entry points (the menu's own listener calls them).
    bool onTouchBegan(engine::Touch* touch);
    void onTouchMoved(engine::Touch* touch);
    void onTouchEnded(engine::Touch* touch);
    void onTouchCancelled(engine::Touch* touch);

    // Connects the node loader's "items" and "children_nonscissor" elements to scroll menus.
    static void installLoaderHooks();

protected:
    virtual void onScrollBegan(engine::Touch* touch, const engine::Vec2& point) {}
    virtual void onScrollMoved(engine::Touch* touch, const engine::Vec2& delta) {}
    virtual void onScrollEnded(engine::Touch* touch, const engine::Vec2& delta) {}

    [[nodiscard]] Item* getItemForTouch(engine::Touch* touch) const;
    void select(Item* item);
    void unselect(Item* item);
    void activate(Item* item);

private:
    void scrollMoved(engine::Touch* touch);
    void scrollEnded(engine::Touch* touch);
    // Moves every clipped child by delta, gliding those on the stage.
    void moveChildren(const engine::Vec2& delta, bool glide);
    [[nodiscard]] bool positiveDirection() const;
    [[nodiscard]] engine::Vec2 touchInMenu(const engine::Vec2& world) const;

    engine::IntrusivePtr<engine::EventListenerTouchOneByOne> m_listener;
    bool m_touchEnabled = false;
    bool m_scrollEnabled = false;
    ItemPtr m_pressedItem;
    ItemPtr m_touchedItem;
    std::vector<ItemPtr> m_items;
    bool m_scrolling = false;
    bool m_scrollLocked = false;
    engine::Vec2 m_scrollOffset;
    int m_alignedColumns = kDefaultColumns;
    bool m_allowScrollByX = true;
    bool m_allowScrollByY = true;
    engine::Size m_gridSize;
    engine::Vec2 m_alignedStartPosition;
};

// Books "scrollmenu" and "panel" with the factory and installs the loader hooks.
void registerScrollMenuTypes(kxObjectFactory& factory);
