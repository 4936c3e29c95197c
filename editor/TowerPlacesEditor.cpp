/*
 * Shows tower places as markers and adds them through the armed tool. The buttons arm one of two
 * tool names, MarkerEditor calls addArmed at the next touch, and the name decides whether the new
 * place is active. A marker's number is its index in LevelEdit's places, the same for drawing,
 * moving and removing.
 */
#include "editor/TowerPlacesEditor.h"

#include "framework/ImageManager.h"

namespace {
constexpr const char* kActiveTool = "place";
constexpr const char* kInactiveTool = "inactive place";
constexpr const char* kPicture = "game::towerplace.png";
} // namespace

engine::IntrusivePtr<TowerPlacesEditor> TowerPlacesEditor::create()
{
    auto editor = engine::make_intrusive<TowerPlacesEditor>();
    return editor->init() ? editor : nullptr;
}

std::vector<engine::Vec2> TowerPlacesEditor::positions() const
{
    std::vector<engine::Vec2> result;
    if (m_edit)
        for (const LevelEdit::Place& place : m_edit->places())
            result.push_back(place.position);
    return result;
}

int TowerPlacesEditor::addArmed(engine::Vec2 point)
{
    // An armed name other than kActiveTool gives an inactive place.
    return m_edit->addPlace(point, armed() == kActiveTool);
}

void TowerPlacesEditor::drawMarkers()
{
    const std::vector<LevelEdit::Place> places = m_edit->places();
    for (int i = 0; i < static_cast<int>(places.size()); ++i) {
        const LevelEdit::Place& place = places[i];
        if (auto picture = ImageManager::shared().sprite(kPicture)) {
            picture->setPosition(place.position);
            if (!place.active) {
                picture->setColor({110, 110, 110});
                picture->setOpacity(170);
            }
            m_pictures->addChild(picture.get());
        }
        const engine::Color4F normal = place.active ? engine::Color4F{0.4f, 1.f, 0.4f, 0.9f}
                                                    : engine::Color4F{0.6f, 0.6f, 0.6f, 0.9f};
        // Drawn even when the picture is not found, so the place stays visible. The radius is the
        // touch reach, 40 map points, not the place's own radius.
        m_draw->drawCircle(place.position, kReach, 0, 40, false, ring(i, normal));
    }
}

std::vector<SectionEditor::Button> TowerPlacesEditor::buttons()
{
    return {
        {"Add place", [this] { arm(kActiveTool); }, armed() == kActiveTool},
        {"Add non active place", [this] { arm(kInactiveTool); }, armed() == kInactiveTool},
        {"Remove place", [this] {
             if (!removeSelected())
                 tell("Select a place first, then remove it");
         }},
    };
}
