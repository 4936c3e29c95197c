// The base of the UI widgets: a node that takes touches through its own
// swallowing one-by-one listener, tests hits against its content rectangle in
// world space, keeps a highlighted (pressed) state while a touch is on it and
// reports clicks and touch phases to listeners. A widget tells its widget
// ancestors about its touches so that a scroll view can take over a drag that
// started on a button inside it.
#pragma once
#include "engine/base/IntrusivePtr.h"
#include "engine/input/EventListener.h"
#include "engine/scene/Node.h"

#include <functional>

namespace engine {
class Event;
class Touch;
} // namespace engine

namespace engine::ui {

class Layout;

enum class TouchEventType { Began, Moved, Ended, Canceled };

class Widget : public Node {
public:
    using ClickCallback = std::function<void(Ref* sender)>;
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    enum class BrightStyle { None, Normal, Highlight };

    static IntrusivePtr<Widget> create();
    ~Widget() override;
    bool init() override;

    // Off by default; buttons, sliders and scroll views turn it on.
    virtual void setTouchEnabled(bool enabled);
    [[nodiscard]] bool isTouchEnabled() const { return m_touchEnabled; }
    void setSwallowTouches(bool swallow);
    [[nodiscard]] bool isSwallowTouches() const;
    // Whether ancestors hear about this widget's touches (on by default).
    void setPropagateTouchEvents(bool propagate) { m_propagateTouchEvents = propagate; }
    [[nodiscard]] bool isPropagateTouchEvents() const { return m_propagateTouchEvents; }

    // A disabled widget ignores touches and shows its disabled state.
    virtual void setEnabled(bool enabled);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setBright(bool bright);
    [[nodiscard]] bool isBright() const { return m_bright; }
    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    [[nodiscard]] BrightStyle getBrightStyle() const { return m_brightStyle; }

    void addClickEventListener(ClickCallback callback) { m_clickCallback = std::move(callback); }
    void addTouchEventListener(TouchCallback callback) { m_touchCallback = std::move(callback); }

    // Whether a world point falls on the widget (its content rectangle by default).
    [[nodiscard]] virtual bool hitTest(Vec2 worldPoint) const;
    // Scaled to nothing: no point hits it.
    [[nodiscard]] bool isCollapsed() const;
    // False when a clipping layout above the widget hides that point.
    [[nodiscard]] bool isClippingParentContainsPoint(Vec2 worldPoint) const;

    [[nodiscard]] Vec2 getTouchBeganPosition() const { return m_touchBegan; }
    [[nodiscard]] Vec2 getTouchMovePosition() const { return m_touchMoved; }
    [[nodiscard]] Vec2 getTouchEndPosition() const { return m_touchEnded; }

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Called on a widget ancestor for each touch phase of sender, before sender's listeners hear of it.
    virtual void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch);

    [[nodiscard]] Widget* getWidgetParent() const;
    void onExit() override;

protected:
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    void setBrightStyle(BrightStyle style);
    void propagateTouchEvent(TouchEventType type, Touch* touch);
    // The one finger the widget follows; others that land on it are left to whatever is behind.
    [[nodiscard]] bool isHeldTouch(const Touch* touch) const { return touch && touch == m_heldTouch; }
    // Whether a touch that ends on the widget counts as a click.
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();

private:
    IntrusivePtr<EventListenerTouchOneByOne> m_listener;
    ClickCallback m_clickCallback;
    TouchCallback m_touchCallback;
    Vec2 m_touchBegan, m_touchMoved, m_touchEnded;
    const Touch* m_heldTouch = nullptr; // identity only
    BrightStyle m_brightStyle = BrightStyle::None;
    bool m_touchEnabled = false;
    bool m_propagateTouchEvents = true;
    bool m_enabled = true;
    bool m_bright = true;
    bool m_highlighted = false;
};

} // namespace engine::ui
