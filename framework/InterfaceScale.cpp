/*
 * Turns the player's stored percentage into a factor and applies it to the direct children of a
 * node. A number outside the choices reads as 100, for stepping as well as for scaling. Stepping
 * saves at once but rescales nothing already made.
 */
#include "framework/InterfaceScale.h"

#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "progress/store/UserData.h"

#include <algorithm>
#include <array>

namespace {
constexpr std::array<int, 3> kChoices = {100, 125, 150};
} // namespace

int interfaceScalePercent()
{
    const int stored = UserData::shared().commondata_get<int>(kInterfaceScaleKey, 100);
    if (std::find(kChoices.begin(), kChoices.end(), stored) != kChoices.end())
        return stored;
    engine::log("InterfaceScale: %s is 100, 125 or 150, not %d; 100 it is", kInterfaceScaleKey.data(), stored);
    return 100;
}

float interfaceScale() { return static_cast<float>(interfaceScalePercent()) / 100.f; }

int stepInterfaceScale()
{
    // The search cannot miss, since interfaceScalePercent returns only members of kChoices; 100
    // must therefore stay in that list.
    const auto it = std::find(kChoices.begin(), kChoices.end(), interfaceScalePercent());
    const int next = it + 1 == kChoices.end() ? kChoices.front() : *(it + 1);
    UserData& data = UserData::shared();
    data.commondata_write(kInterfaceScaleKey, next);
    data.save();
    return next;
}

void scaleChildren(engine::Node* node)
{
    const float scale = interfaceScale();
    if (!node || scale == 1.f)
        return;
    engine::Size area = node->getContentSize();
    if (!(area.width > 0 && area.height > 0))
        area = engine::Director::shared().getVisibleSize();
    // Multiplies the present values, so a second call on the same node enlarges it again. With
    // width 1000 and scale 1.25, a child at x 900 is measured from the right edge and goes from
    // 100 to 125 inside it, to 875.
    for (const auto& child : node->getChildren()) {
        child->setScaleX(child->getScaleX() * scale);
        child->setScaleY(child->getScaleY() * scale);
        // Away from its corner by as much more as it grew, so neighbours do not run into each other.
        const engine::Vec2 at = child->getPosition();
        const engine::Vec2 corner(at.x < area.width / 2 ? 0 : area.width, at.y < area.height / 2 ? 0 : area.height);
        child->setPosition(corner + (at - corner) * scale);
    }
}
