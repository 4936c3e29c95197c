// A clipping layout whose children sit on a larger inner container that the
// player drags vertically, horizontally or both. The container stays inside
// the view except while bouncing: with bounce on, a drag may pull it past an
// edge (with resistance) and it springs back on release; with inertia on, a
// flick keeps it moving and slowing frame by frame. A thin scroll bar shows
// where the view is and can hide itself when scrolling stops. Everything moves
// in update(), so stepping the scheduler replays a gesture exactly.
#pragma once
#include "engine/ui/Layout.h"

#include <deque>
#include <functional>

namespace engine::ui {

class ScrollView : public Layout {
public:
    enum class Direction { None, Vertical, Horizontal, Both };
    enum class EventType {
        ScrollToTop,
        ScrollToBottom,
        ScrollToLeft,
        ScrollToRight,
        Scrolling,
        BounceTop,
        BounceBottom,
        BounceLeft,
        BounceRight,
        ContainerMoved,
        AutoscrollEnded,
    };
    using EventCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kBounceBackDuration = 0.3f;
    // A drag this far (points) from where it started on a child widget becomes a scroll.
    static constexpr float kChildFocusCancelOffset = 10.f;

    static IntrusivePtr<ScrollView> create();
    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    void setDirection(Direction direction) { m_direction = direction; }
    [[nodiscard]] Direction getDirection() const { return m_direction; }

    [[nodiscard]] Layout* getInnerContainer() const { return m_inner.get(); }
    // At least the view's size; a new size shows the container's top-left corner.
    void setInnerContainerSize(const Size& size);
    [[nodiscard]] const Size& getInnerContainerSize() const;
    // Clamped so that the container covers the view.
    void setInnerContainerPosition(Vec2 pos);
    [[nodiscard]] Vec2 getInnerContainerPosition() const;
    void setContentSize(const Size& size) override;

    // Children go onto the inner container.
    using Layout::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void setBounceEnabled(bool enabled) { m_bounce = enabled; }
    [[nodiscard]] bool isBounceEnabled() const { return m_bounce; }
    void setInertiaScrollEnabled(bool enabled) { m_inertiaEnabled = enabled; }
    [[nodiscard]] bool isInertiaScrollEnabled() const { return m_inertiaEnabled; }

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // 0 is the top (left), 100 the bottom (right).
    void jumpToPercentVertical(float percent);
    void jumpToPercentHorizontal(float percent);
    // Animated: over seconds, slowing towards the end when attenuated.
    void scrollToTop(float seconds, bool attenuated);
    void scrollToBottom(float seconds, bool attenuated);
    void scrollToLeft(float seconds, bool attenuated);
    void scrollToRight(float seconds, bool attenuated);
    void scrollToPercentVertical(float percent, float seconds, bool attenuated);
    void scrollToPercentHorizontal(float percent, float seconds, bool attenuated);
    void stopAutoScroll();
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] bool isAutoScrolling() const { return m_autoScroll; }
    [[nodiscard]] bool isInertiaScrolling() const { return m_inertia; }
    [[nodiscard]] Vec2 getInertiaVelocity() const { return m_velocity; }
    // Where the container is between its top (0) and bottom (100); outside while bouncing.
    [[nodiscard]] float getScrolledPercentVertical() const;
    [[nodiscard]] float getScrolledPercentHorizontal() const;

    void setScrollBarEnabled(bool enabled) { m_barEnabled = enabled; }
    [[nodiscard]] bool isScrollBarEnabled() const { return m_barEnabled; }
    void setScrollBarWidth(float width) { m_barWidth = width; }
    [[nodiscard]] float getScrollBarWidth() const { return m_barWidth; }
    void setScrollBarColor(Color3B color) { m_barColor = color; }
    [[nodiscard]] Color3B getScrollBarColor() const { return m_barColor; }
    void setScrollBarOpacity(uint8_t opacity) { m_barOpacity = opacity; }
    [[nodiscard]] uint8_t getScrollBarOpacity() const { return m_barOpacity; }
    void setScrollBarAutoHideEnabled(bool enabled) { m_barAutoHide = enabled; }
    [[nodiscard]] bool isScrollBarAutoHideEnabled() const { return m_barAutoHide; }
    // Seconds of stillness before the bar fades out.
    void setScrollBarAutoHideTime(float seconds) { m_barAutoHideTime = seconds; }
    [[nodiscard]] float getScrollBarAutoHideTime() const { return m_barAutoHideTime; }
    // The bar's opacity this frame (after auto-hide).
    [[nodiscard]] uint8_t getScrollBarOpacityNow() const;
    // The bars in the view's space; empty when the content does not scroll that way.
    [[nodiscard]] Rect getVerticalScrollBarRect() const;
    [[nodiscard]] Rect getHorizontalScrollBarRect() const;

    void addEventListener(EventCallback callback) { m_eventCallback = std::move(callback); }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

    void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) override;

private:
    struct Move {
        Vec2 delta;
        float dt;
    };

    [[nodiscard]] bool canScrollX() const { return m_direction == Direction::Horizontal || m_direction == Direction::Both; }
    [[nodiscard]] bool canScrollY() const { return m_direction == Direction::Vertical || m_direction == Direction::Both; }
    [[nodiscard]] Vec2 minPosition() const;
    [[nodiscard]] Vec2 clampPosition(Vec2 pos) const;
    [[nodiscard]] bool isOutOfBounds() const;
    [[nodiscard]] Vec2 restrictToDirection(Vec2 v) const;

    void handlePress(Touch* touch);
    void handleMove(Touch* touch);
    void handleRelease(Touch* touch);
    void dragBy(Vec2 delta);
    void moveContainer(Vec2 pos);
    void startAutoScroll(Vec2 target, float seconds, bool attenuated);
    void startBounceBack();
    [[nodiscard]] Vec2 releaseVelocity() const;
    void stepInertia(float dt);
    void emit(EventType type);
    void drawScrollBars(Renderer& renderer, const AffineTransform& nodeToWorld);

    IntrusivePtr<Layout> m_inner;
    Direction m_direction = Direction::Vertical;
    bool m_bounce = false;
    bool m_inertiaEnabled = true;
    EventCallback m_eventCallback;

    float m_clock = 0;
    bool m_dragging = false;
    bool m_childTakenOver = false;
    const Touch* m_activeTouch = nullptr; // identity only
    std::deque<Move> m_moves;
    float m_lastMoveClock = 0;

    bool m_inertia = false;
    Vec2 m_velocity;

    bool m_autoScroll = false;
    bool m_autoScrollAttenuated = true;
    Vec2 m_autoFrom, m_autoTo;
    float m_autoDuration = 0, m_autoElapsed = 0;

    bool m_barEnabled = true;
    float m_barWidth = 4;
    Color3B m_barColor{52, 65, 87};
    uint8_t m_barOpacity = 100;
    bool m_barAutoHide = true;
    float m_barAutoHideTime = 0.2f;
    float m_barIdle = 1e9f; // hidden until the first scroll when auto-hiding
};

} // namespace engine::ui
