// The decorations of a level, drawn as the battle draws them. A palette
// button arms the tool for one decoration; a decoration file dropped from the
// designer's folder is placed where it is let go, when the game has a
// decoration of that name.
#pragma once
#include "editor/SectionEditor.h"

class DecorationEditor : public MarkerEditor {
public:
    static engine::IntrusivePtr<DecorationEditor> create();
    static constexpr float kReach = 30;
    [[nodiscard]] std::vector<Button> buttons() override;
    bool dropFile(const std::string& path, engine::Vec2 point) override;
    // The decorations the game can show: one node file each under ini/maps/animations/.
    [[nodiscard]] static std::vector<std::string> available();

protected:
    [[nodiscard]] std::vector<engine::Vec2> positions() const override;
    [[nodiscard]] float reach(int) const override { return kReach; }
    void moveMarker(int marker, engine::Vec2 delta) override;
    void removeMarker(int marker) override { m_edit->removeDecoration(marker); }
    void drawMarkers() override;
    int addArmed(engine::Vec2 point) override { return m_edit->addDecoration(armed(), point); }

private:
    std::vector<std::string> m_palette;
};

// A name a level file may use for a decoration or a unit: letters, digits and '_', not starting with a digit.
[[nodiscard]] bool isPlainIdentifier(std::string_view name);
