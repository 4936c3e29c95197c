// The pre-placed units of a level. A unit file dropped onto the window (a
// path under ini/units/ ending in ".xml") adds that unit where it is let go;
// touching a unit selects it for dragging. A unit shows its icon.
#pragma once
#include "editor/SectionEditor.h"

class UnitEditor : public MarkerEditor {
public:
    static engine::IntrusivePtr<UnitEditor> create();
    static constexpr float kReach = 30;
    [[nodiscard]] std::vector<Button> buttons() override;
    bool dropFile(const std::string& path, engine::Vec2 point) override;
    // The unit name a dropped path stands for, or "" with the reason it is refused.
    [[nodiscard]] static std::string unitNameOf(const std::string& path, std::string& reason);

protected:
    [[nodiscard]] std::vector<engine::Vec2> positions() const override;
    [[nodiscard]] float reach(int) const override { return kReach; }
    void moveMarker(int marker, engine::Vec2 delta) override { m_edit->moveUnit(marker, delta); }
    void removeMarker(int marker) override { m_edit->removeUnit(marker); }
    void drawMarkers() override;
    int addArmed(engine::Vec2) override { return -1; }

};
