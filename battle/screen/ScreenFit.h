// Keeping a menu or panel whole on the screen and clear of the top panel:
// the boxes of what a node shows, and the shift that brings one inside an area.
#pragma once
#include "engine/base/Math.h"

#include <initializer_list>

namespace engine {
class Node;
}

namespace screenfit {

// The box, in space's coordinates, of the pictures, texts and buttons under
// node (node included); hidden ones count too when withHidden, so a layout
// does not jump as buttons swap their looks. Empty when there is none.
[[nodiscard]] engine::Rect shownBox(const engine::Node* node, const engine::Node* space, bool withHidden = false);
// The smallest move that puts box inside area; a box too large for it keeps
// its top-left corner inside.
[[nodiscard]] engine::Vec2 inward(const engine::Rect& box, const engine::Rect& area);
[[nodiscard]] bool inside(const engine::Rect& box, const engine::Rect& area);
[[nodiscard]] bool overlaps(const engine::Rect& a, const engine::Rect& b);

enum class Side { below, above, right, left };
// Where a box of this size goes beside a menu's buttons, both in the menu's
// own units with its origin at the world point origin, keeping clear of a
// circle of radius clear round the origin (the place or tower itself): the
// first side, in the order given, on which it fits the area, else the first
// side moved inward. The box's bottom-left corner, in the menu's units.
[[nodiscard]] engine::Vec2 besideButtons(const engine::Rect& buttons, const engine::Size& size, engine::Vec2 origin,
                                         const engine::Rect& area, float clear, std::initializer_list<Side> sides,
                                         bool* fitted = nullptr);

} // namespace screenfit
