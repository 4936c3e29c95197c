/*
 * Narrows a new clip box to the innermost one on a shared stack; enter() only computes the result,
 * and the caller pushes it.
 */
#include "framework/Scissor.h"

namespace scissor_detail {

ActiveBoxes& ActiveBoxes::shared()
{
    static ActiveBoxes boxes;
    return boxes;
}

bool ActiveBoxes::enter(const engine::Rect& world, engine::Rect& clipped) const
{
    clipped = world;
    if (!m_boxes.empty()) {
        const engine::Rect& outer = m_boxes.back();
        if (!outer.intersectsRect(world))
            return false;
        clipped = outer.intersection(world);
    }
    return !clipped.isEmpty();
}

} // namespace scissor_detail
