/*
 * Lays menu items out on a grid and turns touches into presses or scrolling. align places items by
 * list index and measures the content, whose size fitPosition compares with the clipping rectangle
 * to limit the scroll offset. A touch runs through onTouchBegan, onTouchMoved and onTouchEnded or
 * onTouchCancelled, which share the pressed item, the touched item and the scrolling flag. Offset
 * and child positions have to change by the same delta, because align adds the offset to the grid
 * positions. Loader hooks and named properties let menus be built from layout files.
 */
#include "framework/ScrollMenu.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "framework/Panel.h"
#include "framework/ScrollMenuHooks.h"
#include "framework/base/ValueFormats.h"
#include "framework/kxObjectFactory.h"

#include <algorithm>
#include <cmath>

using engine::IntrusivePtr;
using engine::Node;
using engine::Size;
using engine::Touch;
using engine::Vec2;

namespace {

constexpr float kGlideDuration = 0.2f;

} // namespace

IntrusivePtr<ScrollMenu> ScrollMenu::create() { return engine::create<ScrollMenu>(); }

ScrollMenu::ScrollMenu() = default;

ScrollMenu::~ScrollMenu()
{
    // The listener's lambdas hold a bare this, so it has to leave the dispatcher before the menu
    // is gone.
    if (m_listener)
        engine::Director::shared().getEventDispatcher().removeEventListener(m_listener.get());
}

bool ScrollMenu::init()
{
    if (!Scissor<engine::Layer>::init())
        return false;
    installLoaderHooks();
    Size size = engine::Director::shared().getWinSize();
    setContentSize(size);
    m_container->setContentSize(size);
    m_scissorRect = engine::Rect(Vec2(), size);
    m_scissorEnabled = false;
    m_scrollEnabled = false;
    // A repeated init keeps the first listener, so touches are not handled twice.
    if (!m_listener) {
        m_listener = engine::EventListenerTouchOneByOne::create();
        m_listener->setSwallowTouches(true);
        m_listener->onTouchBegan = [this](Touch* t, engine::Event*) { return onTouchBegan(t); };
        m_listener->onTouchMoved = [this](Touch* t, engine::Event*) { onTouchMoved(t); };
        m_listener->onTouchEnded = [this](Touch* t, engine::Event*) { onTouchEnded(t); };
        m_listener->onTouchCancelled = [this](Touch* t, engine::Event*) { onTouchCancelled(t); };
        engine::Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    }
    setTouchEnabled(true);
    return true;
}

// ---------------------------------------------------------------------------
// Items

void ScrollMenu::addItem(Item* item)
{
    if (!item)
        return;
    // The child draws the item, while its place in m_items decides its grid cell and touch order.
    // Its position is left alone until align runs.
    addChild(item);
    m_items.emplace_back(item);
}

ScrollMenu::ItemPtr ScrollMenu::push(std::string_view normal, std::string_view selected, std::string_view disabled,
                                     std::string_view font, std::string_view text, Callback callback)
{
    ItemPtr item = kxMenuItem::create(normal, selected, disabled, font, text, callback);
    addItem(item.get());
    return item;
}

ScrollMenu::ItemPtr ScrollMenu::push(std::string_view normal, std::string_view selected, Callback callback)
{
    return push(normal, selected, {}, {}, {}, std::move(callback));
}

ScrollMenu::ItemPtr ScrollMenu::push(std::string_view normal, Callback callback)
{
    return push(normal, {}, {}, {}, {}, std::move(callback));
}

void ScrollMenu::removeAllItems()
{
    // A press in progress must not outlive its item's place in the menu.
    if (m_pressedItem)
        m_pressedItem->unselected();
    m_pressedItem = nullptr;
    m_touchedItem = nullptr;
    // Emptied before the nodes are detached, so code run by a removal finds no half-cleared list.
    // The local vector keeps the items alive through the loop.
    std::vector<ItemPtr> items = std::move(m_items);
    m_items.clear();
    for (const ItemPtr& item : items)
        item->removeFromParent();
    setContentSize(Size());
}

ScrollMenu::Item* ScrollMenu::getItem(size_t index) const
{
    return index < m_items.size() ? m_items[index].get() : nullptr;
}

ScrollMenu::Item* ScrollMenu::getItemByName(std::string_view name) const
{
    for (const ItemPtr& item : m_items)
        if (item->getName() == name)
            return item.get();
    return nullptr;
}

Node* ScrollMenu::getChildByName(std::string_view name) const
{
    if (Node* inner = m_container ? m_container->getChildByName(name) : nullptr)
        return inner;
    return Node::getChildByName(name);
}

// ---------------------------------------------------------------------------
// Layout

void ScrollMenu::align(int columns)
{
    // With no grid set, the items keep their own positions and the column count is not stored.
    if (m_gridSize.width == 0 && m_gridSize.height == 0)
        return;
    // Zero would divide by zero below, and a negative count would become a huge size_t.
    if (columns < 1) {
        engine::log("ScrollMenu [%s]: %d columns cannot be laid out; using one", getName().c_str(), columns);
        columns = 1;
    }
    m_alignedColumns = columns;
    float left = 0, right = 0, bottom = 0, top = 0;
    for (size_t i = 0; i < m_items.size(); ++i) {
        Item* item = m_items[i].get();
        // Item 4 in 3 columns is column 1, row 1; with cells of 100 by 80 that is (150, 120)
        // before the offsets. The default column count gives one row in practice, and a negative
        // cell height makes rows run downwards.
        const float column = static_cast<float>(i % static_cast<size_t>(columns));
        const float row = static_cast<float>(i / static_cast<size_t>(columns));
        Vec2 pos(m_gridSize.width * 0.5f + column * m_gridSize.width,
                 m_gridSize.height * 0.5f + row * m_gridSize.height);
        // Including the scroll offset keeps a scrolled menu in place when it is aligned again.
        pos = pos + m_scrollOffset + m_alignedStartPosition;
        item->setPosition(pos);
        const Size size = item->getContentSize();
        const Vec2 anchor = item->getAnchorPoint();
        right = std::max(right, pos.x + size.width * anchor.x);
        left = std::min(left, pos.x - size.width * anchor.x);
        top = std::max(top, pos.y + size.height * anchor.y);
        bottom = std::min(bottom, pos.y - size.height * anchor.y);
    }
    setContentSize(Size(std::fabs(left - right), std::fabs(bottom - top)));
}

// The sign of the cell size tells which way the content grows, and so which sign the vertical
// offset may take in fitPosition. The vertical axis decides when both are allowed.
bool ScrollMenu::positiveDirection() const
{
    if (m_allowScrollByY)
        return m_gridSize.height > 0;
    if (m_allowScrollByX)
        return m_gridSize.width > 0;
    return true;
}

Vec2 ScrollMenu::fitPosition(Vec2 offset) const
{
    const Size view = m_scissorRect.size;
    const Size content = getContentSize();
    // Content 500 wide in a view of 300 allows offsets from -200 to 0, so -250 becomes -200.
    // Content smaller than the view is held at 0.
    if (positiveDirection()) {
        offset.x = std::min(0.f, std::max(view.width - content.width, offset.x));
        offset.y = std::min(0.f, std::max(view.height - content.height, offset.y));
    } else {
        offset.x = std::max(0.f, std::min(offset.x, view.width - content.width));
        // Rows running downwards mirror the range: content 500 high in a view of 300 allows 0 to
        // 200.
        offset.y = std::max(0.f, std::min(offset.y, content.height - view.height));
    }
    return offset;
}

Vec2 ScrollMenu::fitPositionByGrid(Vec2 offset) const
{
    const Size view = m_scissorRect.size;
    const Size content = getContentSize();
    Vec2 result = offset;
    // Rounds to the nearest cell: with cells of 100, -130 becomes -100 and -170 becomes -200. The
    // far end is exempt: content of 420 in a view of 300 ends at -120, and rounding that to -100
    // would keep the last 20 out of reach.
    if (m_gridSize.width != 0 && m_allowScrollByX && offset.x != view.width - content.width)
        result.x = -std::trunc(-offset.x / m_gridSize.width + 0.5f) * m_gridSize.width;
    float limitY = view.height - content.height;
    if (m_gridSize.height < 0)
        limitY = -limitY;
    if (m_gridSize.height != 0 && m_allowScrollByY && offset.y != limitY)
        result.y = -std::trunc(-offset.y / m_gridSize.height + 0.5f) * m_gridSize.height;
    // Rounding can overshoot: with the end at -190, -180 rounds to -200 and is clamped back to
    // -190.
    return fitPosition(result);
}

void ScrollMenu::scroll(float dx, float dy)
{
    Vec2 target = m_scrollOffset;
    if (m_allowScrollByX)
        target.x += dx * m_gridSize.width;
    if (m_allowScrollByY)
        target.y += dy * m_gridSize.height;
    target = fitPositionByGrid(target);
    Vec2 delta = target - m_scrollOffset;
    // The offset takes its final value at once while the items still glide, so a second call
    // meanwhile starts from the destination.
    m_scrollOffset = target;
    moveChildren(delta, true);
}

void ScrollMenu::moveChildren(const Vec2& delta, bool glide)
{
    if (delta.x == 0 && delta.y == 0)
        return;
    // Copied: an item's code may change the list while it moves.
    std::vector<IntrusivePtr<Node>> children = getChildren();
    for (const IntrusivePtr<Node>& child : children) {
        // The ease overshoots slightly before settling. A child that is not running gets its final
        // position directly.
        if (glide && child->isRunning())
            child->runAction(engine::EaseBackOut::create(engine::MoveBy::create(kGlideDuration, delta)));
        else
            child->setPosition(child->getPosition() + delta);
    }
}

// ---------------------------------------------------------------------------
// Touches

void ScrollMenu::setTouchEnabled(bool enabled)
{
    m_touchEnabled = enabled;
    if (m_listener)
        m_listener->setEnabled(enabled);
}

Vec2 ScrollMenu::touchInMenu(const Vec2& world) const { return convertToNodeSpace(world); }

ScrollMenu::Item* ScrollMenu::getItemForTouch(Touch* touch) const
{
    if (!touch)
        return nullptr;
    const Vec2 world = touch->getLocation();
    // Items clipped away are as good as invisible.
    if ((m_scrollEnabled || m_scissorEnabled) && !checkTouchInScissorArea(touchInMenu(world)))
        return nullptr;
    // Searched from the last added, so that item wins where two overlap. Disabled items are passed
    // over, which lets the touch reach an enabled one beneath.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        Item* item = it->get();
        const Node* parent = item->getParent();
        if (!parent || !item->isEnabled())
            continue;
        if (checkPointInNode(item, parent->convertToNodeSpace(world)))
            return item;
    }
    return nullptr;
}

void ScrollMenu::select(Item* item)
{
    // unselect clears m_pressedItem, which may be this same item, so a reference is held through
    // the switch. Null just releases the current press.
    IntrusivePtr<Item> keep(item);
    if (m_pressedItem)
        unselect(m_pressedItem.get());
    m_pressedItem = keep;
    if (item)
        item->selected();
}

void ScrollMenu::unselect(Item* item)
{
    if (item)
        item->unselected();
    m_pressedItem = nullptr;
}

void ScrollMenu::activate(Item* item)
{
    // The item's callback may empty the menu, so a reference is held until it returns. The press
    // is released first, so the callback finds no pressed item.
    IntrusivePtr<Item> keep(item);
    if (m_pressedItem)
        unselect(m_pressedItem.get());
    if (item)
        item->activate();
}

bool ScrollMenu::onTouchBegan(Touch* touch)
{
    if (!m_touchEnabled || !touch)
        return false;
    if (!isVisibleInTree())
        return false;
    m_touchedItem = getItemForTouch(touch);
    if (m_touchedItem)
        select(m_touchedItem.get());
    // A scrolling menu also claims touches between items, so a drag can start there. Outside the
    // clipping area getItemForTouch found nothing, so a refused touch has pressed no item.
    if (m_scrollEnabled)
        return checkTouchInScissorArea(touchInMenu(touch->getLocation()));
    return m_touchedItem != nullptr;
}

void ScrollMenu::onTouchMoved(Touch* touch)
{
    if (!touch)
        return;
    if (m_scrollEnabled) {
        if (!m_scrolling) {
            // Exactly 25 points is still a press. The move that crosses the limit shifts nothing
            // and later moves add just their own steps, so the items do not jump to catch up.
            if (touch->getLocation().distance(touch->getStartLocation()) > kScrollThreshold) {
                m_scrolling = true;
                onScrollBegan(touch, touchInMenu(touch->getLocation()));
                if (m_pressedItem)
                    unselect(m_pressedItem.get());
                // With no touched item, the check below and onTouchEnded cannot press or activate
                // anything for the rest of the drag.
                m_touchedItem = nullptr;
            }
        } else {
            scrollMoved(touch);
        }
    }
    // Sliding off the item releases it and sliding back presses it again; an item the touch did
    // not begin on is not pressed.
    Item* under = getItemForTouch(touch);
    if (under != m_pressedItem.get() && m_pressedItem)
        unselect(m_pressedItem.get());
    if (under && !m_pressedItem && under == m_touchedItem.get())
        select(under);
}

void ScrollMenu::onTouchEnded(Touch* touch)
{
    if (!touch)
        return;
    if (m_scrolling)
        scrollEnded(touch);
    // Taken out of the member first, so the menu holds no touched item while the callback runs.
    IntrusivePtr<Item> touched = std::move(m_touchedItem);
    m_touchedItem = nullptr;
    if (touched && getItemForTouch(touch) == touched.get())
        activate(touched.get());
    if (m_pressedItem)
        unselect(m_pressedItem.get());
}

void ScrollMenu::onTouchCancelled(Touch* touch)
{
    // A cancelled drag still snaps to the grid, but no item is activated.
    if (m_scrolling)
        scrollEnded(touch);
    if (m_pressedItem)
        unselect(m_pressedItem.get());
    m_touchedItem = nullptr;
}

void ScrollMenu::scrollMoved(Touch* touch)
{
    Vec2 movement = touchInMenu(touch->getLocation()) - touchInMenu(touch->getPreviousLocation());
    // Movement along a locked axis would shift the offset away from the items.
    if (!m_allowScrollByX)
        movement.x = 0;
    if (!m_allowScrollByY)
        movement.y = 0;
    Vec2 target = fitPosition(m_scrollOffset + movement);
    Vec2 delta = target - m_scrollOffset;
    // A locked menu still goes through the scrolling states and calls the hook, with a zero delta.
    if (m_scrollLocked) {
        delta = Vec2();
        target = m_scrollOffset;
    }
    m_scrollOffset = target;
    moveChildren(Vec2(m_allowScrollByX ? delta.x : 0.f, m_allowScrollByY ? delta.y : 0.f), false);
    onScrollMoved(touch, delta);
}

void ScrollMenu::scrollEnded(Touch* touch)
{
    Vec2 target = fitPositionByGrid(m_scrollOffset);
    Vec2 delta = target - m_scrollOffset;
    if (m_scrollLocked) {
        delta = Vec2();
        target = m_scrollOffset;
    }
    moveChildren(delta, true);
    // The hook runs before the target is stored, so an override sees the offset from before the
    // snap and isScrolling() still true.
    onScrollEnded(touch, delta);
    m_scrollOffset = target;
    m_scrolling = false;
}

// ---------------------------------------------------------------------------
// Loader and factory

void ScrollMenu::installLoaderHooks()
{
    // Both init and the type registration come here; once a complete set is installed, later calls
    // do nothing.
    if (scrollMenuHooks().complete())
        return;
    ScrollMenuHooks hooks;
    hooks.asScrollMenu = [](Node* node) { return dynamic_cast<ScrollMenu*>(node); };
    hooks.asNode = [](ScrollMenu* menu) -> Node* { return menu; };
    hooks.addChildOutsideClipping = [](ScrollMenu* menu, Node* child, int z) { menu->addChildNotScissor(child, z); };
    hooks.hasItem = [](ScrollMenu* menu, std::string_view name) { return menu->getItemByName(name) != nullptr; };
    hooks.addItem = [](ScrollMenu* menu, Node* node) {
        if (auto* item = dynamic_cast<Item*>(node))
            menu->addItem(item);
        else
            engine::log("ScrollMenu [%s]: item [%s] is not a menu item; skipped", menu->getName().c_str(),
                        node ? node->getName().c_str() : "");
    };
    hooks.align = [](ScrollMenu* menu) { menu->align(menu->getAlignedColums()); };
    setScrollMenuHooks(hooks);
}

void registerScrollMenuTypes(kxObjectFactory& factory)
{
    factory.book<ScrollMenu>("scrollmenu")
        .property("cols", [](ScrollMenu& m, std::string_view v) { m.setAlignedColums(strToInt(v)); })
        .property("alignstartpos", [](ScrollMenu& m, std::string_view v) { m.setAlignedStartPosition(strToPoint(v)); })
        .property("gridsize", [](ScrollMenu& m, std::string_view v) { m.setGrisSize(strToSize(v)); })
        .property("scissorrect",
                  [](ScrollMenu& m, std::string_view v) {
                      // The container takes the rectangle's size too, as in init, where both start
                      // at the window size.
                      const engine::Rect rect = strToRect(v);
                      m.setScissorRect(rect);
                      m.getScissorContainer()->setContentSize(rect.size);
                  })
        .property("scissorenabled", [](ScrollMenu& m, std::string_view v) { m.setScissorEnabled(strToBool(v)); })
        .property("scrollenabled", [](ScrollMenu& m, std::string_view v) { m.setScrollEnabled(strToBool(v)); })
        .property("allowscrollbyx", [](ScrollMenu& m, std::string_view v) { m.setAllowScrollByX(strToBool(v)); })
        .property("allowscrollbyy", [](ScrollMenu& m, std::string_view v) { m.setAllowScrollByY(strToBool(v)); });
    factory.book<Panel>("panel");
    ScrollMenu::installLoaderHooks();
}
