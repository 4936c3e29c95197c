/*
 * Follows one finger from press to release and turns it into highlight changes, touch callbacks
 * and clicks. An accepted press stores the touch in m_heldTouch; until it ends, is cancelled or
 * the widget leaves the stage, other touches are refused. Each phase goes to the widget ancestors
 * before the widget's own callbacks. The highlight decides the outcome of a release, so an
 * ancestor that clears it turns a click into a cancel.
 */
#include "engine/ui/Widget.h"

#include "engine/input/Touch.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"

#include <cmath>

namespace engine::ui {

IntrusivePtr<Widget> Widget::create() { return engine::create<Widget>(); }

Widget::~Widget() = default;

bool Widget::init()
{
    m_listener = EventListenerTouchOneByOne::create();
    m_listener->setSwallowTouches(true);
    // Picks up a setTouchEnabled call made before the listener existed.
    m_listener->setEnabled(m_touchEnabled);
    // The handlers are virtual, so a subclass such as Slider receives the touch in its own
    // override. The lambdas hold a plain this and are valid only while the widget lives.
    m_listener->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    m_listener->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    m_listener->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    m_listener->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(m_listener.get(), this);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Widget::setTouchEnabled(bool enabled)
{
    m_touchEnabled = enabled;
    if (m_listener)
        m_listener->setEnabled(enabled);
}

void Widget::setSwallowTouches(bool swallow)
{
    if (m_listener)
        m_listener->setSwallowTouches(swallow);
}

bool Widget::isSwallowTouches() const { return m_listener && m_listener->isSwallowTouches(); }

void Widget::setEnabled(bool enabled)
{
    m_enabled = enabled;
    setBright(enabled);
}

void Widget::setBright(bool bright)
{
    m_bright = bright;
    if (bright) {
        // Forgetting the old style forces the hook to run. Otherwise a widget that was Normal when
        // disabled would compare equal in setBrightStyle and keep its disabled look.
        m_brightStyle = BrightStyle::None;
        setBrightStyle(m_highlighted ? BrightStyle::Highlight : BrightStyle::Normal);
    } else {
        onPressStateChangedToDisabled();
    }
}

void Widget::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    // A widget that is not bright still records the highlight but keeps its disabled look;
    // setBright(true) later shows the recorded state.
    if (m_bright)
        setBrightStyle(highlighted ? BrightStyle::Highlight : BrightStyle::Normal);
    else
        onPressStateChangedToDisabled();
}

void Widget::setBrightStyle(BrightStyle style)
{
    if (m_brightStyle == style)
        return;
    m_brightStyle = style;
    if (style == BrightStyle::Normal)
        onPressStateChangedToNormal();
    else if (style == BrightStyle::Highlight)
        onPressStateChangedToPressed();
}

bool Widget::hitTest(Vec2 worldPoint) const
{
    if (isCollapsed())
        return false;
    // Testing in node space makes the hit area follow the widget's rotation and scale.
    return Rect(Vec2(), getContentSize()).containsPoint(convertToNodeSpace(worldPoint));
}

bool Widget::isCollapsed() const
{
    // A widget scaled to nothing (popping in from scale 0) has no area; its
    // transform has no inverse, which would otherwise map every point inside.
    AffineTransform t = getNodeToWorldTransform();
    // The determinant is the factor by which area grows: scale 0.5 on both axes gives 0.25, and
    // zero on either axis gives 0. The limit is met at a uniform scale of about one millionth.
    return std::fabs(t.a * t.d - t.b * t.c) < 1e-12f;
}

bool Widget::isClippingParentContainsPoint(Vec2 worldPoint) const
{
    // Goes all the way up, since with nested clipping layouts any one of them can hide the point.
    for (Node* n = getParent(); n; n = n->getParent()) {
        auto* layout = dynamic_cast<Layout*>(n);
        if (layout && layout->isClippingEnabled() && !layout->hitTest(worldPoint))
            return false;
    }
    return true;
}

Widget* Widget::getWidgetParent() const
{
    // Plain nodes in between are skipped, so a widget need not be a direct child to reach its
    // widget ancestor.
    for (Node* n = getParent(); n; n = n->getParent())
        if (auto* w = dynamic_cast<Widget*>(n))
            return w;
    return nullptr;
}

void Widget::propagateTouchEvent(TouchEventType type, Touch* touch)
{
    if (!m_propagateTouchEvents)
        return;
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(type, this, touch);
}

void Widget::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    // Passes on the original sender, not this widget. An ancestor with propagation off ends the
    // chain here, and an override can act on the touch itself.
    if (!m_propagateTouchEvents)
        return;
    if (Widget* parent = getWidgetParent())
        parent->interceptTouchEvent(type, sender, touch);
}

bool Widget::onTouchBegan(Touch* touch, Event*)
{
    // Returning false leaves the touch unclaimed, before any state has changed.
    if (m_heldTouch || !m_enabled || !isVisibleInTree())
        return false;
    Vec2 at = touch->getLocation();
    if (!hitTest(at) || !isClippingParentContainsPoint(at))
        return false;
    m_touchBegan = at;
    // Stored before anything is notified, so code called from here on already sees the touch as
    // held.
    m_heldTouch = touch;
    setHighlighted(true);
    propagateTouchEvent(TouchEventType::Began, touch);
    if (m_touchCallback)
        m_touchCallback(this, TouchEventType::Began);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*)
{
    if (!isHeldTouch(touch))
        return;
    m_touchMoved = touch->getLocation();
    // Sliding off drops the highlight and sliding back restores it. This comes before the
    // propagation so that an ancestor clearing the highlight has the last word for this move.
    setHighlighted(hitTest(m_touchMoved));
    propagateTouchEvent(TouchEventType::Moved, touch);
    if (m_touchCallback)
        m_touchCallback(this, TouchEventType::Moved);
}

void Widget::onTouchEnded(Touch* touch, Event*)
{
    if (!isHeldTouch(touch))
        return;
    // Let go before the callbacks run, so they find the widget ready for a new touch.
    m_heldTouch = nullptr;
    m_touchEnded = touch->getLocation();
    propagateTouchEvent(TouchEventType::Ended, touch);
    // Read after the ancestors were told, so their change counts, and saved because the next line
    // clears it.
    bool highlighted = m_highlighted;
    setHighlighted(false);
    // Released off the widget (or taken over by a scrolling ancestor), or the
    // widget was disabled or hidden while pressed: no click.
    if (highlighted && m_enabled && isVisibleInTree())
        releaseUpEvent();
    else
        cancelUpEvent();
}

void Widget::onTouchCancelled(Touch* touch, Event*)
{
    if (!isHeldTouch(touch))
        return;
    m_heldTouch = nullptr;
    setHighlighted(false);
    propagateTouchEvent(TouchEventType::Canceled, touch);
    // A cancelled touch never clicks, even with the finger still on the widget.
    cancelUpEvent();
}

void Widget::onExit()
{
    // Off stage the rest of the touch never arrives; do not wait for it.
    m_heldTouch = nullptr;
    // Resets the pressed look without telling the ancestors or the touch callback.
    setHighlighted(false);
    Node::onExit();
}

void Widget::releaseUpEvent()
{
    // Touch listeners hear Ended before the click is reported.
    if (m_touchCallback)
        m_touchCallback(this, TouchEventType::Ended);
    if (m_clickCallback)
        m_clickCallback(this);
}

void Widget::cancelUpEvent()
{
    if (m_touchCallback)
        m_touchCallback(this, TouchEventType::Canceled);
}

} // namespace engine::ui
