/*
 * Turns touches and wheel steps into a scroll position and a scale. The handlers change only
 * m_position and m_scale, passing them through fitScale and fitPosition; update copies the pair to
 * the node each frame, and setScrollPosition does so at once. At most two fingers are tracked: one
 * drags, two pinch, and m_moved records whether the gesture went far enough to stop being a tap.
 */
#include "progress/screen/ScrollLayer.h"

#include "engine/input/EventListener.h"
#include "engine/scene/Director.h"
#include "framework/base/ValueFormats.h"

#include <algorithm>
#include <cmath>

engine::IntrusivePtr<ScrollLayer> ScrollLayer::create() { return engine::create<ScrollLayer>(); }

bool ScrollLayer::init()
{
    if (!engine::Layer::init())
        return false;
    // The zoom and the limits work on the content's corner: a layer scaled
    // round its middle would slide the picture off its own limits.
    setAnchorPoint({0, 0});
    // Only a starting value; a "visiblesize" property or setVisibled replaces it.
    m_visibleSize = engine::Director::shared().getVisibleSize();
    auto listener = engine::EventListenerTouchAllAtOnce::create();
    listener->onTouchesBegan = [this](const std::vector<engine::Touch*>& t, engine::Event*) { touchesBegan(t); };
    listener->onTouchesMoved = [this](const std::vector<engine::Touch*>& t, engine::Event*) { touchesMoved(t); };
    listener->onTouchesEnded = [this](const std::vector<engine::Touch*>& t, engine::Event*) { touchesEnded(t); };
    listener->onTouchesCancelled = [this](const std::vector<engine::Touch*>& t, engine::Event*) {
        touchesCancelled(t);
    };
    engine::Director::shared().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener.get(), this);
    m_listener = listener;
    scheduleUpdate();
    return true;
}

void ScrollLayer::disableEventTouches()
{
    // A repeated call finds no listener and does nothing. The touch methods themselves go on
    // working for an owner that calls them directly.
    if (!m_listener)
        return;
    engine::Director::shared().getEventDispatcher().removeEventListener(m_listener.get());
    m_listener = nullptr;
}

bool ScrollLayer::setProperty(std::string_view name, std::string_view value)
{
    // New sizes or limits do not refit the current position or scale by themselves; the next
    // setScroll does that for both.
    if (name == "contentsize")
        m_contentSize = strToSize(value);
    else if (name == "visiblesize")
        m_visibleSize = strToSize(value);
    else if (name == "maxscale")
        m_maxScale = strToFloat(value);
    else
        return NodeExt::setProperty(name, value);
    return true;
}

void ScrollLayer::update(float) { apply(); }

void ScrollLayer::apply()
{
    setPosition(m_position);
    setScale(m_scale);
}

float ScrollLayer::fitScale(float scale) const
{
    // A content size of zero puts no lower bound on the zoom.
    const auto ratio = [](float visible, float content) { return content > 0 ? visible / content : 0.f; };
    // The larger ratio wins so that both directions are filled: with 800x600 visible and 1600x1000
    // of content the ratios are 0.5 and 0.6, and a request for 0.3 becomes 0.6.
    float fitted = std::max({scale, ratio(m_visibleSize.width, m_contentSize.width),
                             ratio(m_visibleSize.height, m_contentSize.height), m_minScale});
    // The maximum is applied last, so it wins over every lower bound.
    fitted = std::min(fitted, m_maxScale);
    // The result is always finite and above zero, which setScroll relies on when it divides by
    // m_scale.
    return std::isfinite(fitted) && fitted > 0 ? fitted : 1.f;
}

engine::Vec2 ScrollLayer::fitPosition(engine::Vec2 position, float scale) const
{
    // The position is the content's lower left corner, so it runs from a negative limit up to 0.
    // With 800 visible and 1000 of content at scale 1.5 the limit is -700; content narrower than
    // the view gives a limit of 0 and stays put.
    const float minX = std::min(0.f, m_visibleSize.width - scale * m_contentSize.width);
    // A positive border raises the lower limit by that amount, so the content stops that much
    // sooner on its way down.
    const float minY = std::min(0.f, m_visibleSize.height - scale * m_contentSize.height + m_bottomBorder);
    // A position that is not a number, or is infinite, goes to 0 instead of spreading into the
    // node.
    const auto clamp = [](float v, float lo) { return std::isfinite(v) ? std::clamp(v, lo, 0.f) : 0.f; };
    return {clamp(position.x, minX), clamp(position.y, minY)};
}

void ScrollLayer::setScroll(float scale, engine::Vec2 anchor)
{
    const float fitted = fitScale(scale);
    // Keeps the content point under the anchor in place: with the anchor at 100, the position at 0
    // and the scale going from 1 to 2, the corner moves to 100 - 100 * 2 = -100. The fitted scale
    // is used, not the requested one, so zooming against a limit does not shift the picture.
    const engine::Vec2 position = anchor + (m_position - anchor) * (fitted / m_scale);
    m_scale = fitted;
    m_position = fitPosition(position, fitted);
}

void ScrollLayer::setScrollPosition(engine::Vec2 position)
{
    m_position = fitPosition(position);
    apply();
}

void ScrollLayer::startDrag()
{
    // Also called when a finger lifts: one finger left after a pinch goes on as a drag measured
    // from the current position, and none left means mode 0.
    m_mode = m_touches.empty() ? 0 : 1;
    m_dragStart = m_position;
}

void ScrollLayer::startPinch()
{
    m_mode = 2;
    m_pinchStart = m_pinchLast = pinchDistance();
}

float ScrollLayer::pinchDistance() const
{
    if (m_touches.size() < 2)
        return 0;
    return (m_touches[0].last - m_touches[1].last).length();
}

void ScrollLayer::touchesBegan(const std::vector<engine::Touch*>& touches)
{
    for (engine::Touch* touch : touches) {
        // A third finger is ignored for as long as two are tracked.
        if (m_touches.size() >= 2)
            break;
        // Only the first finger of a gesture clears the flag, so adding a second one does not turn
        // a drag back into a tap.
        if (m_touches.empty())
            m_moved = false;
        m_touches.push_back({engine::IntrusivePtr<engine::Touch>(touch), touch->getLocation()});
        if (m_touches.size() == 1)
            startDrag();
        else
            startPinch();
    }
}

void ScrollLayer::touchesMoved(const std::vector<engine::Touch*>& touches)
{
    for (engine::Touch* touch : touches) {
        auto it = std::find_if(m_touches.begin(), m_touches.end(),
                               [touch](const Tracked& t) { return t.touch.get() == touch; });
        if (it == m_touches.end())
            continue;
        const engine::Vec2 delta = touch->getLocation() - it->last;
        it->last = touch->getLocation();
        if (m_mode == 1) {
            m_position += delta;
            // Anchored at the position itself with the scale unchanged, so this call only clamps
            // the dragged position to the limits.
            setScroll(m_scale, m_position);
            // Measured on the clamped position: a finger pulling against an edge the map cannot
            // leave does not count as movement.
            if ((m_position - m_dragStart).length() > kMoveThreshold)
                m_moved = true;
        } else if (m_mode == 2) {
            const float distance = pinchDistance();
            // Each step scales by the change since the last one: from 100 to 110 apart multiplies
            // the scale by 1.1. Fingers on the same point give a distance of 0, and that step only
            // records the distance, which avoids dividing by zero.
            if (m_pinchLast > 0 && distance > 0) {
                const engine::Vec2 mid = (m_touches[0].last + m_touches[1].last) * 0.5f;
                setScroll(m_scale * distance / m_pinchLast, mid);
            }
            m_pinchLast = distance;
            if (std::fabs(distance - m_pinchStart) > kMoveThreshold)
                m_moved = true;
        }
    }
}

bool ScrollLayer::touchesEnded(const std::vector<engine::Touch*>& touches)
{
    // Read before the reset below, so that lifting the last finger still reports the movement of
    // the whole gesture.
    const bool moved = m_moved;
    for (engine::Touch* touch : touches) {
        auto it = std::find_if(m_touches.begin(), m_touches.end(),
                               [touch](const Tracked& t) { return t.touch.get() == touch; });
        if (it == m_touches.end())
            continue;
        m_touches.erase(it);
        startDrag();
    }
    if (m_touches.empty())
        m_moved = false;
    return moved;
}

void ScrollLayer::touchesCancelled(const std::vector<engine::Touch*>&)
{
    // One cancelled touch drops the whole gesture, whichever fingers were reported.
    m_touches.clear();
    m_mode = 0;
    m_moved = false;
}

// A delta of 1 adds 0.2 to the scale, so 1.0 becomes 1.2 around the pointer, within the limits of
// fitScale.
void ScrollLayer::onWheel(float delta, engine::Vec2 location) { setScroll(m_scale + delta * kWheelStep, location); }
