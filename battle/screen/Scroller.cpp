/*
 * Turns touches into a scrolled and zoomed map: one finger drags, two fingers pinch. The touch
 * methods change just m_position and m_zoom, held within limits by allowedPosition and
 * allowedScale, and update puts them on the node each frame. m_scrolled tells a gesture that moved
 * the map from a plain tap, and touchesEnded returns it to the caller.
 */
#include "battle/screen/Scroller.h"

#include <algorithm>

engine::IntrusivePtr<Scroller> Scroller::create() { return engine::create<Scroller>(); }

bool Scroller::init()
{
    if (!engine::Layer::init())
        return false;
    // The limits and the zoom arithmetic take the node's position as the map's lower left corner,
    // which needs this anchor.
    setAnchorPoint({0, 0});
    scheduleUpdate();
    return true;
}

void Scroller::update(float) { apply(); }

void Scroller::apply()
{
    setPosition(m_position);
    engine::Node::setScale(m_zoom);
}

// Raises the request until the map covers the view on both axes: a 1000 wide view of a 2000 wide
// map allows no less than 0.5. The maximum is applied last and wins over covering. A map size of
// zero is skipped to avoid dividing by it.
float Scroller::allowedScale(float requested) const
{
    float cover = requested;
    if (m_map.width > 0)
        cover = std::max(cover, m_visible.width / m_map.width);
    if (m_map.height > 0)
        cover = std::max(cover, m_visible.height / m_map.height);
    return std::min(m_maxScale, cover);
}

engine::Vec2 Scroller::allowedPosition(engine::Vec2 p) const
{
    // A 1500 wide map at zoom 1 in a 1000 wide view may move from -500 to 0. The min with 0 pins a
    // map smaller than the view and keeps the clamp bounds in order.
    const float minX = std::min(0.f, m_visible.width - m_zoom * m_map.width);
    const float minY = std::min(0.f, m_visible.height - m_zoom * m_map.height + m_borderBottom);
    p.x = std::clamp(p.x, minX, 0.f);
    p.y = std::clamp(p.y, minY, 0.f);
    return p;
}

void Scroller::zoom(float scale, const engine::Vec2& focus)
{
    const float next = allowedScale(scale);
    // Keeps the map point under the focus in place: focus 100, position 0, zoom 1 to 2 gives -100,
    // and map point 100 is still drawn at 100.
    if (m_zoom > 0)
        m_position = focus + (m_position - focus) * (next / m_zoom);
    // Must precede allowedPosition, whose limits depend on the new zoom.
    m_zoom = next;
    m_position = allowedPosition(m_position);
}

void Scroller::setScrollPosition(const engine::Vec2& position) { m_position = allowedPosition(position); }

float Scroller::pinchDistance() const
{
    if (m_touches.size() < 2)
        return 0;
    auto it = m_touches.begin();
    const engine::Vec2 a = it->second;
    return a.distance(std::next(it)->second);
}

// Needs two stored touches and does not check; pinchDistance returning above zero proves them.
engine::Vec2 Scroller::pinchCentre() const
{
    auto it = m_touches.begin();
    const engine::Vec2 a = it->second;
    return (a + std::next(it)->second) * 0.5f;
}

bool Scroller::touchesBegan(const std::vector<engine::Touch*>& touches)
{
    for (engine::Touch* touch : touches) {
        // Further fingers are not tracked, so their moves are ignored later.
        if (m_touches.size() >= 2)
            break;
        const bool first = m_touches.empty();
        m_touches[touch->getId()] = touch->getLocation();
        if (first) {
            m_startPosition = m_position;
            m_scrolled = false;
        } else {
            m_startDistance = m_lastDistance = pinchDistance();
            // A second finger turns the gesture into a pinch; nothing it ends may build.
            m_scrolled = true;
        }
    }
    return m_scrolled;
}

void Scroller::touchesMoved(const std::vector<engine::Touch*>& touches)
{
    for (engine::Touch* touch : touches) {
        auto it = m_touches.find(touch->getId());
        if (it == m_touches.end())
            continue;
        const engine::Vec2 previous = it->second;
        it->second = touch->getLocation();
        if (m_touches.size() == 1) {
            setScrollPosition(m_position + (touch->getLocation() - previous));
            // The second test catches a drag against the map's edge, where the finger travels but
            // the clamped position does not.
            if (m_position.distance(m_startPosition) > kScrollDistance ||
                touch->getLocation().distance(touch->getStartLocation()) > kScrollDistance)
                m_scrolled = true;
        }
    }
    // Done once after the loop, so two fingers moving in one batch give a single zoom step. A
    // distance going from 100 to 150 multiplies the zoom by 1.5.
    if (m_touches.size() == 2) {
        const float distance = pinchDistance();
        if (m_lastDistance > 0 && distance > 0) {
            engine::Vec2 centre = pinchCentre();
            // m_position is in the parent's space, so the focus has to be there too.
            if (getParent())
                centre = getParent()->convertToNodeSpace(centre);
            zoom(m_zoom * distance / m_lastDistance, centre);
        }
        m_lastDistance = distance;
        if (std::abs(distance - m_startDistance) > kScrollDistance)
            m_scrolled = true;
    }
}

bool Scroller::touchesEnded(const std::vector<engine::Touch*>& touches)
{
    const bool scrolled = m_scrolled;
    for (engine::Touch* touch : touches)
        m_touches.erase(touch->getId());
    // The finger left after a pinch goes on as a drag measured from here.
    if (m_touches.size() == 1)
        m_startPosition = m_position;
    return scrolled;
}

void Scroller::touchesCancelled(const std::vector<engine::Touch*>&)
{
    m_touches.clear();
    // Marks the cancelled gesture as a scroll until the next first touch resets it.
    m_scrolled = true;
}
