/*
 * Runs the bonus-item panel as a small state machine driven by push(), with hooks on leaving and
 * entering a state that play events and notify the tutorials. Buttons and item names from the XML
 * become callbacks that push events or call choose(). A touch outside the buttons passes the
 * chosen item to the listener, and the stock is spent later, when itemWasCreated() reports that
 * the map took it. Buttons stay disabled until activate(), and m_chosen holds a name while the
 * panel waits for a place.
 */
#include "battle/screen/BoxMenu.h"

#include "battle/screen/UnitInfo.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "framework/Language.h"
#include "framework/MenuItemCooldown.h"
#include "framework/Text.h"
#include "framework/base/ValueFormats.h"
#include "progress/store/UserData.h"
#include "services/Tutorials.h"

#include <algorithm>
#include <cmath>

engine::IntrusivePtr<BoxMenu> BoxMenu::create(std::string_view path)
{
    auto panel = engine::make_intrusive<BoxMenu>();
    if (!panel->init(path))
        return nullptr;
    return panel;
}

BoxMenu::~BoxMenu()
{
    // The listener's callback captures this, so it must leave the dispatcher before the panel is
    // gone.
    if (m_touchListener)
        engine::Director::shared().getEventDispatcher().removeEventListener(m_touchListener.get());
}

bool BoxMenu::init(std::string_view path)
{
    if (!MenuExt::init())
        return false;
    setPosition({0, 0});
    load(path);
    // Read after load(), which fills m_params from the file.
    m_autoClose = strToBool(m_params.get("autoclose"));
    // Items start disabled and wait for activate(). One without a matching button stays in the
    // list but is merely logged here.
    for (const Item& item : m_items) {
        if (MenuItemCooldown* node = itemNode(item.name))
            node->setEnabled(false);
        else
            engine::log("BoxMenu: [%.*s]: item [%s] has no cooldown button of its name; it cannot be chosen",
                        static_cast<int>(path.size()), path.data(), item.name.c_str());
    }
    // No start check is installed yet, so this call writes the stock labels and enables nothing.
    displayCountItems();
    m_touchListener = engine::EventListenerTouchOneByOne::create();
    m_touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) { return onTouchBegan(touch); };
    engine::Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_touchListener.get(), this);
    // Called directly because m_state is already close and push() would see no change; it plays
    // the closed look and starts the half-second lock.
    onEnterState(close);
    return true;
}

bool BoxMenu::loadXmlEntity(std::string_view tag, const pugi::xml_node& element)
{
    if (tag != "boxitems")
        return MenuExt::loadXmlEntity(tag, element);
    for (pugi::xml_node child : element.children()) {
        Item item;
        item.name = child.attribute("name").as_string();
        item.consumable = child.attribute("consumable").as_bool(false);
        // An entry without a name is dropped, since buttons are found by name.
        if (!item.name.empty())
            m_items.push_back(item);
    }
    return true;
}

kxCallback BoxMenu::get_callback_by_description(std::string_view description)
{
    if (description == "close")
        return [this](engine::Ref*) { closePanel(); };
    if (description == "open")
        return [this](engine::Ref*) { openPanel(); };
    if (description == "itemshop")
        return [](engine::Ref*) { UnitInfo::showPage("ini/layers/itemshop.xml"); };
    // An item's name is recognised once m_items holds it; any other description goes on to
    // MenuExt. The callback keeps its own copy of the name.
    const std::string name(description);
    if (find(name))
        return [this, name](engine::Ref*) { choose(name); };
    return MenuExt::get_callback_by_description(description);
}

const BoxMenu::Item* BoxMenu::find(const std::string& name) const
{
    for (const Item& item : m_items)
        if (item.name == name)
            return &item;
    return nullptr;
}

MenuItemCooldown* BoxMenu::itemNode(const std::string& name) const
{
    return dynamic_cast<MenuItemCooldown*>(getChildByName(name));
}

void BoxMenu::push(Event event)
{
    // Events that don't fit the current state are ignored. For example, event_wait moves open to
    // wait, but in close or in wait it leaves the state alone and no hook runs.
    State next = m_state;
    switch (m_state) {
    case close:
        if (event == event_open)
            next = open;
        break;
    case open:
        if (event == event_close)
            next = close;
        else if (event == event_wait)
            next = wait;
        break;
    case wait:
        if (event == event_close)
            next = close;
        else if (event == event_back)
            next = open;
        break;
    }
    if (next == m_state)
        return;
    // The leave hook runs before m_state changes and the enter hook after, so getState() agrees
    // with the hook being run.
    onLeaveState(m_state);
    m_state = next;
    onEnterState(next);
}

void BoxMenu::onLeaveState(State state)
{
    if (state != close)
        return;
    runEvent("open");
    Tutorials::get().dispatch("boxmenu_did_open");
}

void BoxMenu::onEnterState(State state)
{
    if (state == close) {
        // The button is looked up by m_chosen, so it must be unselected before the name is
        // cleared.
        if (MenuItemCooldown* node = itemNode(m_chosen))
            node->unselect();
        m_chosen.clear();
        runEvent("close");
        Tutorials::get().dispatch("boxmenu_did_close");
        // A tap that closed the panel must not open it again at once.
        setEnabled(false);
        runAction(engine::Sequence::create(
            {engine::DelayTime::create(0.5f), engine::CallFunc::create([this] { setEnabled(true); })}));
    } else if (state == open) {
        runEvent("open2");
        m_chosen.clear();
    }
}

void BoxMenu::choose(const std::string& name)
{
    if (MenuItemCooldown* previous = itemNode(m_chosen))
        previous->unselect();
    // Choosing the same item twice cancels it: the panel goes from wait back to open. Choosing B
    // while A waits moves the selection to B and the state stays wait.
    if (name == m_chosen) {
        push(event_back);
        m_chosen.clear();
        return;
    }
    if (MenuItemCooldown* node = itemNode(name))
        node->select();
    m_chosen = name;
    push(event_wait);
    Tutorials::get().dispatch("boxmenu_item_did_selected");
}

bool BoxMenu::isAvailable(const Item& item) const
{
    return !item.consumable || UserData::shared().bonusitem_count(item.name) > 0;
}

void BoxMenu::displayCountItems()
{
    for (const Item& item : m_items) {
        if (!item.consumable)
            continue;
        if (auto* label = dynamic_cast<engine::Label*>(getChildByPath(item.name + "/count")))
            label->setString(std::to_string(UserData::shared().bonusitem_count(item.name)));
        // Covers stock bought during the battle: an item disabled at 0 that now has some is
        // enabled and begins its cooldown. Before the start it is left for activate().
        MenuItemCooldown* node = itemNode(item.name);
        if (node && !node->isEnabled() && isAvailable(item) && m_started && m_started()) {
            node->setEnabled(true);
            node->run();
        }
    }
}

void BoxMenu::activate()
{
    for (const Item& item : m_items) {
        MenuItemCooldown* node = itemNode(item.name);
        // A consumable with no stock stays disabled until displayCountItems() finds some.
        if (!node || !isAvailable(item))
            continue;
        node->setEnabled(true);
        node->run();
    }
}

void BoxMenu::deactivate()
{
    for (const Item& item : m_items)
        if (MenuItemCooldown* node = itemNode(item.name))
            node->setEnabled(false);
}

void BoxMenu::itemWasCreated(const std::string& name)
{
    const Item* item = find(name);
    if (!item)
        return;
    // The stock is spent before the label and button are refreshed. With 1 left the count becomes
    // 0 and the button is disabled; with 3 left it becomes 2 and the cooldown runs again. Items
    // that aren't consumable just run the cooldown.
    if (item->consumable) {
        UserData::shared().bonusitem_sub(name, 1);
        UserData::shared().saveLater();
    }
    displayCountItems();
    if (MenuItemCooldown* node = itemNode(name)) {
        if (isAvailable(*item))
            node->run();
        else
            node->setEnabled(false);
    }
}

bool BoxMenu::isOnAnItem(const engine::Vec2& world) const
{
    // Off or not, a button of the panel is no place on the map.
    for (const auto& child : getChildren()) {
        // Tests menu items of any kind, so the panel's open and close buttons count as well as the
        // items.
        const auto* item = dynamic_cast<const engine::MenuItem*>(child.get());
        if (item && item->isVisible() && item->containsWorldPoint(world))
            return true;
    }
    return false;
}

void BoxMenu::explainIfOff(const engine::Vec2& world)
{
    auto* hint = dynamic_cast<engine::Label*>(getChildByName("hint"));
    if (!hint)
        return;
    for (const Item& item : m_items) {
        MenuItemCooldown* node = itemNode(item.name);
        if (!node || !node->isVisible() || !node->containsWorldPoint(world))
            continue;
        if (node->isEnabled() && node->getStateId() != MenuItemCooldown::state_filling)
            return; // ready: its own tap chooses it
        // An empty item says where more come from; a refilling one when it is ready.
        std::string text;
        if (!isAvailable(item))
            text = Language::shared().string("item_empty_hint");
        else if (node->getStateId() == MenuItemCooldown::state_filling)
            text = Language::shared().string("item_ready_in") + " " +
                   std::to_string(static_cast<int>(std::ceil(node->getRemaining()))) + " " +
                   Language::shared().string("seconds_short");
        else
            text = Language::shared().string("item_after_start");
        // The text is already looked up in the language table, so the label must show it as it is.
        if (auto* asText = dynamic_cast<Text*>(hint))
            asText->useLocation(false);
        hint->setString(text);
        // Centres the hint above the button, after setString() because its width depends on the
        // text. The x is held at half the width plus 8: a 200-wide hint over a button at x 40 goes
        // to 108.
        const engine::Size size = node->getContentSize();
        const engine::Vec2 above = convertToNodeSpace(node->convertToWorldSpace({size.width / 2, size.height}));
        hint->setPosition({std::max(above.x, hint->getContentSize().width / 2 + 8), above.y + 24});
        // An earlier hint may still be fading; its remaining steps would hide the new text too
        // soon, and its fade has lowered the opacity.
        hint->stopAllActions();
        hint->setOpacity(255);
        hint->setVisible(true);
        hint->runAction(engine::Sequence::create(
            {engine::DelayTime::create(2.f), engine::FadeOut::create(0.5f), engine::Hide::create()}));
        return;
    }
}

// Returns false on each path, so the touch is never claimed and the map below receives it as well.
bool BoxMenu::onTouchBegan(engine::Touch* touch)
{
    if (!isEnabled() || !isVisible() || m_state == close)
        return false;
    if (isOnAnItem(touch->getLocation())) {
        explainIfOff(touch->getLocation());
        return false;
    }
    if (m_state == open) {
        if (m_autoClose)
            closePanel();
        return false;
    }
    if (!m_started || !m_started() || !find(m_chosen))
        return false;
    // Copied because leaving the wait state clears m_chosen, while the name is still needed after
    // the listener has been called.
    const std::string name = m_chosen;
    // Without a converter the listener gets the touch location unchanged.
    const engine::Vec2 point = m_toMap ? m_toMap(touch->getLocation()) : touch->getLocation();
    if (m_listener)
        m_listener(this, name, point);
    if (MenuItemCooldown* node = itemNode(name))
        node->unselect();
    // Either event ends the waiting and clears the chosen name, so a further drop needs a new
    // choice.
    push(m_autoClose ? event_close : event_back);
    Tutorials::get().dispatch("boxmenu_item_did_created");
    return false;
}
