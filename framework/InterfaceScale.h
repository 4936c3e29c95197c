// The player's interface scale: how much larger than drawn the battle's
// buttons, its score panel and the windows stand (100, 125 or 150 per cent;
// the common user-data value "ui_scale"). Kept in the user data, read by the
// screens as they are made.
#pragma once
#include <string_view>

namespace engine {
class Node;
}

inline constexpr std::string_view kInterfaceScaleKey = "ui_scale";

// The stored choice as a factor (1, 1.25 or 1.5); anything else stored is 1.
[[nodiscard]] float interfaceScale();
[[nodiscard]] int interfaceScalePercent();
// Stores the next choice round 100, 125, 150; returns it in per cent.
int stepInterfaceScale();
// Every child of node stands larger by the interface scale, and as much further
// from the nearest corner of node (of the screen, for a node without a size).
void scaleChildren(engine::Node* node);
