// What the node loader needs from a scroll menu. The loader only knows the
// scroll menu by a forward declaration, so the scroll menu installs these
// hooks (once, before its first file is loaded) with setScrollMenuHooks.
// Until then "items" elements are logged and skipped and non-scissor
// children are added as ordinary children.
#pragma once
#include <string_view>

namespace engine {
class Node;
}
class ScrollMenu;

struct ScrollMenuHooks {
    // The scroll menu a node is, or null.
    ScrollMenu* (*asScrollMenu)(engine::Node* node) = nullptr;
    // The node a scroll menu is.
    engine::Node* (*asNode)(ScrollMenu* menu) = nullptr;
    // Adds a child outside the scrolled, clipped area.
    void (*addChildOutsideClipping)(ScrollMenu* menu, engine::Node* child, int localZOrder) = nullptr;
    bool (*hasItem)(ScrollMenu* menu, std::string_view name) = nullptr;
    // Takes a node built from an item element; the menu keeps it if it is a menu item.
    void (*addItem)(ScrollMenu* menu, engine::Node* item) = nullptr;
    // Realigns the items with the menu's current column count.
    void (*align)(ScrollMenu* menu) = nullptr;

    [[nodiscard]] bool complete() const
    {
        return asScrollMenu && asNode && addChildOutsideClipping && hasItem && addItem && align;
    }
};

void setScrollMenuHooks(const ScrollMenuHooks& hooks);
[[nodiscard]] const ScrollMenuHooks& scrollMenuHooks();
