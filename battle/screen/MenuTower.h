// The menu of a standing tower: upgrade (or its unaffordable look), sell,
// and a confirm button over whichever was pressed. It stands over the
// tower on the map and keeps its screen size while the map zooms.
#pragma once
#include "engine/scene/Node.h"
#include "framework/NodeExt.h"

#include <map>
#include <string>

class kxMenuItem;
class Unit;
namespace engine {
class Label;
class Menu;
} // namespace engine

class GameLayer;

class MenuTower : public engine::Node, public NodeExt {
public:
    static constexpr const char* kFile = "menutower.xml";

    // The menu of that battle screen.
    static engine::IntrusivePtr<MenuTower> create(GameLayer& layer);
    ~MenuTower() override;
    bool init() override;
    void update(float dt) override;

    void setUnit(Unit* tower);
    [[nodiscard]] Unit* getUnit() const { return m_unit.get(); }
    void appearance();
    void disappearance();
    [[nodiscard]] bool isHidden() const { return m_hidden; }

    void activateUpgrade(kxMenuItem* item);
    void activateSell(kxMenuItem* item);
    void confirmUpgrade(kxMenuItem* item, bool affordable);
    void confirmSell(kxMenuItem* item);
    void lockClick(kxMenuItem* item);
    void onChangeMoney();
    void checkLockedUpgrade();
    void checkUpgradeButtonPosition();
    void buildDescription(int level);

    // -1 when the tower is at its last level.
    [[nodiscard]] int upgradePrice() const;
    [[nodiscard]] kxMenuItem* getItem(const std::string& name) const;
    [[nodiscard]] engine::Menu* getMenu() const { return m_menu; }
    [[nodiscard]] bool isSellArmed() const { return m_sellArmed; }
    [[nodiscard]] bool isUpgradeArmed() const { return m_upgradeArmed; }

private:
    // Keeps the buttons and the description whole on the screen and clear of
    // the top panel: the column turns into a row where it does not fit, and
    // the description takes a side where it fits.
    void fitOnScreen();
    void turnButtons(bool row);

    void listenMoney(bool on);

    GameLayer* m_layer = nullptr;
    void hideConfirms();

    engine::IntrusivePtr<Unit> m_unit;
    engine::Menu* m_menu = nullptr;
    kxMenuItem* m_upgrade = nullptr;
    kxMenuItem* m_upgradeUn = nullptr;
    kxMenuItem* m_sell = nullptr;
    kxMenuItem* m_confirm = nullptr;
    kxMenuItem* m_confirmUn = nullptr;
    kxMenuItem* m_lock = nullptr;
    bool m_sellArmed = false;
    bool m_upgradeArmed = false;
    // The tower's "showmenu_upgrade".
    bool m_showUpgrade = true;
    engine::Node* m_desc = nullptr;
    bool m_row = false;
    // Set for the tower shown when the column left the description no room.
    bool m_descWantsRow = false;
    std::map<std::string, engine::Label*> m_descLabels;
    bool m_hidden = true;
};
