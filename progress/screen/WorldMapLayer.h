// The world map: a scrollable, zoomable picture with one location per level,
// dotted paths from each level to the levels it depends on, and buttons for
// the screens around it. A tap on a location opens its level's launch
// dialog; the map remembers where it was left.
#pragma once
#include "framework/LayerExt.h"
#include "progress/screen/ScrollLayer.h"
#include "progress/screen/TextureBitMask.h"
#include "progress/screen/WorldMapLocation.h"

#include <vector>

class WorldMapScene;

class WorldMapLayer : public LayerExt {
public:
    static constexpr const char* kPath = "ini/layers/worldmap/layer.xml";
    static constexpr const char* kLocationsAtlas = "atlases/worldmap_locations.png";
    static constexpr float kTapDistance = 20;
    static constexpr float kLinkStep = 15;
    static constexpr float kLinkDrop = 30;

    static engine::IntrusivePtr<WorldMapLayer> create(WorldMapScene* scene);
    using LayerExt::init;
    bool init(WorldMapScene* scene);
    ~WorldMapLayer() override;

    void onEnter() override;
    void update(float dt) override;
    kxCallback get_callback_by_description(std::string_view description) override;
    // The Back key: asks to leave the game.
    void disappearance(bool force) override;

    void createLocations();
    void createLocationLinks();
    void updateLocations();
    void loadBitMasks();
    // The first location (in level order) whose picture is opaque under the
    // point; -1 for none. The point is in world coordinates.
    [[nodiscard]] int getLocationIndex(engine::Vec2 point) const;
    [[nodiscard]] WorldMapLocation* getLocation(engine::Vec2 point) const;
    void onTapByLocation(unsigned index);

    [[nodiscard]] ScrollLayer* getScrollLayer() const { return m_scroll.get(); }
    [[nodiscard]] const std::vector<engine::IntrusivePtr<WorldMapLocation>>& getLocations() const
    {
        return m_locations;
    }
    [[nodiscard]] const TextureBitMask& getBitMask() const { return m_mask; }

private:
    void onTouchEnded(engine::Touch* touch);

    WorldMapScene* m_scene = nullptr;
    engine::IntrusivePtr<ScrollLayer> m_scroll;
    engine::IntrusivePtr<engine::Node> m_locationsNode;
    TextureBitMask m_mask;
    std::vector<engine::IntrusivePtr<WorldMapLocation>> m_locations;
};
