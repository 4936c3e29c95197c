/*
 * Measures what a node tree draws and finds positions that keep it on the screen. shownBox gathers
 * the extent through the recursive grow; inward turns a box and an area into a shift, and inside
 * and overlaps test boxes. besideButtons joins these: it proposes a corner for each side in turn,
 * slides it with inward and accepts it if inside agrees. The functions keep no state, so they can
 * be called in any order.
 */
#include "battle/screen/ScreenFit.h"

#include "engine/nodes/Label.h"
#include "engine/nodes/MenuItem.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

namespace screenfit {
namespace {

// The box holds least x, least y, greatest x, greatest y, and means nothing until any is true.
// Without withHidden, a hidden or fully transparent node ends the walk there, so its children are
// left out too.
void grow(const engine::Node* node, const engine::Node* space, bool withHidden, bool& any, float box[4])
{
    if (!withHidden && (!node->isVisible() || node->getOpacity() == 0))
        return;
    const engine::Size size = node->getContentSize();
    const bool drawn = dynamic_cast<const engine::Sprite*>(node) || dynamic_cast<const engine::Label*>(node) ||
                       dynamic_cast<const engine::MenuItem*>(node);
    if (drawn && size.width > 0 && size.height > 0) {
        for (const engine::Vec2 corner : {engine::Vec2{0, 0}, engine::Vec2{size.width, 0},
                                          engine::Vec2{0, size.height}, engine::Vec2{size.width, size.height}}) {
            // A rotated or flipped node can have any of its corners outermost, so four are
            // converted rather than two.
            engine::Vec2 p = node->convertToWorldSpace(corner);
            if (space)
                p = space->convertToNodeSpace(p);
            // The first corner seeds both ends of the box; starting from the zeros would stretch
            // it to the origin.
            if (!any) {
                box[0] = box[2] = p.x;
                box[1] = box[3] = p.y;
                any = true;
            }
            box[0] = std::min(box[0], p.x);
            box[1] = std::min(box[1], p.y);
            box[2] = std::max(box[2], p.x);
            box[3] = std::max(box[3], p.y);
        }
    }
    for (const auto& child : node->getChildren())
        grow(child.get(), space, withHidden, any, box);
}

} // namespace

// A null node gives an empty rectangle, and a null space leaves the box in world coordinates.
engine::Rect shownBox(const engine::Node* node, const engine::Node* space, bool withHidden)
{
    float box[4] = {0, 0, 0, 0};
    bool any = false;
    if (node)
        grow(node, space, withHidden, any, box);
    return any ? engine::Rect(box[0], box[1], box[2] - box[0], box[3] - box[1]) : engine::Rect();
}

// The order of the tests decides which edge wins for a box that is too large. With an area from 0
// to 100 and a box from 20 to 140, the right edge asks for -40, which would put the left at -20,
// so the move becomes -20 and the left edge lands on 0. Vertically the top is tested last and
// wins.
engine::Vec2 inward(const engine::Rect& box, const engine::Rect& area)
{
    engine::Vec2 move;
    if (box.getMaxX() > area.getMaxX())
        move.x = area.getMaxX() - box.getMaxX();
    if (box.getMinX() + move.x < area.getMinX())
        move.x = area.getMinX() - box.getMinX();
    if (box.getMinY() < area.getMinY())
        move.y = area.getMinY() - box.getMinY();
    if (box.getMaxY() + move.y > area.getMaxY())
        move.y = area.getMaxY() - box.getMaxY();
    return move;
}

bool inside(const engine::Rect& box, const engine::Rect& area)
{
    // Half a unit of tolerance keeps float rounding from rejecting a box that was just moved flush
    // with the edge.
    constexpr float kSlack = 0.5f;
    return box.getMinX() >= area.getMinX() - kSlack && box.getMaxX() <= area.getMaxX() + kSlack &&
           box.getMinY() >= area.getMinY() - kSlack && box.getMaxY() <= area.getMaxY() + kSlack;
}

bool overlaps(const engine::Rect& a, const engine::Rect& b)
{
    // The comparisons are strict, so boxes that merely share an edge do not overlap.
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

engine::Vec2 besideButtons(const engine::Rect& buttons, const engine::Size& size, engine::Vec2 origin,
                           const engine::Rect& area, float clear, std::initializer_list<Side> sides, bool* fitted)
{
    if (fitted)
        *fitted = true;
    constexpr float kGap = 8;
    const float midX = buttons.getMidX(), midY = buttons.getMidY();
    auto corner = [&](Side side) {
        switch (side) {
        case Side::below:
            // With the buttons' bottom at -40, clear 60 and height 50, the circle reaches lower,
            // so the corner is at -60 - 8 - 50 = -118 and the box's top at -68.
            return engine::Vec2{midX - size.width / 2, std::min(buttons.getMinY(), -clear) - kGap - size.height};
        case Side::above:
            return engine::Vec2{midX - size.width / 2, std::max(buttons.getMaxY(), clear) + kGap};
        case Side::right:
            return engine::Vec2{std::max(buttons.getMaxX(), clear) + kGap, midY - size.height / 2};
        case Side::left:
        default:
            return engine::Vec2{std::min(buttons.getMinX(), -clear) - kGap - size.width, midY - size.height / 2};
        }
    };
    for (Side side : sides) {
        // Slid along its side to stay on the screen: that never brings it over the buttons.
        engine::Vec2 at = corner(side);
        // The origin is added without scaling, so the menu's units must be as large as the area's.
        const engine::Vec2 move = inward(engine::Rect(origin.x + at.x, origin.y + at.y, size.width, size.height), area);
        if (side == Side::below || side == Side::above)
            at.x += move.x;
        else
            at.y += move.y;
        if (inside(engine::Rect(origin.x + at.x, origin.y + at.y, size.width, size.height), area))
            return at;
    }
    if (fitted)
        *fitted = false;
    if (sides.size() == 0)
        return {};
    // The fallback takes the shift on both axes, so here the box may end up over the buttons.
    const engine::Vec2 at = corner(*sides.begin());
    return at + inward(engine::Rect(origin.x + at.x, origin.y + at.y, size.width, size.height), area);
}

} // namespace screenfit
