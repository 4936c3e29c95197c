// Rectangle helpers for the layout tests: an overlap that excludes touching
// edges (neighbours that share a border do not collide) and a short text.
#pragma once
#include "engine/base/Math.h"

#include <string>

namespace sw_test {

[[nodiscard]] inline bool overlaps(const engine::Rect& a, const engine::Rect& b)
{
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

[[nodiscard]] inline std::string text(const engine::Rect& r)
{
    return "(" + std::to_string(int(r.getMinX())) + "," + std::to_string(int(r.getMinY())) + ")-(" +
           std::to_string(int(r.getMaxX())) + "," + std::to_string(int(r.getMaxY())) + ")";
}

} // namespace sw_test
