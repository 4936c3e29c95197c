/*
 * Turns a place definition into a sprite on the map and back: init copies its four fields in,
 * definition copies them out. The shared layout loads first, so the definition's name and position
 * win over its own.
 */
#include "battle/screen/TowerPlace.h"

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
    load(kFile);
    m_active = def.active;
    m_rateRadius = def.radius;
    setName(def.name);
    setPosition(def.position);
    return true;
}

bool TowerPlace::checkClick(const engine::Vec2& point, float& distance) const
{
    // The limit is inclusive: a tap off by (60, 80) is exactly 100 away and still hits.
    distance = getPosition().distance(point);
    return isVisible() && distance <= kClickRadius;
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
