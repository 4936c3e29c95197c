/*
 * Runs the build menu over a tower place: it opens there, offers towers by price and money, and
 * asks the board to build the confirmed one. A tower may have two items, a normal one and a twin
 * with the suffix _un for when it can't be bought, and onChangeMoney decides which is visible. A
 * tap selects a tower and shows its figures and range, and a second tap on the confirm item builds
 * it. While open, the menu listens to the money counters and follows the map each frame. A short
 * lock after opening or closing blocks the next change.
 */
#include "battle/screen/MenuCreateTower.h"

#include "battle/screen/GameLayer.h"
#include "battle/screen/ScreenFit.h"
#include "battle/score/ScoreCounter.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Menu.h"
#include "engine/scene/Director.h"
#include "framework/Language.h"
#include "framework/kxMenuItem.h"
#include "progress/model/DataStorage.h"
#include "progress/model/ModelStorage.h"
#include "progress/store/UserData.h"
#include "units/Unit.h"
#include "services/Tutorials.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDescLabels[] = {"name", "text", "dmg", "rng", "spd"};
constexpr int kMoneyIds[] = {kScoreSilver, kScoreGold};

// Both twins lead to the same tower: "archer" and "archer_un" give "archer". The cut is at the
// first "_un", so a tower's own name must not contain it.
std::string towerOf(const std::string& itemName)
{
    const size_t cut = itemName.find("_un");
    return cut == std::string::npos ? itemName : itemName.substr(0, cut);
}

// The label is limited to the range 0 to 999: a cost of 1250 reads 999 and a negative one reads 0.
// Affordability is judged elsewhere from the unclamped cost.
void setCostLabel(kxMenuItem* item, int cost)
{
    if (!item)
        return;
    if (auto* label = dynamic_cast<engine::Label*>(item->getChildByName("cost")))
        label->setString(std::to_string(cost >= 999 ? 999 : std::max(cost, 0)));
}

std::string figure(float value)
{
    return std::to_string(static_cast<int>(std::lround(value)));
}

} // namespace

engine::IntrusivePtr<MenuCreateTower> MenuCreateTower::create(GameLayer& layer)
{
    auto menu = engine::make_intrusive<MenuCreateTower>();
    menu->m_layer = &layer;
    return menu->init() ? menu : nullptr;
}

void MenuCreateTower::openAt(const TowerPlaseDef& place)
{
    m_place = place;
    m_clickPoint = place.position;
    // A menu still locked from closing on another place opens at once on this one.
    unlock();
    // This does nothing when the menu is hidden. When it is shown, closing it sets the lock again,
    // so a second unlock is needed before it can reappear.
    disappearance();
    unlock();
    appearance();
}

// A menu torn down while shown must not stay among the counters' listeners.
MenuCreateTower::~MenuCreateTower() { listenMoney(false); }

bool MenuCreateTower::init()
{
    if (!engine::Node::init())
        return false;
    load(GameLayer::kDirectory, kFile);
    m_content = getChildByName("content");
    m_menu = m_content ? dynamic_cast<engine::Menu*>(m_content->getChildByName("menu")) : nullptr;
    if (!m_menu) {
        engine::log("MenuCreateTower: [%s/%s] has no content/menu; the build menu is empty", GameLayer::kDirectory,
                    kFile);
        return true;
    }
    const std::string lockImage = m_params.get("image_lock");
    for (const auto& child : m_menu->getChildren()) {
        auto* item = dynamic_cast<kxMenuItem*>(child.get());
        if (!item)
            continue;
        const std::string name = item->getName();
        // The confirm items share the menu with the towers but must stay out of the tower maps, so
        // they are handled first and skipped.
        if (name == "confirm") {
            m_confirm = item;
            item->setCallback([this, item](engine::Ref*) { confirmSelect(item, true); });
            item->setVisible(false);
            continue;
        }
        if (name == "confirm_un") {
            m_confirmUn = item;
            item->setCallback([this, item](engine::Ref*) { confirmSelect(item, false); });
            item->setVisible(false);
            continue;
        }
        // Twins are stored under the same key, the name without its three-character suffix, so one
        // can be found from the other.
        const bool unavailable = name.find("_un") != std::string::npos;
        const std::string tower = unavailable ? name.substr(0, name.size() - 3) : name;
        (unavailable ? m_itemsUn : m_items)[tower] = item;
        item->setCallback([this, item, unavailable](engine::Ref*) { onActivate(item, !unavailable); });
        // Level 0 marks a tower not learned yet: its tap explains instead of selecting. This is
        // decided once, when the menu is built.
        if (UserData::shared().tower_upgradeLevel(tower) == 0) {
            if (!lockImage.empty()) {
                item->setImageNormal(lockImage);
                item->setImageSelected(lockImage);
            }
            item->setCallback([this, item](engine::Ref*) { onBlocked(item); });
        }
    }
    // The description may sit beside the content or inside it.
    m_desc = getChildByPath("desc");
    if (!m_desc && m_content)
        m_desc = m_content->getChildByName("desc");
    if (m_desc) {
        // A label that is missing or of another type is stored as null, and the code that writes
        // the texts checks for that.
        for (const char* label : kDescLabels)
            m_descLabels[label] = dynamic_cast<engine::Label*>(m_desc->getChildByName(label));
        m_desc->setVisible(false);
    }
    // The lock lasts as long as the opening animation; without a timed one the default stays.
    if (auto action = dynamic_cast<engine::FiniteTimeAction*>(getAction("appearance").get()))
        m_lockTime = action->getDuration();
    setVisible(false);
    return true;
}

std::vector<std::string> MenuCreateTower::getTowerNames() const
{
    std::vector<std::string> names;
    for (const auto& [name, item] : m_items)
        names.push_back(name);
    return names;
}

kxMenuItem* MenuCreateTower::getTowerItem(const std::string& name) const
{
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

kxMenuItem* MenuCreateTower::getUnavailableItem(const std::string& name) const
{
    auto it = m_itemsUn.find(name);
    return it == m_itemsUn.end() ? nullptr : it->second;
}

// Until the timer fires, both appearance and disappearance return without doing anything.
void MenuCreateTower::lock()
{
    m_locked = true;
    // A timer, not an action: the menu file's events may stop every action on the menu.
    unschedule("unlock");
    scheduleOnce([this](float) { m_locked = false; }, m_lockTime, "unlock");
}

void MenuCreateTower::unlock()
{
    m_locked = false;
    unschedule("unlock");
}

void MenuCreateTower::hideConfirms()
{
    if (m_confirm)
        m_confirm->setVisible(false);
    if (m_confirmUn)
        m_confirmUn->setVisible(false);
}

// Prices can be paid from silver and gold together, so both counters are watched. Adding and
// removing use the same tag, which is how the observer is found again.
void MenuCreateTower::listenMoney(bool on)
{
    for (int id : kMoneyIds) {
        if (on)
            ScoreCounter::shared().observer(id).add(observerTag(this), [this](int) { onChangeMoney(); });
        else
            ScoreCounter::shared().observer(id).remove(observerTag(this));
    }
}

void MenuCreateTower::appearance()
{
    if (m_locked || !m_hidden)
        return;
    lock();
    m_hidden = false;
    setVisible(true);
    hideConfirms();
    if (m_selectedItem)
        m_selectedItem->setVisible(true);
    m_selectedItem = nullptr;
    m_selectedName.clear();
    if (m_desc)
        m_desc->setVisible(false);
    runEvent("appearance");
    listenMoney(true);
    // Prices and availability are brought up to date here, as money may have changed while the
    // menu was hidden and not listening.
    changeCost();
    onChangeMoney();
    // Places the menu at once, so it isn't drawn for a frame where it last stood.
    update(0);
    scheduleUpdate();
}

void MenuCreateTower::disappearance()
{
    if (m_locked || m_hidden)
        return;
    lock();
    m_hidden = true;
    hideConfirms();
    // When the menu file has a closing event, hiding is left to it; otherwise the menu is hidden
    // directly.
    if (!runEvent("disappearance"))
        setVisible(false);
    m_layer->hideRadius();
    listenMoney(false);
    unscheduleUpdate();
}

void MenuCreateTower::changeCost()
{
    for (const auto& [name, item] : m_items) {
        const int cost = GameBoard::towerCost(name, 1);
        setCostLabel(item, cost);
        setCostLabel(getUnavailableItem(name), cost);
    }
}

void MenuCreateTower::onChangeMoney()
{
    // With 50 silver and 30 gold, a tower costing 70 is available, since the sum is 80. A negative
    // cost makes a tower unavailable whatever the money.
    const int money =
        ScoreCounter::shared().getMoney(kScoreSilver) + ScoreCounter::shared().getMoney(kScoreGold);
    for (const auto& [name, item] : m_items) {
        const int cost = GameBoard::towerCost(name, 1);
        const bool available = cost >= 0 && cost <= money && !isExcluded(name);
        kxMenuItem* unavailable = getUnavailableItem(name);
        // An item without a twin stays visible even when it can't be bought, so the tower doesn't
        // vanish from the menu.
        item->setVisible(available || !unavailable);
        if (unavailable)
            unavailable->setVisible(!available);
        // Money arrived while the player was looking at a tower they couldn't afford: the working
        // confirm item takes the place of the other one, and the selection moves to the normal
        // twin so that confirming builds it.
        if (available && m_confirmUn && m_confirmUn->isVisible() && m_selectedName == name + "_un" && m_confirm) {
            m_confirmUn->setVisible(false);
            m_confirm->setPosition(m_confirmUn->getPosition());
            m_confirm->setVisible(true);
            m_selectedName = name;
            m_selectedItem = item;
        }
    }
}

void MenuCreateTower::onActivate(kxMenuItem* item, bool available)
{
    if (m_hidden || !item)
        return;
    hideConfirms();
    m_selectedItem = item;
    m_selectedName = item->getName();
    const std::string tower = towerOf(m_selectedName);
    if (m_confirm) {
        kxMenuItem* confirm = available ? m_confirm : m_confirmUn;
        if (confirm) {
            confirm->setPosition(item->getPosition());
            confirm->setVisible(true);
        }
    }
    runEvent("onclick");
    runEvent("onclickby_" + item->getName());
    // The description is filled before fitting, because its texts can change the size of the box
    // to be placed.
    buildDescription(tower);
    fitOnScreen();
    IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(tower);
    // The circle shows the first level's radius; a tower with no data or no levels gets none.
    if (data && !data->levels.empty())
        m_layer->showRadius(m_clickPoint, data->get_radius(ModelStorage::shared(), 1));
    // A menu file without a confirm item builds on the first tap.
    if (!m_confirm)
        confirmSelect(item, available);
}

void MenuCreateTower::buildDescription(const std::string& tower)
{
    if (!m_desc)
        return;
    m_desc->setVisible(true);
    // Without data for the tower, its name and the name with "_desc" serve as the text keys.
    IntrusivePtr<tz::DataUnit> data = DataStorage::shared().findUnit(tower);
    const tz::Model& model = ModelStorage::shared();
    auto set = [this](const char* label, const std::string& text) {
        if (engine::Label* l = m_descLabels[label])
            l->setString(text);
    };
    set("name", Language::shared().string(data ? data->visual->name : tower));
    set("text", Language::shared().string(data ? data->visual->description : tower + "_desc"));
    if (data && !data->levels.empty()) {
        set("dmg", figure(data->get_damage(model, 1)));
        set("rng", figure(data->get_radius(model, 1)));
        // A tower that doesn't shoot gets an empty rate instead of 0.
        const float shots = data->get_shotsPerMinute(model, 1);
        set("spd", shots > 0 ? figure(shots) : "");
    }
}

void MenuCreateTower::confirmSelect(kxMenuItem* item, bool confirmed)
{
    if (m_hidden)
        return;
    // Confirming an unaffordable tower builds nothing. It is offered to the tutorials, and the
    // menu closes if one of them takes it.
    if (!confirmed) {
        if (Tutorials::get().dispatch("level_haventgear_build"))
            disappearance();
        return;
    }
    // The tapped item may be the confirm item, so the tower's name comes from the selection.
    const std::string tower = towerOf(m_selectedItem ? m_selectedItem->getName() : m_selectedName);
    hideConfirms();
    runEvent("onconfirm");
    m_layer->getGameBoard().createTower(tower, m_place);
    // Built or not, the menu closes: it must open again on a fresh tap.
    unlock();
    disappearance();
}

void MenuCreateTower::onBlocked(kxMenuItem* item)
{
    if (m_hidden || !item)
        return;
    // Its figures, and where it is learned instead of a price.
    hideConfirms();
    // The selection is cleared so that no earlier tower stays chosen behind this description.
    m_selectedItem = nullptr;
    m_selectedName.clear();
    buildDescription(item->getName());
    // This must follow buildDescription, which writes the tower's ordinary text into the same
    // label.
    if (engine::Label* text = m_descLabels["text"])
        text->setString(Language::shared().string("tower_locked_hint"));
    fitOnScreen();
}

// The items change at the next onChangeMoney, on a money change or when the menu opens. A name is
// kept once, however often it is added.
void MenuCreateTower::addExludedTower(const std::string& name)
{
    if (!isExcluded(name))
        m_excluded.push_back(name);
}

void MenuCreateTower::removeExludedTower(const std::string& name) { std::erase(m_excluded, name); }

bool MenuCreateTower::isExcluded(const std::string& name) const
{
    return std::find(m_excluded.begin(), m_excluded.end(), name) != m_excluded.end();
}

void MenuCreateTower::update(float)
{
    if (!getParent())
        return;
    // The place is fixed on the map while the map scrolls and zooms beneath the menu, so its point
    // is converted each frame from map to layer, to world, to the parent's space.
    const engine::Vec2 screen = m_layer->mapToScreen(m_clickPoint);
    setPosition(getParent()->convertToNodeSpace(m_layer->convertToWorldSpace(screen)));
    fitOnScreen();
}

// Keeps the buttons and the description inside the free area, turning the arc downwards when there
// is too little room above. The menu must have a parent, which converts its position to world
// coordinates.
void MenuCreateTower::fitOnScreen()
{
    if (!m_menu || !m_content)
        return;
    constexpr float kPlaceRadius = 52;
    const engine::Rect area = m_layer->getFreeArea();
    const engine::Vec2 origin = getParent()->convertToWorldSpace(getPosition());
    // The arc at rest, in this menu's units (its own scale, which its
    // appearance animates, left out): unshifted and turned up.
    engine::Rect arc = screenfit::shownBox(m_menu, this, true);
    // The previous shift and turn are taken out of the measured box before deciding. Otherwise
    // each result would feed the next one and the menu could jump back and forth between frames.
    arc.origin = arc.origin - m_content->getPosition();
    if (m_flipped)
        arc.origin.y = -arc.getMaxY();
    const float room = area.getMaxY() - origin.y;
    // The arc turns down when it would cross the top edge and there is more room below. In an area
    // from 0 to 600 with the menu at 500, an arc from -20 to 150 would reach 650; the room above
    // is 100 against 500 below, so it turns and spans -150 to 20.
    const bool flip = origin.y + arc.getMaxY() > area.getMaxY() && room < origin.y - area.getMinY();
    // The children are mirrored just when the direction changes, since mirroring them again would
    // undo it. Confirm items are among them and stay on their towers.
    if (flip != m_flipped) {
        m_flipped = flip;
        for (const auto& child : m_menu->getChildren())
            child->setPosition({child->getPosition().x, -child->getPosition().y});
    }
    if (m_flipped)
        arc.origin.y = -arc.getMaxY();
    const engine::Vec2 shift =
        screenfit::inward(engine::Rect(origin.x + arc.origin.x, origin.y + arc.origin.y, arc.size.width,
                                       arc.size.height),
                          area);
    // The shift moves the content, not the menu, whose own position stays on the tower place.
    m_content->setPosition(shift);
    if (!m_desc || !m_desc->isVisible())
        return;
    const engine::Rect desc = screenfit::shownBox(m_desc, this);
    if (desc.size.width <= 0)
        return;
    using screenfit::Side;
    const engine::Rect buttons(arc.origin + shift, arc.size);
    // The first side tried is the one away from the arc: above for an arc turned down, below for
    // one turned up.
    const engine::Vec2 at = m_flipped ? screenfit::besideButtons(buttons, desc.size, origin, area, kPlaceRadius,
                                                                 {Side::above, Side::below, Side::right, Side::left})
                                      : screenfit::besideButtons(buttons, desc.size, origin, area, kPlaceRadius,
                                                                 {Side::below, Side::above, Side::right, Side::left});
    // The target is a corner of the visible box, not the node's position, so the node moves by the
    // difference: a corner at 40 that belongs at 70 moves it by 30.
    m_desc->setPosition(m_desc->getPosition() + (at - desc.origin));
}
