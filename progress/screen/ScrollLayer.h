// The pan-and-zoom container of the world map: one finger drags the content,
// two fingers pinch it, the wheel zooms around the pointer. The content never
// leaves a gap at the edges and the zoom stays between the scale that fills
// the visible area and the maximum.
#pragma once
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/scene/Scene.h"
#include "framework/NodeExt.h"

#include <vector>

class ScrollLayer : public engine::Layer, public NodeExt {
public:
    static constexpr float kMoveThreshold = 50;
    static constexpr float kWheelStep = 0.2f;

    static engine::IntrusivePtr<ScrollLayer> create();
    bool init() override;
    void update(float dt) override;

    bool setProperty(std::string_view name, std::string_view value) override;

    void setContent(engine::Size size) { m_contentSize = size; }
    [[nodiscard]] engine::Size getContent() const { return m_contentSize; }
    void setVisibled(engine::Size size) { m_visibleSize = size; }
    [[nodiscard]] engine::Size getVisibled() const { return m_visibleSize; }
    void setMaxScale(float scale) { m_maxScale = scale; }
    void setMinScale(float scale) { m_minScale = scale; }
    void setBottomBorder(float border) { m_bottomBorder = border; }

    [[nodiscard]] engine::Vec2 getScrollPosition() const { return m_position; }
    // Fitted at the current scale and applied to the node at once.
    void setScrollPosition(engine::Vec2 position);
    [[nodiscard]] float getScrollScale() const { return m_scale; }
    void setScroll(float scale, engine::Vec2 anchor);
    [[nodiscard]] float fitScale(float scale) const;
    [[nodiscard]] engine::Vec2 fitPosition(engine::Vec2 position) const { return fitPosition(position, m_scale); }
    [[nodiscard]] engine::Vec2 fitPosition(engine::Vec2 position, float scale) const;

    void touchesBegan(const std::vector<engine::Touch*>& touches);
    void touchesMoved(const std::vector<engine::Touch*>& touches);
    // Whether the gesture moved the map far enough not to count as a tap.
    bool touchesEnded(const std::vector<engine::Touch*>& touches);
    void touchesCancelled(const std::vector<engine::Touch*>& touches);
    void onWheel(float delta, engine::Vec2 location);
    // The owner feeds the touches instead.
    void disableEventTouches();

    [[nodiscard]] int getTouchMode() const { return m_mode; }
    [[nodiscard]] bool isMoved() const { return m_moved; }

private:
    struct Tracked {
        engine::IntrusivePtr<engine::Touch> touch;
        engine::Vec2 last;
    };
    void startDrag();
    void startPinch();
    [[nodiscard]] float pinchDistance() const;
    void apply();

    engine::IntrusivePtr<engine::EventListener> m_listener;
    std::vector<Tracked> m_touches;
    int m_mode = 0;
    bool m_moved = false;
    float m_pinchStart = 0;
    float m_pinchLast = 0;
    float m_bottomBorder = 0;
    engine::Size m_visibleSize;
    engine::Size m_contentSize;
    float m_maxScale = 2.0f;
    float m_minScale = 0;
    engine::Vec2 m_dragStart;
    engine::Vec2 m_position;
    float m_scale = 1.0f;
};
