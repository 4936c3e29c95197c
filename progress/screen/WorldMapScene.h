// The world map screen: the map layer, the top panel with the lasting
// currencies, and the windows opened from the map (launch dialog, locked
// level, settings, credits, wiki, unit pages). Rebuilt each time the player
// comes back from a level.
#pragma once
#include "framework/SmartScene.h"

class WorldMapLayer;

class WorldMapScene : public SmartScene {
public:
    static constexpr const char* kTopPanel = "ini/layers/top_panel.xml";
    static constexpr const char* kLockedDialog = "ini/dialogs/dialog_level_locked.xml";
    static constexpr const char* kSettings = "ini/layers/settings.xml";
    static constexpr const char* kCredits = "ini/layers/credits.xml";
    static constexpr const char* kWiki = "ini/layers/wiki_units.xml";

    static engine::IntrusivePtr<WorldMapScene> create();
    using SmartScene::init;
    bool init() override;
    void onEnter() override;

    void openLevelLayer(unsigned index);
    void openWikiLayer();
    void openUnitInfoLayer(engine::Ref* sender);
    void openCreditsLayer();
    void openSettingsLayer();
    void openItemsLayer();
    void openInventoryLayer() {}

    [[nodiscard]] WorldMapLayer* getMapLayer() const { return m_map.get(); }

private:
    // Drops the windows that replace one another; false when the named one is open already.
    bool replaceWindow(std::string_view name);
    void pushNamed(engine::Layer* layer, std::string_view name);
public:
    // A locked level's window: the levels to win first.
    void openLockedLevel(unsigned index);
private:

    engine::IntrusivePtr<WorldMapLayer> m_map;
};
