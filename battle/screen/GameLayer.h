// The battle screen: the board's only view. It shows the scrollable,
// zoomable map with every unit, tower place and decoration, the interface
// above it (menus, wave icons, pop-ups), turns the player's touches into
// board actions and drives the battle clock. At most one exists at a time.
#pragma once
#include "battle/BoardView.h"
#include "battle/GameBoard.h"
#include "battle/screen/BoxMenu.h"
#include "battle/screen/ItemDrop.h"
#include "battle/screen/MenuCreateTower.h"
#include "battle/screen/MenuTower.h"
#include "battle/screen/Scroller.h"
#include "battle/screen/TowerPlace.h"
#include "battle/screen/WaveIcons.h"
#include "engine/input/EventListener.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"
#include "framework/NodeExt.h"

#include <map>
#include <string>
#include <vector>

class kxMenuItem;

class GameLayer : public engine::Layer, public NodeExt, public BoardView {
public:
    static constexpr const char* kDirectory = "ini/gamescene";
    static constexpr const char* kAtlasGameScene = "game::";
    // A touch ending this close to where it began is a tap.
    static constexpr float kTapDistance = 50;
    static constexpr float kFastRate = 2.5f;

    static engine::IntrusivePtr<GameLayer> create();
    [[nodiscard]] static GameLayer* getInstance() { return s_instance; }
    [[nodiscard]] static bool instanceIsCreate() { return s_instance != nullptr; }

    GameLayer();
    ~GameLayer() override;
    bool init() override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    kxCallback get_callback_by_description(std::string_view description) override;
    [[nodiscard]] virtual float getGameTimeRate() const { return m_timeRate; }
    virtual void setGameTimeRate(float rate) { m_timeRate = rate; }
    [[nodiscard]] virtual bool getEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    // Stored only: nothing reads it.
    [[nodiscard]] virtual int getCountUnitsOnLevel() const { return m_countUnitsOnLevel; }
    virtual void setCountUnitsOnLevel(int count) { m_countUnitsOnLevel = count; }

    [[nodiscard]] GameBoard& getGameBoard() { return m_board; }
    [[nodiscard]] Scroller* getMapLayer() const { return m_scroller.get(); }
    [[nodiscard]] engine::Node* getObjectsLayer() const { return m_objects.get(); }
    [[nodiscard]] engine::Node* getInterfaceLayer() const { return m_interface.get(); }
    [[nodiscard]] engine::Menu* getInterfaceMenu() const { return m_menu.get(); }
    [[nodiscard]] MenuCreateTower* getMenuCreateTower() const { return m_menuCreateTower.get(); }
    [[nodiscard]] MenuTower* getMenuTower() const { return m_menuTower.get(); }
    [[nodiscard]] const std::vector<engine::IntrusivePtr<TowerPlace>>& getTowerPlaces() const { return m_places; }
    [[nodiscard]] WaveIcons& getWaveIcons() { return m_waveIcons; }
    [[nodiscard]] ItemDrop& getItemDrop() { return m_itemDrop; }
    [[nodiscard]] Unit* getSelectedUnit() const { return m_selectedUnit.get(); }
    [[nodiscard]] bool isFinishScheduled() const { return m_finishScheduled; }
    [[nodiscard]] const std::vector<std::string>& getExcludedTowers() const { return m_excludedTowers; }

    // The part of the screen, in world coordinates, that menus and panels over
    // the map may use: all of it below the top panel the scene hands over.
    [[nodiscard]] engine::Rect getFreeArea() const;
    void setTopPanel(engine::Node* panel) { m_topPanel = panel; }

    // Screen (this layer's) and map coordinates.
    [[nodiscard]] engine::Vec2 mapToScreen(const engine::Vec2& point) const;
    [[nodiscard]] engine::Vec2 screenToMap(const engine::Vec2& point) const;

    // --- tower places ---
    TowerPlace* addTowerPlaceNode(const TowerPlaseDef& def);
    void eraseTowerPlace(TowerPlace* place);
    [[nodiscard]] TowerPlace* getTowerPlaceInLocation(const engine::Vec2& point) const;
    [[nodiscard]] TowerPlace* getSelectedTowerPlaces() const { return m_selectedPlace.get(); }
    void setSelectedTowerPlaces(TowerPlace* place) { m_selectedPlace = place; }
    void resetSelectedPlace();
    void markTowerPlaceOnLocation(const engine::Vec2& point);
    void onClickByTowerPlace(TowerPlace* place);
    void unExcludeTower(const std::string& name);

    // --- the range circle ---
    void showRadius(const engine::Vec2& position, float radius);
    void hideRadius();
    [[nodiscard]] bool radiusTowerIsHiden() const;
    [[nodiscard]] engine::Sprite* getRangeCircle() const { return m_circle.get(); }

    // --- touches ---
    void setTouchNormal();
    void setTouchDisabled();
    void onTouchesBegan(const std::vector<engine::Touch*>& touches);
    void onTouchesMoved(const std::vector<engine::Touch*>& touches);
    void onTouchesEnded(const std::vector<engine::Touch*>& touches);
    // The wheel zooms the map around the pointer.
    void onWheel(float delta, const engine::Vec2& location);
    [[nodiscard]] Unit* getObjectInLocation(const engine::Vec2& point) const;
    void onClickByObject(Unit* unit);
    void onEmptyTouch(const engine::Vec2& screenPoint);

    // --- the camera and speed ---
    void flyCameraAboveMap(const engine::Vec2& point);
    void menuFastModeEnabled(bool on);
    void menuPause();

    // Before a restart: drops the map, the places and every child.
    void clear();

    // --- BoardView ---
    void loadLevel(int index, const pugi::xml_node& root) override;
    void excludeTower(const std::string& name) override;
    void addTowerPlace(const TowerPlaseDef& def) override { addTowerPlaceNode(def); }
    [[nodiscard]] int getTowerPlaceIndex(const engine::Vec2& point) const override;
    void removeTowerPlace(const TowerPlaseDef& place) override;
    [[nodiscard]] bool isTowerExcluded(const std::string& name) const override;
    void addObject(engine::Node* node, int zOrder) override;
    void removeObject(engine::Node* node) override;
    [[nodiscard]] engine::Size getGameArea() const override;
    [[nodiscard]] std::vector<engine::Node*> getDecorations(std::string_view name) const override;
    void createAddMoneyNode(int silver, int gold, const engine::Vec2& position, bool onMap) override;
    void createEffect(Unit* source, Unit* target, std::string_view description) override;
    void onCreateUnit(Unit* unit) override;
    void onDeathUnit(Unit* unit) override {}
    void onDeathCanceled(Unit* unit) override {}
    void onPlayerDamaged() override {}
    void startGame() override;
    void onStartGame() override;
    void createRoutesMarkers(const Route& lane, UnitLayer layer) override {}
    void createIconForWave(const Route& lane, const WaveInfo& wave, UnitLayer layer,
                           const std::vector<std::string>& units, float delay) override;
    void onStartWave(const WaveInfo& wave) override;
    void onWaveFinished() override;
    [[nodiscard]] bool isLevelFinishedAllowed() const override { return true; }
    void onFinishGame(const FinishLevelParams& params) override;

    bool loadXmlEntity(std::string_view tag, const pugi::xml_node& element) override;

    // --- first sightings ---
    void showUnitInfoIcon(Unit* unit);
    // The pages of every unit met so far.
    void showWiki();
    // The other icons close up after one was opened.
    void moveUnitInfoIcons(engine::Node* opened);
    [[nodiscard]] std::vector<engine::Node*> getUnitInfoIcons() const;

    [[nodiscard]] BoxMenu* getBoxMenu() const { return m_boxMenu.get(); }

    // Opens the pause window; installed by the level flow.
    static inline std::function<void(GameLayer& layer)> PauseHook;
    // Opens the end-of-level window; installed by the level flow.
    static inline std::function<void(GameLayer& layer, const FinishLevelParams& params)> OpenStatistics;

private:
    struct TouchInfo {
        engine::IntrusivePtr<Unit> unit;
        engine::Vec2 start;
    };

    void createInterface();
    void showFire(bool visible);
    void createDecorFromXmlNode(const pugi::xml_node& element);
    // A tap on interactive decorations at a map point.
    void touchDecorations(const engine::Vec2& point);
    void openStatisticWindow();
    static void dispatch(const std::string& event);

    static inline GameLayer* s_instance = nullptr;

    GameBoard m_board;
    engine::IntrusivePtr<Scroller> m_scroller;
    engine::IntrusivePtr<engine::Node> m_topPanel;
    engine::IntrusivePtr<engine::Sprite> m_background;
    engine::IntrusivePtr<engine::Node> m_objects;
    engine::IntrusivePtr<engine::Node> m_interface;
    engine::IntrusivePtr<engine::Menu> m_menu;
    engine::IntrusivePtr<engine::Sprite> m_circle;
    std::vector<engine::IntrusivePtr<TowerPlace>> m_places;
    engine::IntrusivePtr<TowerPlace> m_selectedPlace;
    engine::IntrusivePtr<Unit> m_selectedUnit;
    engine::IntrusivePtr<MenuCreateTower> m_menuCreateTower;
    engine::IntrusivePtr<MenuTower> m_menuTower;
    engine::IntrusivePtr<engine::EventListenerTouchAllAtOnce> m_touchListener;
    engine::IntrusivePtr<engine::EventListenerMouse> m_mouseListener;
    bool m_listening = false;
    std::map<int, TouchInfo> m_touches;
    int m_touchesInProgress = 0;
    // The touches that began on the map and were not taken by a menu.
    std::map<int, bool> m_mapTouches;
    WaveIcons m_waveIcons;
    engine::IntrusivePtr<BoxMenu> m_boxMenu;
    ItemDrop m_itemDrop;
    std::vector<std::string> m_excludedTowers;
    FinishLevelParams m_finishParams;
    float m_timeRate = 1;
    int m_countUnitsOnLevel = 0;
    bool m_enabled = true;
    bool m_cameraFlightPending = true;
    bool m_finishScheduled = false;
    bool m_cleared = false;
};
