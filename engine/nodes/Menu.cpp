/*
 * Turns touches and mouse moves into presses and hovers on the menu's MenuItem children. A touch
 * that begins on a usable item takes the state from Waiting to TrackingTouch; moves shift the
 * selection, and an end or cancel returns to Waiting, the end firing the selected item if the
 * touch is still on it. Hiding the menu or removing an item leaves a shield, a patch of world
 * space that goes on claiming new touches for some frames. The align methods lay visible children
 * out around the menu's origin.
 */
#include "engine/nodes/Menu.h"

#include "engine/input/Touch.h"
#include "engine/scene/Director.h"

#include <algorithm>
#include <iterator>

namespace engine {

IntrusivePtr<Menu> Menu::create() { return engine::create<Menu>(); }

IntrusivePtr<Menu> Menu::create(std::initializer_list<MenuItem*> items)
{
    return createWithArray(std::vector<MenuItem*>(items));
}

IntrusivePtr<Menu> Menu::createWithArray(const std::vector<MenuItem*>& items)
{
    auto menu = make_intrusive<Menu>();
    if (!menu->initWithArray(items))
        return nullptr;
    return menu;
}

Menu::Menu() = default;

Menu::~Menu()
{
    // The dispatcher holds its own references, so the listeners could outlive the menu while their
    // callbacks still capture this.
    if (m_listener)
        Director::shared().getEventDispatcher().removeEventListener(m_listener.get());
    if (m_mouse)
        Director::shared().getEventDispatcher().removeEventListener(m_mouse.get());
}

bool Menu::initWithArray(const std::vector<MenuItem*>& items)
{
    Size win = Director::shared().getWinSize();
    // With the anchor ignored, the position places the menu's origin, so an item at (0, 0) sits
    // mid-window: at (400, 300) for 800 by 600.
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(win);
    setPosition(Vec2(win.width / 2, win.height / 2));
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    // Later items get a higher z and so lie in front. Null entries use up no number: {a, null, b}
    // gives 0 and 1.
    int z = 0;
    for (MenuItem* item : items)
        if (item)
            addChild(item, z++);

    // The guard keeps a repeated init from registering a second listener.
    if (!m_listener) {
        m_listener = EventListenerTouchOneByOne::create();
        m_listener->setSwallowTouches(true);
        // Captures a plain this: an owning pointer would form a cycle, as the menu owns the
        // listener.
        m_listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
        m_listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
        m_listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
        m_listener->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
        Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    }
    if (!m_mouse) {
        m_mouse = EventListenerMouse::create();
        m_mouse->onMouseMove = [this](EventMouse* event) {
            // During a press, or while disabled or hidden, a mouse move clears the hover instead
            // of setting one.
            const bool live = m_enabled && m_state == State::Waiting && isVisible();
            hover(live ? getItemForLocation(event->getLocation()) : nullptr);
        };
        Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_mouse.get(), this);
    }
    m_state = State::Waiting;
    return true;
}

MenuItem* Menu::getItemForLocation(Vec2 world) const
{
    // The walk below relies on the list being in draw order, so pending reordering must be settled
    // first.
    sortAllChildren();
    const auto& children = getChildren();
    // Drawn last is in front: ask from the back of the list.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        if (item->containsWorldPoint(world))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch)
{
    // One touch at a time: a second finger is refused while the first is tracked.
    if (m_state != State::Waiting)
        return false;
    const Vec2 at = touch->getLocation();
    if (!isVisibleInTree())
        return isShielded(at);
    // A disabled menu finds no item but still goes through the covering test below, so its visible
    // items keep claiming touches.
    MenuItem* item = m_enabled ? getItemForLocation(at) : nullptr;
    if (!item) {
        // A button showing but not working still covers what is beneath it.
        for (const auto& child : getChildren()) {
            auto* other = dynamic_cast<MenuItem*>(child.get());
            if (other && other->isVisible() && other->containsWorldPoint(at))
                return true;
        }
        return isShielded(at);
    }
    m_state = State::TrackingTouch;
    m_selectedItem = item;
    item->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch)
{
    if (m_state != State::TrackingTouch)
        return;
    // Sliding off all items leaves the selection null but the state tracking, so sliding back on
    // selects again.
    MenuItem* item = getItemForLocation(touch->getLocation());
    if (item == m_selectedItem.get())
        return;
    if (m_selectedItem)
        m_selectedItem->unselected();
    m_selectedItem = item;
    if (item)
        item->selected();
}

void Menu::onTouchEnded(Touch* touch)
{
    if (m_state != State::TrackingTouch)
        return;
    // The local reference keeps the item alive, and the menu is already back in Waiting, whatever
    // the item's callbacks do to the menu.
    IntrusivePtr<MenuItem> item = std::move(m_selectedItem);
    m_state = State::Waiting;
    if (!item)
        return;
    item->unselected();
    // An item taken out of the menu (or hidden) while pressed must not fire.
    if (item->getParent() == this && item->isVisible() && item->containsWorldPoint(touch->getLocation()))
        item->activate();
}

void Menu::onTouchCancelled(Touch*) { resetTracking(); }

void Menu::resetTracking()
{
    IntrusivePtr<MenuItem> item = std::move(m_selectedItem);
    m_state = State::Waiting;
    if (item)
        item->unselected();
}

void Menu::hover(MenuItem* item)
{
    if (item == m_hoveredItem.get())
        return;
    if (m_hoveredItem)
        m_hoveredItem->setHovered(false);
    m_hoveredItem = item;
    if (item)
        item->setHovered(true);
}

// Everything that needs the item attached comes before the base call: the shield reads its world
// transform and the menu's visibility in the tree.
void Menu::removeChild(Node* child, bool cleanup)
{
    if (child && child == m_hoveredItem.get())
        hover(nullptr);
    if (auto* item = dynamic_cast<MenuItem*>(child); item && item->isVisible() && isRunning())
        shieldItem(item);
    if (child && child == m_selectedItem.get())
        resetTracking();
    Node::removeChild(child, cleanup);
}

void Menu::onExit()
{
    hover(nullptr);
    resetTracking();
    m_shields.clear();
    Node::onExit();
}

void Menu::setVisible(bool visible)
{
    // Shields must be taken before the flag changes, because shieldItem does nothing once the menu
    // is hidden.
    if (!visible && isVisible() && isRunning())
        for (const auto& child : getChildren())
            if (auto* item = dynamic_cast<MenuItem*>(child.get()); item && item->isVisible())
                shieldItem(item);
    if (!visible)
        hover(nullptr);
    Node::setVisible(visible);
}

void Menu::shieldItem(const MenuItem* item)
{
    if (!item || !isVisibleInTree())
        return;
    // The corners are stored as world points, so the shield outlasts the item and keeps its
    // rotation.
    const AffineTransform toWorld = item->getNodeToWorldTransform();
    const Size size = item->getContentSize();
    const uint64_t now = Director::shared().getTotalFrames();
    // Expired shields are dropped here, on adding, so the list cannot grow without end. A shield
    // still holds in its until frame: one made in frame 100 lasts through 100 + kShieldFrames.
    std::erase_if(m_shields, [now](const Shield& s) { return s.until < now; });
    m_shields.push_back({toWorld.apply({0, 0}), toWorld.apply({size.width, 0}),
                         toWorld.apply({size.width, size.height}), toWorld.apply({0, size.height}),
                         now + kShieldFrames});
}

bool Menu::isShielded(Vec2 p) const
{
    const uint64_t now = Director::shared().getTotalFrames();
    // Inside the quad when on the same side of all four edges (any winding).
    auto side = [p](Vec2 from, Vec2 to) { return (to.x - from.x) * (p.y - from.y) - (to.y - from.y) * (p.x - from.x); };
    for (const Shield& s : m_shields) {
        if (s.until < now)
            continue;
        // For a square from (0, 0) to (10, 10), the point (5, 5) gives 50 four times and is
        // inside; (15, 5) gives 50, -50, 50 and 150, mixed signs, so it is outside.
        const float e[] = {side(s.a, s.b), side(s.b, s.c), side(s.c, s.d), side(s.d, s.a)};
        const bool allIn = std::all_of(std::begin(e), std::end(e), [](float v) { return v >= 0; });
        const bool allOut = std::all_of(std::begin(e), std::end(e), [](float v) { return v <= 0; });
        // A quad shrunk to a single point gives four zeros for every p and would otherwise shield
        // the whole screen.
        if ((allIn || allOut) && !(e[0] == 0 && e[1] == 0 && e[2] == 0 && e[3] == 0))
            return true;
    }
    return false;
}

void Menu::alignItemsVertically(float padding)
{
    std::vector<Node*> items;
    // Starting at -padding cancels the one gap too many that the loop adds.
    float height = -padding;
    for (const auto& child : getChildren()) {
        if (!child->isVisible())
            continue;
        items.push_back(child.get());
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    // Runs from the top down, placing centres. Heights 40 and 20 with padding 10 total 70, so y
    // starts at 35 and the centres fall at 15 and -25.
    float y = height / 2;
    for (Node* child : items) {
        float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(Vec2(0, y - h / 2));
        y -= h + padding;
    }
}

void Menu::alignItemsHorizontally(float padding)
{
    std::vector<Node*> items;
    float width = -padding;
    for (const auto& child : getChildren()) {
        // Hidden children take no space and keep their old position.
        if (!child->isVisible())
            continue;
        items.push_back(child.get());
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    // Runs left to right in child order. Widths 100 and 60 with padding 20 total 180, so x starts
    // at -90 and the centres fall at -40 and 60.
    float x = -width / 2;
    for (Node* child : items) {
        float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(Vec2(x + w / 2, 0));
        x += w + padding;
    }
}

} // namespace engine
