/*
 * A menu item that must refill for a set time before it can be used again, driven by a state
 * machine with the states disabled, filling, idle and selected. Calls such as setEnabled(), run()
 * and select() only push events; the callbacks set up in initFSM() change the pictures, the
 * indicator and the base item's enabled flag. update() lets the machine process events and then
 * updates the current state, which during filling counts down the time and moves the bar until it
 * pushes event_filled.
 */
#include "framework/MenuItemCooldown.h"

#include "framework/ImageManager.h"
#include "framework/base/ValueFormats.h"
#include "framework/xmlLoader.h"

#include <algorithm>
#include <cmath>

using engine::IntrusivePtr;

namespace {

// Above the pictures, so the fill shows over them.
constexpr int kIndicatorZ = 1;
constexpr uint8_t kIndicatorOpacity = 100;

} // namespace

IntrusivePtr<MenuItemCooldown> MenuItemCooldown::create(std::string_view fill, std::string_view filled,
                                                        std::string_view normal, std::string_view selected,
                                                        std::string_view disabled, float duration,
                                                        const kxCallback& callback)
{
    auto item = engine::make_intrusive<MenuItemCooldown>();
    if (!item->init(fill, filled, normal, selected, disabled, duration, callback))
        return nullptr;
    return item;
}

bool MenuItemCooldown::init()
{
    return init({}, {}, {}, {}, {}, 0, {});
}

bool MenuItemCooldown::init(std::string_view fill, std::string_view filled, std::string_view normal,
                            std::string_view selected, std::string_view disabled, float duration,
                            const kxCallback& callback)
{
    // The machine comes first, because picture setters below ask for its state.
    initFSM();
    // The selected picture is not given to the base here; the selected state shows it through the
    // normal image.
    kxMenuItem::initWithNormalImage(normal, {}, disabled, {}, {}, callback);
    setImageNormalOnFill(fill);
    setImageNormalFilled(filled);
    setImageNormal(normal);
    setImageSelected(selected);
    setImageDisabled(disabled);
    setDuration(duration);
    // Filling starts last, as its activation callback reads the duration and the picture name set
    // above.
    m_machine.start(state_filling);
    scheduleUpdate();
    return true;
}

void MenuItemCooldown::initFSM()
{
    // A second init() keeps the states and callbacks already added.
    if (m_machine.find_state(state_disabled))
        return;
    auto& disabled = m_machine.add_state(state_disabled);
    auto& filling = m_machine.add_state(state_filling);
    auto& idle = m_machine.add_state(state_idle);
    auto& selected = m_machine.add_state(state_selected);
    for (int id : {event_disable, event_enable, event_restart, event_filled, event_select, event_unselect})
        m_machine.add_event(id);

    // The only way out of disabled leads into filling, so enabling a disabled item costs a full
    // refill. Filling has no transition for select or restart, so neither cuts a refill short.
    disabled.add_transition(event_enable, state_filling);
    filling.add_transition(event_filled, state_idle);
    filling.add_transition(event_disable, state_disabled);
    idle.add_transition(event_select, state_selected);
    idle.add_transition(event_disable, state_disabled);
    idle.add_transition(event_restart, state_filling);
    selected.add_transition(event_unselect, state_idle);
    selected.add_transition(event_restart, state_filling);
    selected.add_transition(event_disable, state_disabled);

    // Leaving "disabled" keeps the item disabled; only a full refill enables it.
    disabled.add_onActivateCallBack([this] { kxMenuItem::setEnabled(false); });
    disabled.add_onDeactivateCallBack([this] { kxMenuItem::setEnabled(false); });
    filling.add_onActivateCallBack([this] {
        m_remaining = m_duration;
        if (m_indicator)
            m_indicator->setVisible(true);
        showNormal(m_normalName);
    });
    // The data is the address of the float that update() passes; both ends must agree on the type.
    filling.set_updateCallback([this](void* data) { fsm_update_filling(*static_cast<float*>(data)); });
    idle.add_onActivateCallBack([this] {
        if (m_indicator)
            m_indicator->setVisible(false);
        kxMenuItem::setEnabled(true);
        showNormal(m_filledName);
    });
    selected.add_onActivateCallBack([this] { showNormal(m_selectedName); });
    selected.add_onDeactivateCallBack([this] { showNormal(m_filledName); });

    m_machine.start(state_disabled);
}

int MenuItemCooldown::getStateId() const
{
    FiniteState::State* state = m_machine.current_state();
    return state ? state->get_name() : -1;
}

void MenuItemCooldown::showNormal(const std::string& name)
{
    // A picture the file does not give leaves the one shown now.
    if (!name.empty())
        kxMenuItem::setImageNormal(name);
}

// --- pictures ---

void MenuItemCooldown::setImageNormalOnFill(std::string_view name)
{
    if (m_indicator) {
        m_indicator->removeFromParent();
        m_indicator = nullptr;
    }
    // The old indicator is gone by now, so an empty or missing picture leaves the item without a
    // bar; the methods that use m_indicator check it for null.
    m_fillName = name;
    if (m_fillName.empty())
        return;
    IntrusivePtr<engine::Sprite> sprite = ImageManager::shared().sprite(m_fillName);
    if (!sprite)
        return;
    sprite->setOpacity(kIndicatorOpacity);
    m_indicator = engine::ProgressTimer::create(sprite.get());
    m_indicator->setType(engine::ProgressTimer::Type::Bar);
    m_indicator->setBarChangeRate(engine::Vec2(0, 1));
    m_indicator->setMidpoint(engine::Vec2(0.5f, 0));
    m_indicator->setPercentage(0);
    // A refill in progress keeps showing.
    int state = getStateId();
    m_indicator->setVisible(state != state_idle && state != state_selected);
    addChild(m_indicator.get(), kIndicatorZ);
    locateImages();
}

void MenuItemCooldown::setImageNormalFilled(std::string_view name)
{
    // Only the name changes here; the picture appears when idle is next entered or selected is
    // left.
    m_filledName = name;
}

void MenuItemCooldown::setImageNormal(std::string_view name)
{
    m_normalName = name;
    kxMenuItem::setImageNormal(name);
}

void MenuItemCooldown::setImageSelected(std::string_view name)
{
    m_selectedName = name;
    if (getStateId() == state_selected)
        showNormal(m_selectedName);
}

void MenuItemCooldown::setImageDisabled(std::string_view name)
{
    m_disabledName = name;
    kxMenuItem::setImageDisabled(name);
}

void MenuItemCooldown::locateImages()
{
    // The base goes first, since the indicator takes its position from the normal picture.
    kxMenuItem::locateImages();
    engine::Node* normal = getNormalImage();
    if (!m_indicator || !normal)
        return;
    m_indicator->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    m_indicator->setPosition(normal->getPosition());
}

// --- filling ---

void MenuItemCooldown::setDuration(float seconds)
{
    // This also restarts a running countdown from the new value.
    m_duration = seconds;
    m_remaining = seconds;
}

void MenuItemCooldown::setProgressType(engine::ProgressTimer::Type type)
{
    if (m_indicator)
        m_indicator->setType(type);
}

void MenuItemCooldown::setPercentage(float percent)
{
    if (m_indicator)
        m_indicator->setPercentage(percent);
}

void MenuItemCooldown::update(float dt)
{
    m_machine.process();
    if (FiniteState::State* state = m_machine.current_state())
        state->update(&dt);
}

void MenuItemCooldown::fsm_update_filling(float dt)
{
    m_remaining -= dt;
    // Written so that a broken duration (not a number) ends the refill too.
    if (!(m_remaining > 0))
        m_machine.push_event(event_filled);
    // No duration (or a broken one) is an item that is full at once, not a
    // division by zero.
    float percent = 100;
    // With a duration of 4 and 3 seconds left this gives (1 - 3/4) * 100 = 25. A last step that
    // overshoots, say to -0.5, would give 112.5 and is clamped to 100.
    if (m_duration > 0 && std::isfinite(m_duration))
        percent = std::clamp((1 - m_remaining / m_duration) * 100, 0.f, 100.f);
    setPercentage(percent);
}

// --- use ---

void MenuItemCooldown::setEnabled(bool enabled)
{
    m_machine.push_event(enabled ? event_enable : event_disable);
}

void MenuItemCooldown::run()
{
    // Taken in this order, the events end in filling with the full time from any of the four
    // states: from idle, disable and enable pass through disabled into filling; from filling
    // itself the same pair starts the countdown over. The restart then has no transition in
    // filling.
    m_machine.push_event(event_disable);
    m_machine.push_event(event_enable);
    m_machine.push_event(event_restart);
}

void MenuItemCooldown::select() { m_machine.push_event(event_select); }
void MenuItemCooldown::unselect() { m_machine.push_event(event_unselect); }

void MenuItemCooldown::on_click(engine::Ref* sender)
{
    // Clicks count only once the refill is done; they switch between idle and selected, and both
    // kinds reach the base. While filling or disabled, a click is dropped before it gets there.
    int state = getStateId();
    if (state == state_idle)
        m_machine.push_event(event_select);
    else if (state == state_selected)
        m_machine.push_event(event_unselect);
    else
        return;
    kxMenuItem::on_click(sender);
}

// --- node files ---

bool MenuItemCooldown::setProperty(int id, std::string_view value)
{
    static const int imageN = xmlLoader::strToPropertyType("imageN");
    static const int imageS = xmlLoader::strToPropertyType("imageS");
    static const int imageD = xmlLoader::strToPropertyType("imageD");
    static const int duration = xmlLoader::strToPropertyType("duration");
    // Goes to the base before the comparisons, so a name above whose lookup gave 0 cannot match an
    // id of 0.
    if (id == 0)
        return kxMenuItem::setProperty(id, value);
    if (id == imageN)
        setImageNormal(value);
    else if (id == imageS)
        setImageSelected(value);
    else if (id == imageD)
        setImageDisabled(value);
    else if (id == duration)
        setDuration(strToFloat(value));
    else
        return kxMenuItem::setProperty(id, value);
    return true;
}

bool MenuItemCooldown::setProperty(std::string_view name, std::string_view value)
{
    // The two names are easy to swap: imageFill is the picture of a filled item, imageOnfill the
    // one of the moving bar.
    if (name == "imageFill") {
        setImageNormalFilled(xmlLoader::macros::parse(value));
        return true;
    }
    if (name == "imageOnfill") {
        setImageNormalOnFill(xmlLoader::macros::parse(value));
        return true;
    }
    return kxMenuItem::setProperty(name, value);
}
