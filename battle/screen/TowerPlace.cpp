/*
 * Builds a tower spot from its definition, tests taps against it and gives the definition back.
 * Loading supplies the look and events, the definition supplies the rest, and definition() reads
 * the current values, so later changes to radius or active state are included.
 */
#include "battle/screen/TowerPlace.h"

#include <cmath>

engine::IntrusivePtr<TowerPlace> TowerPlace::create(const TowerPlaseDef& def)
{
    auto place = engine::make_intrusive<TowerPlace>();
    if (!place->init(def))
        return nullptr;
    return place;
}

bool TowerPlace::init(const TowerPlaseDef& def)
{
    if (!engine::Sprite::init())
        return false;
    // Loaded before the definition is applied, so the definition's name and position replace any
    // the file sets.
    load(kFile);
    m_active = def.active;
    m_rateRadius = def.radius;
    setName(def.name);
    setPosition(def.position);
    return true;
}

bool TowerPlace::checkClick(const engine::Vec2& point, float& distance) const
{
    distance = getPosition().distance(point);
    if (!isVisible())
        return false;
    // The pad's own oval: a tap on the road beside it is not for the place.
    const engine::Size size = getContentSize();
    // A 120 by 80 picture at scale 0.5 gives radii 30 and 20; a point 30 to the side scores
    // exactly 1 and still hits. The point must be in the parent's coordinates, like the position.
    const float rx = size.width > 0 ? size.width * std::abs(getScaleX()) / 2 : kFallbackHalfSize.x;
    const float ry = size.height > 0 ? size.height * std::abs(getScaleY()) / 2 : kFallbackHalfSize.y;
    const engine::Vec2 d = point - getPosition();
    return (d.x * d.x) / (rx * rx) + (d.y * d.y) / (ry * ry) <= 1;
}

void TowerPlace::selected() { runEvent("selected"); }

void TowerPlace::unselected() { runEvent("unselected"); }

TowerPlaseDef TowerPlace::definition() const
{
    TowerPlaseDef def;
    def.position = getPosition();
    def.active = m_active;
    def.radius = m_rateRadius;
    def.name = getName();
    return def;
}
