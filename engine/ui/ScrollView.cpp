/*
 * Moves an inner container behind a clipped view by touch, inertia, timed scrolls and jumps. They
 * all go through moveContainer(), which reports edges and movement and wakes the scroll bars. At
 * rest the container's position lies between minPosition() and 0 on each axis; y = 0 shows the
 * bottom and the minimum shows the top. Dragging and inertia may leave that range while bounce is
 * on, and startBounceBack() brings the container back. A press stops the other motions, and
 * update() runs a timed scroll ahead of inertia.
 */
#include "engine/ui/ScrollView.h"

#include "engine/input/Touch.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {
namespace {
// Tuned at 60 frames a second and scaled to the real step.
constexpr float kInertiaDampingPerFrame = 0.95f;
// Applied outside the bounds, where a throw must die sooner: from 600 points a second it falls
// under 5 in 10 frames, against 94 at 0.95.
constexpr float kOverscrollDampingPerFrame = 0.6f;
constexpr float kInertiaMinSpeed = 5.f;     // points a second
constexpr float kInertiaMaxSpeed = 6000.f;  // points a second
constexpr float kInertiaIdle = 0.1f;        // a finger resting this long before release throws nothing
constexpr size_t kRememberedMoves = 5;
constexpr float kBarFadeTime = 0.2f;
constexpr float kFrame = 1.f / 60.f;
} // namespace

IntrusivePtr<ScrollView> ScrollView::create() { return engine::create<ScrollView>(); }

bool ScrollView::init()
{
    if (!Layout::init())
        return false;
    m_inner = Layout::create();
    // The qualified call puts the container in the view itself; our own addChild() would hand it
    // to the container.
    Layout::addChild(m_inner.get(), 1);
    setTouchEnabled(true);
    setClippingEnabled(true);
    scheduleUpdate();
    return true;
}

void ScrollView::onEnter()
{
    Layout::onEnter();
    // Removal with clean-up drops the update; a view added again must scroll again.
    scheduleUpdate();
}

// ---------------------------------------------------------------- container

void ScrollView::setContentSize(const Size& size)
{
    Layout::setContentSize(size);
    // A size can be set before init() has made the container.
    if (!m_inner)
        return;
    Size inner = m_inner->getContentSize();
    // The container grows with the view but does not shrink with it, so it keeps covering the
    // whole view.
    m_inner->setContentSize(Size(std::max(inner.width, size.width), std::max(inner.height, size.height)));
    moveContainer(clampPosition(m_inner->getPosition()));
}

void ScrollView::setInnerContainerSize(const Size& size)
{
    Size view = getContentSize();
    m_inner->setContentSize(Size(std::max(size.width, view.width), std::max(size.height, view.height)));
    moveContainer(Vec2(0, view.height - m_inner->getContentSize().height));
}

const Size& ScrollView::getInnerContainerSize() const { return m_inner->getContentSize(); }

void ScrollView::setInnerContainerPosition(Vec2 pos) { moveContainer(clampPosition(pos)); }

Vec2 ScrollView::getInnerContainerPosition() const { return m_inner->getPosition(); }

void ScrollView::addChild(Node* child, int localZOrder) { m_inner->addChild(child, localZOrder); }

void ScrollView::removeChild(Node* child, bool cleanup)
{
    // The container is part of the view, not one of its children.
    if (child == m_inner.get())
        return;
    if (child && child->getParent() == m_inner.get())
        m_inner->removeChild(child, cleanup);
    else
        Layout::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) { m_inner->removeAllChildrenWithCleanup(cleanup); }

Vec2 ScrollView::minPosition() const
{
    Size view = getContentSize(), inner = m_inner->getContentSize();
    // A view of 300 over a container of 1000 gives -700. The cap at 0 is for content no larger
    // than the view, which has nowhere to move.
    return Vec2(std::min(0.f, view.width - inner.width), std::min(0.f, view.height - inner.height));
}

Vec2 ScrollView::clampPosition(Vec2 pos) const
{
    Vec2 lo = minPosition();
    return Vec2(clampf(pos.x, lo.x, 0), clampf(pos.y, lo.y, 0));
}

bool ScrollView::isOutOfBounds() const { return !(clampPosition(m_inner->getPosition()) == m_inner->getPosition()); }

Vec2 ScrollView::restrictToDirection(Vec2 v) const { return Vec2(canScrollX() ? v.x : 0, canScrollY() ? v.y : 0); }

void ScrollView::moveContainer(Vec2 pos)
{
    Vec2 old = m_inner->getPosition();
    if (pos == old)
        return;
    // The position is set before any event goes out, so a callback reads the new one. A diagonal
    // move can report two edges, and ContainerMoved comes last.
    m_inner->setPosition(pos);
    m_barIdle = 0;
    Vec2 lo = minPosition();
    // Report arriving at an edge once, not every frame spent there.
    if (pos.y <= lo.y && old.y > lo.y)
        emit(EventType::ScrollToTop);
    if (pos.y >= 0 && old.y < 0)
        emit(EventType::ScrollToBottom);
    if (pos.x >= 0 && old.x < 0)
        emit(EventType::ScrollToLeft);
    if (pos.x <= lo.x && old.x > lo.x)
        emit(EventType::ScrollToRight);
    emit(EventType::ContainerMoved);
}

float ScrollView::getScrolledPercentVertical() const
{
    float lo = minPosition().y;
    // Percent runs from the top while y runs from the bottom: with a minimum of -700, y = -700 is
    // 0, -350 is 50 and 0 is 100. Overscroll gives values outside 0 to 100, and content that fits
    // gives 0.
    return lo < 0 ? (1 - m_inner->getPositionY() / lo) * 100 : 0;
}

float ScrollView::getScrolledPercentHorizontal() const
{
    float lo = minPosition().x;
    return lo < 0 ? m_inner->getPositionX() / lo * 100 : 0;
}

// ---------------------------------------------------------------- jumps and animated scrolls

void ScrollView::jumpToTop() { jumpToPercentVertical(0); }
void ScrollView::jumpToBottom() { jumpToPercentVertical(100); }
void ScrollView::jumpToLeft() { jumpToPercentHorizontal(0); }
void ScrollView::jumpToRight() { jumpToPercentHorizontal(100); }

void ScrollView::jumpToPercentVertical(float percent)
{
    stopAutoScroll();
    m_inertia = false;
    float lo = minPosition().y;
    // The inverse of getScrolledPercentVertical(): 25 percent with a minimum of -700 gives -525.
    // The horizontal version needs no 1 - term, as x = 0 is already the left edge.
    moveContainer(Vec2(m_inner->getPositionX(), lo * (1 - clampf(percent, 0, 100) / 100)));
}

void ScrollView::jumpToPercentHorizontal(float percent)
{
    stopAutoScroll();
    m_inertia = false;
    float lo = minPosition().x;
    moveContainer(Vec2(lo * clampf(percent, 0, 100) / 100, m_inner->getPositionY()));
}

void ScrollView::scrollToTop(float seconds, bool attenuated) { scrollToPercentVertical(0, seconds, attenuated); }
void ScrollView::scrollToBottom(float seconds, bool attenuated) { scrollToPercentVertical(100, seconds, attenuated); }
void ScrollView::scrollToLeft(float seconds, bool attenuated) { scrollToPercentHorizontal(0, seconds, attenuated); }
void ScrollView::scrollToRight(float seconds, bool attenuated) { scrollToPercentHorizontal(100, seconds, attenuated); }

void ScrollView::scrollToPercentVertical(float percent, float seconds, bool attenuated)
{
    float lo = minPosition().y;
    startAutoScroll(Vec2(m_inner->getPositionX(), lo * (1 - clampf(percent, 0, 100) / 100)), seconds, attenuated);
}

void ScrollView::scrollToPercentHorizontal(float percent, float seconds, bool attenuated)
{
    float lo = minPosition().x;
    startAutoScroll(Vec2(lo * clampf(percent, 0, 100) / 100, m_inner->getPositionY()), seconds, attenuated);
}

void ScrollView::startAutoScroll(Vec2 target, float seconds, bool attenuated)
{
    m_inertia = false;
    // With no duration this is a plain move: it drops a timed scroll under way and sends no
    // AutoscrollEnded.
    if (seconds <= 0) {
        m_autoScroll = false;
        moveContainer(target);
        return;
    }
    m_autoScroll = true;
    m_autoScrollAttenuated = attenuated;
    m_autoFrom = m_inner->getPosition();
    m_autoTo = target;
    m_autoDuration = seconds;
    m_autoElapsed = 0;
}

void ScrollView::stopAutoScroll() { m_autoScroll = false; }

// Does nothing inside the bounds. A y below the target means the content was pulled past its top,
// a y above it past its bottom. The way back is an eased timed scroll, which a new press can stop.
void ScrollView::startBounceBack()
{
    Vec2 pos = m_inner->getPosition();
    Vec2 target = clampPosition(pos);
    if (target == pos)
        return;
    if (pos.y < target.y)
        emit(EventType::BounceTop);
    if (pos.y > target.y)
        emit(EventType::BounceBottom);
    if (pos.x > target.x)
        emit(EventType::BounceLeft);
    if (pos.x < target.x)
        emit(EventType::BounceRight);
    startAutoScroll(target, kBounceBackDuration, true);
}

// ---------------------------------------------------------------- touches

bool ScrollView::onTouchBegan(Touch* touch, Event* event)
{
    if (!Layout::onTouchBegan(touch, event))
        return false;
    handlePress(touch);
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event)
{
    Layout::onTouchMoved(touch, event);
    handleMove(touch);
}

void ScrollView::onTouchEnded(Touch* touch, Event* event)
{
    Layout::onTouchEnded(touch, event);
    handleRelease(touch);
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event)
{
    Layout::onTouchCancelled(touch, event);
    handleRelease(touch);
}

// Sees the touches of child widgets, so a drag begun on a button can scroll the view. The press is
// recorded at once, but nothing moves until travel along the scrolling direction passes
// kChildFocusCancelOffset; in a vertical list 50 points sideways and 3 down count as 3. Once taken
// over, the drag stays ours until the touch ends.
void ScrollView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    switch (type) {
    case TouchEventType::Began:
        handlePress(touch);
        m_childTakenOver = false;
        break;
    case TouchEventType::Moved:
        // Only travel along the scrolling direction counts, so a horizontal slider
        // in a vertical list keeps its drag.
        if (!m_childTakenOver &&
            restrictToDirection(touch->getLocation() - sender->getTouchBeganPosition()).length() >
                kChildFocusCancelOffset) {
            m_childTakenOver = true;
        }
        if (m_childTakenOver) {
            // The drag is ours now: the child must not click on release.
            sender->setHighlighted(false);
            handleMove(touch);
        }
        break;
    case TouchEventType::Ended:
    case TouchEventType::Canceled:
        handleRelease(touch);
        m_childTakenOver = false;
        break;
    }
    Layout::interceptTouchEvent(type, sender, touch);
}

void ScrollView::handlePress(Touch* touch)
{
    if (m_direction == Direction::None)
        return;
    stopAutoScroll();
    m_inertia = false;
    m_velocity = Vec2();
    m_dragging = true;
    m_activeTouch = touch;
    m_moves.clear();
    m_lastMoveClock = m_clock;
    m_barIdle = 0;
}

void ScrollView::handleMove(Touch* touch)
{
    if (!m_dragging || touch != m_activeTouch)
        return;
    Vec2 delta = restrictToDirection(touch->getDelta());
    if (delta == Vec2())
        return;
    // m_clock advances only in update(), so further moves within one frame record a time of 0. A
    // long rest counts as kInertiaIdle at most, which keeps one pause from flattening the average.
    m_moves.push_back(Move{delta, std::min(m_clock - m_lastMoveClock, kInertiaIdle)});
    if (m_moves.size() > kRememberedMoves)
        m_moves.pop_front();
    m_lastMoveClock = m_clock;
    dragBy(delta);
    emit(EventType::Scrolling);
}

void ScrollView::handleRelease(Touch* touch)
{
    if (!m_dragging || touch != m_activeTouch)
        return;
    m_dragging = false;
    m_activeTouch = nullptr;
    // The bounds come before inertia: a release past an edge goes back at once instead of flying
    // on.
    if (isOutOfBounds()) {
        if (m_bounce)
            startBounceBack();
        else
            moveContainer(clampPosition(m_inner->getPosition()));
        return;
    }
    if (!m_inertiaEnabled)
        return;
    Vec2 v = releaseVelocity();
    if (v.length() > kInertiaMinSpeed) {
        m_velocity = v;
        m_inertia = true;
    }
}

void ScrollView::dragBy(Vec2 delta)
{
    Vec2 pos = m_inner->getPosition();
    if (!m_bounce) {
        moveContainer(clampPosition(pos + delta));
        return;
    }
    Vec2 lo = minPosition();
    Size view = getContentSize();
    auto axis = [](float p, float d, float low, float limit) {
        // Past an edge the content follows the finger at half speed, and never further than a view.
        bool outward = (p <= low && d < 0) || (p >= 0 && d > 0);
        // The test uses the position before the move, so the step that crosses the edge runs at
        // full speed: from y = -5 a drag of 20 reaches 15, and the next 20 adds only 10.
        if (outward)
            d *= 0.5f;
        return clampf(p + d, low - limit, limit);
    };
    moveContainer(Vec2(axis(pos.x, delta.x, lo.x, view.width), axis(pos.y, delta.y, lo.y, view.height)));
}

// Averages the remembered moves: five of 10 points, each taking 1/60 s, give 50 / (5/60) = 600
// points a second. A finger that rested longer than kInertiaIdle gives zero. Above the top speed
// the whole vector is scaled, which keeps its direction.
Vec2 ScrollView::releaseVelocity() const
{
    if (m_moves.empty() || m_clock - m_lastMoveClock > kInertiaIdle)
        return {};
    Vec2 distance;
    float time = 0;
    for (const Move& m : m_moves) {
        distance += m.delta;
        time += m.dt;
    }
    // Moves that arrived within one frame still took about a frame.
    Vec2 v = distance / std::max(time, kFrame);
    float speed = v.length();
    return speed > kInertiaMaxSpeed ? v * (kInertiaMaxSpeed / speed) : v;
}

// ---------------------------------------------------------------- stepping

void ScrollView::update(float dt)
{
    m_clock += dt;
    if (m_autoScroll) {
        m_autoElapsed += dt;
        float p = m_autoDuration > 0 ? std::min(1.f, m_autoElapsed / m_autoDuration) : 1.f;
        // Cubic ease-out: at half the time, p = 0.5 gives 1 - 0.125 = 0.875 of the way.
        float eased = m_autoScrollAttenuated ? 1 - (1 - p) * (1 - p) * (1 - p) : p;
        moveContainer(p >= 1 ? m_autoTo : Vec2::lerp(m_autoFrom, m_autoTo, eased));
        if (p >= 1) {
            // Cleared before the event, so a callback that starts another scroll is not cancelled
            // by this line.
            m_autoScroll = false;
            emit(EventType::AutoscrollEnded);
        }
    } else if (m_inertia) {
        stepInertia(dt);
    }
    if (m_dragging || m_autoScroll || m_inertia)
        m_barIdle = 0;
    else
        m_barIdle += dt;
}

void ScrollView::stepInertia(float dt)
{
    Vec2 lo = minPosition();
    Vec2 pos = m_inner->getPosition() + restrictToDirection(m_velocity) * dt;
    if (!m_bounce) {
        Vec2 clamped = clampPosition(pos);
        // Hitting an edge stops that axis dead.
        if (clamped.x != pos.x)
            m_velocity.x = 0;
        if (clamped.y != pos.y)
            m_velocity.y = 0;
        pos = clamped;
    }
    moveContainer(pos);
    bool outside = pos.x < lo.x || pos.x > 0 || pos.y < lo.y || pos.y > 0;
    // The power ties damping to time rather than to the number of frames: a step of 1/30 s gives
    // 0.95 squared, or 0.9025.
    float damping = std::pow(outside ? kOverscrollDampingPerFrame : kInertiaDampingPerFrame, dt * 60.f);
    m_velocity *= damping;
    if (m_velocity.length() < kInertiaMinSpeed) {
        m_inertia = false;
        m_velocity = Vec2();
        // Outside the bounds the motion is not over, so the bounce-back starts instead of
        // AutoscrollEnded going out.
        if (outside)
            startBounceBack();
        else
            emit(EventType::AutoscrollEnded);
    }
}

void ScrollView::emit(EventType type)
{
    if (m_eventCallback) {
            m_eventCallback(this, type);
    }
}

// ---------------------------------------------------------------- scroll bars

uint8_t ScrollView::getScrollBarOpacityNow() const
{
    if (!m_barAutoHide || m_barIdle <= m_barAutoHideTime)
        return m_barOpacity;
    // Falls in a straight line to 0 over kBarFadeTime: 0.05 s into the fade, a bar opacity of 200
    // gives about 150.
    float fade = 1 - (m_barIdle - m_barAutoHideTime) / kBarFadeTime;
    return static_cast<uint8_t>(m_barOpacity * clampf(fade, 0, 1));
}

Rect ScrollView::getVerticalScrollBarRect() const
{
    Size view = getContentSize(), inner = m_inner->getContentSize();
    if (!canScrollY() || inner.height <= view.height)
        return {};
    float margin = m_barWidth, track = view.height - 2 * margin;
    if (track <= 0)
        return {};
    // The length mirrors the visible share, at least twice the bar width and at most the track.
    // For a view of 300 over 1000 and a bar width of 4, the track is 292 and the length 87.6; the
    // bar spans 208.4 to 296 at the top and 4 to 91.6 at the bottom.
    float length = std::min(track, std::max(track * view.height / inner.height, 2 * m_barWidth));
    float progress = clampf(getScrolledPercentVertical() / 100, 0, 1); // 0 at the top
    float top = view.height - margin - progress * (track - length);
    return Rect(view.width - margin - m_barWidth, top - length, m_barWidth, length);
}

Rect ScrollView::getHorizontalScrollBarRect() const
{
    Size view = getContentSize(), inner = m_inner->getContentSize();
    if (!canScrollX() || inner.width <= view.width)
        return {};
    float margin = m_barWidth, track = view.width - 2 * margin;
    if (track <= 0)
        return {};
    float length = std::min(track, std::max(track * view.width / inner.width, 2 * m_barWidth));
    // Clamped because overscroll takes the percentage outside 0 to 100, which would push the bar
    // off its track.
    float progress = clampf(getScrolledPercentHorizontal() / 100, 0, 1);
    return Rect(margin + progress * (track - length), margin, length, m_barWidth);
}

void ScrollView::visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty)
{
    if (!isVisible())
        return;
    Layout::visit(renderer, parentToWorld, parentDirty);
    // The base visit has popped its scissor by now, so the bars are not clipped and are sent after
    // the content. They do not pass through the base visit, hence the visibility test of our own
    // above.
    drawScrollBars(renderer, getNodeToParentTransform().then(parentToWorld));
}

void ScrollView::drawScrollBars(Renderer& renderer, const AffineTransform& nodeToWorld)
{
    if (!m_barEnabled)
        return;
    auto alpha = static_cast<uint8_t>(getScrollBarOpacityNow() * getDisplayedOpacity() / 255);
    if (alpha == 0)
        return;
    Color4B color(m_barColor, alpha);
    Quad quads[2];
    size_t count = 0;
    for (const Rect& r : {getVerticalScrollBarRect(), getHorizontalScrollBarRect()}) {
        if (r.isEmpty())
            continue;
        Quad& q = quads[count++];
        q.bl = {nodeToWorld.apply(Vec2(r.getMinX(), r.getMinY())), color};
        q.br = {nodeToWorld.apply(Vec2(r.getMaxX(), r.getMinY())), color};
        q.tl = {nodeToWorld.apply(Vec2(r.getMinX(), r.getMaxY())), color};
        q.tr = {nodeToWorld.apply(Vec2(r.getMaxX(), r.getMaxY())), color};
    }
    if (count == 0)
        return;
    renderer.drawQuads(DrawState(nullptr, BlendFunc::alphaNonPremultiplied(), nullptr, getGlobalZOrder()), quads,
                       count);
}

} // namespace engine::ui
