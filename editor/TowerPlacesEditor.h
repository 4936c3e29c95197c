// The tower places of a level, drawn with the game's own place picture; an
// inactive place is greyed. "Add place" and "Add non active place" arm a tool
// that puts the place where the next touch lands.
#pragma once
#include "editor/SectionEditor.h"

class TowerPlacesEditor : public MarkerEditor {
public:
    static engine::IntrusivePtr<TowerPlacesEditor> create();
    static constexpr float kReach = 40;
    [[nodiscard]] std::vector<Button> buttons() override;

protected:
    [[nodiscard]] std::vector<engine::Vec2> positions() const override;
    [[nodiscard]] float reach(int) const override { return kReach; }
    void moveMarker(int marker, engine::Vec2 delta) override { m_edit->movePlace(marker, delta); }
    void removeMarker(int marker) override { m_edit->removePlace(marker); }
    void drawMarkers() override;
    int addArmed(engine::Vec2 point) override;

};
