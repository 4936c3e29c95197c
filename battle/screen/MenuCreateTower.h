// The build menu over a free tower place: one button a tower type, a
// confirm button that appears over the chosen one ("confirm" when the
// player can pay, "confirm_un" when not) and a description panel.
// Unaffordable and excluded towers show their "_un" look.
#pragma once
#include "battle/BattleTypes.h"
#include "engine/scene/Node.h"
#include "framework/NodeExt.h"

#include <map>
#include <string>
#include <vector>

class GameLayer;
class kxMenuItem;
namespace engine {
class Label;
class Menu;
} // namespace engine

class MenuCreateTower : public engine::Node, public NodeExt {
public:
    // The layout's file name; it takes no part in the state kept below.
    static constexpr const char* kFile = "menucreatetower.xml";

    // The menu of that battle screen.
    static engine::IntrusivePtr<MenuCreateTower> create(GameLayer& layer);
    ~MenuCreateTower() override;
    bool init() override;
    void update(float dt) override;

    // Opens over the place, at once, whatever it showed before; a tower confirmed is built there.
    void openAt(const TowerPlaseDef& place);
    void appearance();
    void disappearance();
    [[nodiscard]] bool isHidden() const { return m_hidden; }
    [[nodiscard]] bool isLocked() const { return m_locked; }
    void lock();
    void unlock();

    // Kept as given, with no range check.
    void setClickPoint(const engine::Vec2& point) { m_clickPoint = point; }
    // Returns a reference to the member, so a caller that holds on to it sees the value change at
    // the next setClickPoint; copy it to keep the old point.
    [[nodiscard]] const engine::Vec2& getClickPoint() const { return m_clickPoint; }

    void onActivate(kxMenuItem* item, bool available);
    void confirmSelect(kxMenuItem* item, bool confirmed);
    void onBlocked(kxMenuItem* item);
    void changeCost();
    void onChangeMoney();
    void buildDescription(const std::string& tower);

    void addExludedTower(const std::string& name);
    void removeExludedTower(const std::string& name);
    // Replaces the whole list, so names added one by one before this call are gone unless the new
    // list repeats them. Duplicates in the argument are kept, and an empty list excludes nothing
    // by itself.
    void setExcludedTowers(const std::vector<std::string>& names) { m_excluded = names; }
    [[nodiscard]] bool isExcluded(const std::string& name) const;

    [[nodiscard]] kxMenuItem* getTowerItem(const std::string& name) const;
    [[nodiscard]] kxMenuItem* getUnavailableItem(const std::string& name) const;
    // Null until the button has been found, like the other plain pointers here, so check the
    // result before using it.
    [[nodiscard]] kxMenuItem* getConfirm() const { return m_confirm; }
    [[nodiscard]] kxMenuItem* getConfirmUn() const { return m_confirmUn; }
    [[nodiscard]] engine::Menu* getMenu() const { return m_menu; }
    [[nodiscard]] const std::string& getSelectedTower() const { return m_selectedName; }
    [[nodiscard]] std::vector<std::string> getTowerNames() const;

private:
    // Keeps the buttons and the description whole on the screen and clear of
    // the top panel: the arc turns below the place near the top, moves in
    // from the sides, and the description takes a side where it fits.
    void fitOnScreen();

    void listenMoney(bool on);

    GameLayer* m_layer = nullptr;
    TowerPlaseDef m_place;
    void hideConfirms();

    bool m_hidden = true;
    std::string m_selectedName;
    engine::Node* m_content = nullptr;
    engine::Menu* m_menu = nullptr;
    kxMenuItem* m_confirm = nullptr;
    kxMenuItem* m_confirmUn = nullptr;
    kxMenuItem* m_selectedItem = nullptr;
    engine::Node* m_desc = nullptr;
    bool m_flipped = false;
    std::map<std::string, engine::Label*> m_descLabels;
    // The normal and the "_un" buttons sit in two maps, so one name can have an entry in both.
    std::map<std::string, kxMenuItem*> m_items;
    std::map<std::string, kxMenuItem*> m_itemsUn;
    std::vector<std::string> m_excluded;
    engine::Vec2 m_clickPoint;
    float m_lockTime = 0.5f;
    bool m_locked = false;
};
