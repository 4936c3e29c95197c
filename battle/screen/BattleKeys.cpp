/*
 * Turns released keys, right clicks and pointer moves into the calls that taps and buttons of the
 * battle make. attach() registers the listeners on the scene, onKey() picks the action, and the
 * actions that change the battle first ask playable() for the game layer and do nothing when it
 * returns null. Closing menus and resuming from pause look at the scene directly, because they
 * must work where playable() refuses. The one state kept here is the tower place currently lifted
 * under the pointer.
 */
#include "battle/screen/BattleKeys.h"

#include "battle/screen/GameLayer.h"
#include "battle/screen/GamePauseLayer.h"
#include "battle/screen/GameScene.h"
#include "battle/screen/MenuCreateTower.h"
#include "battle/screen/MenuTower.h"
#include "battle/screen/TowerPlace.h"
#include "battle/screen/WaveIcons.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/MenuItem.h"
#include "engine/scene/Director.h"
#include "framework/kxMenuItem.h"

#include <algorithm>
#include <vector>

using engine::KeyCode;

namespace {
// The engine numbers the mouse buttons 0 left, 1 right, 2 middle.
constexpr int kRightButton = 1;
} // namespace

BattleKeys::BattleKeys(GameScene& scene) : m_scene(scene) {}

BattleKeys::~BattleKeys() = default;

void BattleKeys::attach()
{
    // The callbacks hold a bare this while the scene owns the listeners, so this object must live
    // as long as the scene can deliver events.
    auto keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](KeyCode key, engine::Event*) { onKey(key); };
    auto mouse = engine::EventListenerMouse::create();
    mouse->onMouseDown = [this](engine::EventMouse* event) {
        if (event->getMouseButton() == kRightButton && playable())
            closeMenus();
    };
    mouse->onMouseMove = [this](engine::EventMouse* event) { hover(event->getLocation()); };
    auto& dispatcher = engine::Director::shared().getEventDispatcher();
    dispatcher.addEventListenerWithSceneGraphPriority(keys.get(), &m_scene);
    dispatcher.addEventListenerWithSceneGraphPriority(mouse.get(), &m_scene);
}

GameLayer* BattleKeys::playable() const
{
    // A second group means a window lies over the battle. A scheduled finish also refuses, since
    // the layer stays on screen for a second before the statistics open.
    GameLayer* layer = m_scene.getGameLayer();
    if (!layer || m_scene.getGroups().size() > 1 || layer->isFinishScheduled())
        return nullptr;
    // The layer creates this menu disabled, enables it when the camera flight begins and disables
    // it again at the finish, so its flag tells whether input is welcome.
    engine::Menu* menu = layer->getInterfaceMenu();
    return menu && menu->isEnabled() ? layer : nullptr;
}

bool BattleKeys::onKey(KeyCode key)
{
    switch (key) {
    case KeyCode::Space:
    case KeyCode::P: return pauseOrResume();
    case KeyCode::F: return toggleFastMode();
    case KeyCode::N:
    case KeyCode::Enter: return callNextWave();
    case KeyCode::Num1:
    case KeyCode::Num2:
    case KeyCode::Num3:
    case KeyCode::Num4:
    // Relies on the digit codes being consecutive: Num1 gives slot 0 and Num4 gives slot 3.
    case KeyCode::Num5: return buildSlot(static_cast<int>(key) - static_cast<int>(KeyCode::Num1));
    case KeyCode::Back:
        // A window over the battle takes Back itself.
        if (m_scene.getGroups().size() > 1)
            return false;
        if (closeMenus())
            return true;
        m_scene.showPauseLayer();
        return true;
    default: return false;
    }
}

bool BattleKeys::pauseOrResume()
{
    const auto& groups = m_scene.getGroups();
    if (groups.size() > 1) {
        // Only the pause window resumes on these keys; other windows keep theirs.
        const auto& top = groups.back().layers;
        // The topmost layer of the last group decides; any other type of window leaves the key
        // unused and the result false.
        auto* pause = top.empty() ? nullptr : dynamic_cast<GamePauseLayer*>(top.back().get());
        if (!pause)
            return false;
        engine::logDebug("battle keys: resume");
        pause->disappearance(false);
        return true;
    }
    if (!playable())
        return false;
    engine::logDebug("battle keys: pause");
    m_scene.showPauseLayer();
    return true;
}

bool BattleKeys::toggleFastMode()
{
    GameLayer* layer = playable();
    if (!layer)
        return false;
    // At the normal rate of 1 the comparison is true and fast mode goes on; at kFastRate it is
    // false and goes off.
    layer->menuFastModeEnabled(layer->getGameTimeRate() < GameLayer::kFastRate);
    return true;
}

bool BattleKeys::callNextWave()
{
    GameLayer* layer = playable();
    if (!layer || layer->getWaveIcons().empty())
        return false;
    // Index 0 is the first waiting icon; the empty check above keeps it in range.
    layer->getWaveIcons().startWave(0);
    return true;
}

bool BattleKeys::buildSlot(int slot)
{
    GameLayer* layer = playable();
    MenuCreateTower* menu = layer ? layer->getMenuCreateTower() : nullptr;
    if (!menu || menu->isHidden())
        return false;
    // The slots run along the menu's arc, left to right.
    std::vector<kxMenuItem*> items;
    // A tower can have two buttons. When the ordinary one is hidden, the unavailable one takes its
    // slot, so the numbers of the towers beside it don't shift.
    for (const std::string& name : menu->getTowerNames()) {
        kxMenuItem* item = menu->getTowerItem(name);
        kxMenuItem* unavailable = menu->getUnavailableItem(name);
        if (item && !item->isVisible() && unavailable)
            item = unavailable;
        if (item)
            items.push_back(item);
    }
    // The names need not come in screen order, so the buttons are sorted by x before the slot is
    // used as an index. With four towers, key 5 gives slot 4 and is refused.
    std::sort(items.begin(), items.end(),
              [](kxMenuItem* a, kxMenuItem* b) { return a->getPosition().x < b->getPosition().x; });
    if (slot < 0 || static_cast<size_t>(slot) >= items.size())
        return false;
    kxMenuItem* item = items[static_cast<size_t>(slot)];
    // The second press of a key is the tap on the confirm button over its tower.
    if (menu->getSelectedTower() == item->getName())
        for (kxMenuItem* confirm : {menu->getConfirm(), menu->getConfirmUn()})
            if (confirm && confirm->isVisible()) {
                confirm->activate();
                return true;
            }
    item->activate();
    return true;
}

void BattleKeys::hover(const engine::Vec2& screenPoint)
{
    // Without a playable layer the place is null, so the next pointer move under a window also
    // lowers the lifted place.
    GameLayer* layer = playable();
    TowerPlace* place = layer ? layer->getTowerPlaceInLocation(layer->screenToMap(screenPoint)) : nullptr;
    hoverPlace(place && place->getActive() ? place : nullptr);
}

void BattleKeys::hoverPlace(TowerPlace* place)
{
    if (place == m_hovered.get())
        return;
    // Lifting multiplies the scale and lowering divides by the same factor, so a place returns to
    // its own scale whatever it was. The held reference keeps a place erased meanwhile valid for
    // the division.
    constexpr float kLift = engine::MenuItem::kHoverScale;
    if (m_hovered)
        m_hovered->setScale(m_hovered->getScaleX() / kLift);
    m_hovered = place;
    if (place)
        place->setScale(place->getScaleX() * kLift);
}

bool BattleKeys::closeMenus()
{
    GameLayer* layer = m_scene.getGameLayer();
    if (!layer)
        return false;
    bool closed = false;
    if (MenuCreateTower* build = layer->getMenuCreateTower(); build && !build->isHidden()) {
        build->disappearance();
        // Without this the layer would take the next tap on the same place for a second tap and
        // close the menu instead of opening it.
        layer->resetSelectedPlace();
        layer->hideRadius();
        closed = true;
    }
    // The layer can drop its selected unit while the menu is still open, as after a scroll that
    // ends on empty ground; the menu is then closed directly.
    if (MenuTower* tower = layer->getMenuTower(); tower && !tower->isHidden()) {
        // Picking the selected tower again closes its menu as a tap does.
        if (layer->getSelectedUnit())
            layer->onClickByObject(layer->getSelectedUnit());
        else
            tower->disappearance();
        closed = true;
    }
    return closed;
}
