/*
 * Opens a menu over a standing tower, where the player arms an upgrade or a sale and then confirms
 * it to the game board. setUnit supplies the tower and fills in prices and description; appearance
 * shows the menu and does nothing without a tower. While it is shown, update keeps it over the
 * tower and both money counters report to onChangeMoney, which picks between the affordable and
 * unaffordable buttons. A press only arms a choice and puts the shared confirm there.
 * disappearance lets go of the tower, so setUnit is needed before each opening.
 */
#include "battle/screen/MenuTower.h"

#include "battle/screen/GameLayer.h"
#include "battle/screen/ScreenFit.h"
#include "battle/score/ScoreCounter.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Menu.h"
#include "engine/scene/Director.h"
#include "framework/Language.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxMenuItem.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "services/Tutorials.h"
#include "units/Unit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDescLabels[] = {"name", "text", "dmg", "rng", "spd"};
constexpr int kMoneyIds[] = {kScoreSilver, kScoreGold};

// Writes nothing when the item or its label is absent. A negative price, as for a last level,
// reads 0.
void setCostLabel(kxMenuItem* item, int cost)
{
    if (!item)
        return;
    if (auto* label = dynamic_cast<engine::Label*>(item->getChildByName("cost")))
        label->setString(std::to_string(std::max(cost, 0)));
}

void show(kxMenuItem* item, bool visible)
{
    if (item)
        item->setVisible(visible);
}

// Silver pays first and crowns the rest: the player sees that rest before the confirm.
int crownPart(int price)
{
    // With 100 silver a price of 120 leaves 20 for crowns; with 150 silver it leaves 0.
    const int silver = ScoreCounter::shared().getMoney(kScoreSilver);
    return price > silver ? price - silver : 0;
}

void showCrownPart(kxMenuItem* item, int crowns)
{
    engine::Node* tag = item ? item->getChildByName("crowns") : nullptr;
    if (!tag)
        return;
    tag->setVisible(crowns > 0);
    if (auto* label = dynamic_cast<engine::Label*>(tag->getChildByName("amount")))
        label->setString(std::to_string(crowns));
}

// Rounds to the nearest whole number, halves away from zero: 12.4 reads 12 and 12.5 reads 13.
std::string figure(float value) { return std::to_string(static_cast<int>(std::lround(value))); }

} // namespace

engine::IntrusivePtr<MenuTower> MenuTower::create(GameLayer& layer)
{
    auto menu = engine::make_intrusive<MenuTower>();
    menu->m_layer = &layer;
    return menu->init() ? menu : nullptr;
}

// A menu torn down while shown must not stay among the counters' listeners.
MenuTower::~MenuTower() { listenMoney(false); }

bool MenuTower::init()
{
    if (!engine::Node::init())
        return false;
    load(GameLayer::kDirectory, kFile);
    m_menu = dynamic_cast<engine::Menu*>(getChildByName("menu"));
    // Without a menu the button pointers stay null and init still succeeds, so the other methods
    // check them before use.
    if (!m_menu) {
        engine::log("MenuTower: [%s/%s] has no menu; the tower menu is empty", GameLayer::kDirectory, kFile);
    } else {
        auto find = [this](const char* name) { return dynamic_cast<kxMenuItem*>(m_menu->getChildByName(name)); };
        m_upgrade = find("upgrade");
        m_upgradeUn = find("upgrade_un");
        m_confirm = find("confirm");
        m_confirmUn = find("confirm_un");
        m_sell = find("sell");
        m_lock = find("lock");
    }
    if (m_upgrade)
        m_upgrade->setCallback([this](engine::Ref*) { activateUpgrade(m_upgrade); });
    // The unaffordable look arms the upgrade too: its confirm is the one that says why it cannot be done.
    if (m_upgradeUn)
        m_upgradeUn->setCallback([this](engine::Ref*) { activateUpgrade(m_upgradeUn); });
    if (m_sell)
        m_sell->setCallback([this](engine::Ref*) { activateSell(m_sell); });
    if (m_lock)
        m_lock->setCallback([this](engine::Ref*) { lockClick(m_lock); });
    m_desc = getChildByName("desc");
    if (m_desc) {
        for (const char* label : kDescLabels)
            m_descLabels[label] = dynamic_cast<engine::Label*>(m_desc->getChildByName(label));
    }
    hideConfirms();
    setVisible(false);
    if (m_menu)
        m_menu->setEnabled(false);
    return true;
}

kxMenuItem* MenuTower::getItem(const std::string& name) const
{
    return m_menu ? dynamic_cast<kxMenuItem*>(m_menu->getChildByName(name)) : nullptr;
}

// Prices the level after the current one: a tower at level 2 asks the board for level 3. Without a
// tower the answer is -1, so callers test for a negative price.
int MenuTower::upgradePrice() const
{
    if (!m_unit)
        return -1;
    return GameBoard::towerCost(m_unit->getName(), static_cast<int>(m_unit->getLevel()) + 1);
}

void MenuTower::hideConfirms()
{
    show(m_confirm, false);
    show(m_confirmUn, false);
}

void MenuTower::listenMoney(bool on)
{
    for (int id : kMoneyIds) {
        if (on)
            ScoreCounter::shared().observer(id).add(observerTag(this), [this](int) { onChangeMoney(); });
        else
            ScoreCounter::shared().observer(id).remove(observerTag(this));
    }
}

// A null tower only clears the reference and leaves the labels as they were. The update at the end
// puts the menu over the tower before appearance shows it, not a frame later.
void MenuTower::setUnit(Unit* tower)
{
    m_unit = tower;
    m_descWantsRow = false;
    if (!tower)
        return;
    const int level = static_cast<int>(tower->getLevel());
    setCostLabel(m_upgrade, upgradePrice());
    setCostLabel(m_upgradeUn, upgradePrice());
    setCostLabel(m_sell, GameBoard::towerSellCost(tower->getName(), level));
    checkUpgradeButtonPosition();
    buildDescription(level);
    onChangeMoney();
    update(0);
}

void MenuTower::checkUpgradeButtonPosition()
{
    if (!m_unit)
        return;
    std::string text = m_params.get("posupgrade_" + m_unit->getName());
    if (text.empty())
        text = m_params.get("posupgrade_default");
    if (text.empty())
        return;
    // The entries are written for the column. In a row they take the same quarter turn as in
    // turnButtons: (0, 80) becomes (-80, 0).
    engine::Vec2 position = strToPoint(text);
    if (m_row)
        position = {-position.y, position.x};
    if (m_upgrade)
        m_upgrade->setPosition(position);
    if (m_upgradeUn)
        m_upgradeUn->setPosition(position);
}

void MenuTower::appearance()
{
    if (!m_hidden || !m_unit)
        return;
    m_layer->showRadius(m_unit->getPosition(), m_unit->getRadius());
    m_hidden = false;
    const ParamCollection& params = m_unit->getParamCollection();
    m_showUpgrade = params.get("showmenu_upgrade").empty() || strToBool(params.get("showmenu_upgrade"));
    const bool firstLevel = m_layer->getGameBoard().getCurrentLevelIndex() == 0;
    const std::string sell = params.get("showmenu_sell");
    // A base has no sell button, whatever its entry says. For other types the entry decides, and
    // an empty one hides the button only on the level with index 0.
    const bool showSell = m_unit->getType() != UnitType::base && (sell.empty() ? !firstLevel : strToBool(sell));
    show(m_sell, showSell);
    if (m_menu)
        m_menu->setEnabled(true);
    setVisible(true);
    runEvent("appearance");
    runEvent(m_showUpgrade ? "show_upgradebutton" : "hide_upgradebutton");
    checkUpgradeButtonPosition();
    listenMoney(true);
    // Follows the events above, which may have changed which upgrade button is visible.
    onChangeMoney();
    hideConfirms();
    scheduleUpdate();
}

void MenuTower::onChangeMoney()
{
    if (!m_unit)
        return;
    // Both counters pay together: with 50 silver, 30 gold and a price of 70 the upgrade is
    // affordable and its tag shows 20 crowns. A price of -1 counts as unaffordable here.
    const int money =
        ScoreCounter::shared().getMoney(kScoreSilver) + ScoreCounter::shared().getMoney(kScoreGold);
    const int price = upgradePrice();
    const bool affordable = price >= 0 && price <= money;
    showCrownPart(m_upgrade, affordable ? crownPart(price) : 0);
    show(m_upgrade, affordable);
    show(m_upgradeUn, !affordable);
    if (!m_sellArmed && m_upgradeArmed) {
        show(m_confirm, affordable);
        show(m_confirmUn, !affordable);
    }
    // Has to come last, because it hides upgrade buttons that the lines above may have just shown.
    checkLockedUpgrade();
}

void MenuTower::checkLockedUpgrade()
{
    show(m_lock, false);
    if (!m_unit)
        return;
    // A level without a price is the last one, whatever the unit file claims. The money
    // listener would show again what the file's "hide_upgradebutton" hid.
    if (!m_showUpgrade || m_unit->getLevel() >= m_unit->getMaxLevel() || upgradePrice() < 0) {
        show(m_upgrade, false);
        show(m_upgradeUn, false);
        if (m_upgradeArmed) {
            hideConfirms();
            m_upgradeArmed = false;
        }
    }
}

void MenuTower::activateUpgrade(kxMenuItem* item)
{
    if (!m_unit || !item)
        return;
    const int level = static_cast<int>(m_unit->getLevel());
    buildDescription(level + 1);
    if (m_confirm) {
        // The sell button uses this same confirm, so the callback is set anew at each press.
        m_confirm->setCallback([this](engine::Ref* sender) { confirmUpgrade(m_confirm, true); });
        m_confirm->setPosition(item->getPosition());
        m_confirm->setVisible(true);
    }
    if (m_confirmUn) {
        m_confirmUn->setCallback([this](engine::Ref*) { confirmUpgrade(m_confirmUn, false); });
        m_confirmUn->setPosition(item->getPosition());
    }
    // The flags are set before onChangeMoney, which picks between the two confirms only while the
    // upgrade is armed.
    m_upgradeArmed = true;
    m_sellArmed = false;
    onChangeMoney();
    IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(m_unit->getName());
    // Levels count from 1: a tower at level 3 with three levels of data asks for 4 and gets no
    // preview circle.
    if (data && level + 1 <= static_cast<int>(data->levels.size()))
        m_layer->showRadius(m_unit->getPosition(),
                            data->get_radius(ModelStorage::shared(), level + 1) * m_unit->getRadiusRate());
    runEvent("onclick");
}

void MenuTower::activateSell(kxMenuItem* item)
{
    if (!m_unit || !item)
        return;
    if (m_confirm) {
        m_confirm->setCallback([this](engine::Ref*) { confirmSell(m_confirm); });
        m_confirm->setPosition(item->getPosition());
        m_confirm->setVisible(true);
    }
    show(m_confirmUn, false);
    m_sellArmed = true;
    m_upgradeArmed = false;
    // With m_sellArmed set, update does not bring the circle back.
    m_layer->hideRadius();
}

void MenuTower::confirmUpgrade(kxMenuItem*, bool affordable)
{
    // disappearance clears m_unit, so this reference keeps the tower for the board's call below.
    engine::IntrusivePtr<Unit> tower = m_unit;
    hideConfirms();
    disappearance();
    if (tower)
        m_layer->getGameBoard().upgradeTower(tower.get());
    if (!affordable)
        Tutorials::get().dispatch("level_haventgear_upgrade");
}

void MenuTower::confirmSell(kxMenuItem*)
{
    engine::IntrusivePtr<Unit> tower = m_unit;
    show(m_confirm, false);
    disappearance();
    if (tower)
        m_layer->getGameBoard().removeTower(tower.get());
}

void MenuTower::lockClick(kxMenuItem*) { disappearance(); }

void MenuTower::disappearance()
{
    if (m_hidden)
        return;
    m_hidden = true;
    if (m_menu)
        m_menu->setEnabled(false);
    // When the layout has no such event, the node is hidden at once; otherwise hiding is left to
    // the event.
    if (!runEvent("disappearance"))
        setVisible(false);
    m_unit = nullptr;
    listenMoney(false);
    hideConfirms();
    m_sellArmed = m_upgradeArmed = false;
    m_layer->hideRadius();
    unscheduleUpdate();
}

// Levels count from 1. For a level outside the data, such as the one after the last, name and text
// are still set but the figures keep what they showed before.
void MenuTower::buildDescription(int level)
{
    if (!m_desc || !m_unit)
        return;
    const std::string name = m_unit->getName();
    IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(name);
    auto set = [this](const char* label, const std::string& text) {
        if (engine::Label* l = m_descLabels[label])
            l->setString(text);
    };
    set("name", Language::shared().string(data ? data->visual->name : name));
    set("text", Language::shared().string(data ? data->visual->description : name + "_desc"));
    if (data && level >= 1 && level <= static_cast<int>(data->levels.size())) {
        const tz::Model& model = ModelStorage::shared();
        set("dmg", figure(data->get_damage(model, level)));
        set("rng", figure(data->get_radius(model, level)));
        const float shots = data->get_shotsPerMinute(model, level);
        set("spd", shots > 0 ? figure(shots) : "");
    }
}

void MenuTower::update(float)
{
    if (!m_unit)
        return;
    GameLayer* layer = m_layer;
    // Brings the circle back when something else hid it, except while a choice is armed: an
    // upgrade previews the next level's circle and a sale shows none.
    if (layer->radiusTowerIsHiden() && !m_upgradeArmed && !m_sellArmed)
        layer->showRadius(m_unit->getPosition(), m_unit->getRadius());
    const engine::Size area = layer->getGameArea();
    engine::Vec2 p = m_unit->getPosition();
    // A tower at x 40 gets its menu at 150, away from the map's edge. The inner max keeps the
    // upper bound from dropping below the lower one, which std::clamp does not allow: an area 200
    // wide gives 150 for both.
    p.x = std::clamp(p.x, 150.f, std::max(150.f, area.width - 150));
    p.y = std::clamp(p.y, 125.f, std::max(125.f, area.height - 150));
    if (engine::Node* parent = getParent())
        setPosition(parent->convertToNodeSpace(layer->convertToWorldSpace(layer->mapToScreen(p))));
    // Cancels the scale of all ancestors: under a map scaled to 0.5 the menu gets 2. A product of
    // 0 or less is skipped.
    float scale = 1;
    for (engine::Node* n = getParent(); n; n = n->getParent())
        scale *= n->getScaleX();
    if (scale > 0)
        engine::Node::setScale(1 / scale);
    fitOnScreen();
}

void MenuTower::turnButtons(bool row)
{
    // Each turn starts from the current positions, so repeating it without a change of shape would
    // rotate the buttons further.
    if (!m_menu || row == m_row)
        return;
    m_row = row;
    // A quarter turn: upgrade above becomes upgrade on the left, sell below on the right.
    for (const auto& child : m_menu->getChildren()) {
        // (0, 80) goes to (-80, 0) in the row and back to (0, 80) in the column. Each child turns,
        // so an open confirm stays over its button.
        const engine::Vec2 p = child->getPosition();
        child->setPosition(row ? engine::Vec2{-p.y, p.x} : engine::Vec2{p.y, -p.x});
    }
}

void MenuTower::fitOnScreen()
{
    if (!m_menu || !getParent())
        return;
    constexpr float kTowerRadius = 52;
    const engine::Rect area = m_layer->getFreeArea();
    const engine::Vec2 origin = getParent()->convertToWorldSpace(getPosition());
    engine::Rect buttons = screenfit::shownBox(m_menu, this, true);
    // The menu still holds the shift from the previous call. Taking it out leaves the buttons' own
    // box, so shifts do not add up from frame to frame.
    buttons.origin = buttons.origin - m_menu->getPosition();
    // The fit is judged on the column even while the row stands, or the shape could flip back and
    // forth between frames. A row box of x -120 to 100 and y -30 to 30 becomes a column of x -30
    // to 30 and y -100 to 120.
    if (m_row) // the column it was
        buttons = engine::Rect(buttons.getMinY(), -buttons.getMaxX(), buttons.size.height, buttons.size.width);
    const bool fits = origin.y + buttons.getMaxY() <= area.getMaxY() && origin.y + buttons.getMinY() >= area.getMinY();
    turnButtons(!fits || m_descWantsRow);
    if (m_row)
        buttons = engine::Rect(-buttons.getMaxY(), buttons.getMinX(), buttons.size.height, buttons.size.width);
    const engine::Vec2 shift = screenfit::inward(
        engine::Rect(origin.x + buttons.origin.x, origin.y + buttons.origin.y, buttons.size.width, buttons.size.height),
        area);
    m_menu->setPosition(shift);
    if (!m_desc)
        return;
    const engine::Rect desc = screenfit::shownBox(m_desc, this);
    if (desc.size.width <= 0)
        return;
    using screenfit::Side;
    const engine::Rect moved(buttons.origin + shift, buttons.size);
    bool fitted = true;
    const engine::Vec2 at =
        m_row ? screenfit::besideButtons(moved, desc.size, origin, area, kTowerRadius,
                                         {Side::below, Side::above, Side::right, Side::left}, &fitted)
              : screenfit::besideButtons(moved, desc.size, origin, area, kTowerRadius,
                                         {Side::right, Side::left, Side::below, Side::above}, &fitted);
    m_desc->setPosition(m_desc->getPosition() + (at - desc.origin));
    // No side of the column has room for the description: a row leaves it above or below.
    if (!fitted && !m_row && !m_descWantsRow) {
        // Set before the repeat, as it forces the row. A row does not enter this branch, so the
        // method repeats at most once.
        m_descWantsRow = true;
        fitOnScreen();
    }
}
