// A spot on the map where a tower may stand. Its look and its "selected" /
// "unselected" events come from "ini/gamescene/towerplace.xml".
#pragma once
#include "battle/BattleTypes.h"
#include "engine/nodes/Sprite.h"
#include "framework/NodeExt.h"

class TowerPlace : public engine::Sprite, public NodeExt {
public:
    static constexpr const char* kFile = "ini/gamescene/towerplace.xml";
    // The half size of a pad whose picture is missing.
    static constexpr engine::Vec2 kFallbackHalfSize{60, 40};

    static engine::IntrusivePtr<TowerPlace> create(const TowerPlaseDef& def);
    bool init(const TowerPlaseDef& def);

    // Hit when visible and on the pad's oval; distance is set either way.
    bool checkClick(const engine::Vec2& point, float& distance) const;
    void selected();
    void unselected();

    [[nodiscard]] virtual float getRateRadius() const { return m_rateRadius; }
    virtual void setRateRadius(float rate) { m_rateRadius = rate; }
    [[nodiscard]] virtual unsigned getCost() const { return m_cost; }
    virtual void setCost(unsigned cost) { m_cost = cost; }
    [[nodiscard]] virtual bool getActive() const { return m_active; }
    // Unlocks the place whatever the argument: levels only ever open places.
    virtual void setActive(bool) { m_active = true; }

    // The definition a tower built here would give back when sold.
    [[nodiscard]] TowerPlaseDef definition() const;

private:
    float m_rateRadius = 1;
    unsigned m_cost = 0;
    bool m_active = true;
};
