// The map's camera: a layer the map hangs in, scrolled by one finger and
// zoomed by two (or the mouse wheel), always covering the screen. Its
// began/ended answers tell whether the gesture so far is a scroll.
#pragma once
#include "engine/input/Touch.h"
#include "engine/scene/Scene.h"

#include <map>
#include <vector>

class Scroller : public engine::Layer {
public:
    // Movement (or pinch change) after which a gesture is a scroll.
    static constexpr float kScrollDistance = 50;

    static engine::IntrusivePtr<Scroller> create();
    bool init() override;
    void update(float dt) override;

    void setVisibleSize(const engine::Size& size) { m_visible = size; }
    void setMapSize(const engine::Size& size) { m_map = size; }
    [[nodiscard]] const engine::Size& getMapSize() const { return m_map; }
    void setMaxScale(float scale) { m_maxScale = scale; }
    void setBorderBottom(float border) { m_borderBottom = border; }

    [[nodiscard]] float allowedScale(float requested) const;
    [[nodiscard]] engine::Vec2 allowedPosition(engine::Vec2 position) const;
    [[nodiscard]] float getZoom() const { return m_zoom; }
    // Zooms around a point of the layer's parent, keeping that point still.
    void zoom(float scale, const engine::Vec2& focus);
    void setScrollPosition(const engine::Vec2& position);
    [[nodiscard]] engine::Vec2 getScrollPosition() const { return m_position; }
    // Puts the node where its stored position and zoom say, at once.
    void apply();

    bool touchesBegan(const std::vector<engine::Touch*>& touches);
    void touchesMoved(const std::vector<engine::Touch*>& touches);
    bool touchesEnded(const std::vector<engine::Touch*>& touches);
    void touchesCancelled(const std::vector<engine::Touch*>& touches);
    [[nodiscard]] bool isScrolled() const { return m_scrolled; }
    [[nodiscard]] int fingers() const { return static_cast<int>(m_touches.size()); }

private:
    [[nodiscard]] float pinchDistance() const;
    [[nodiscard]] engine::Vec2 pinchCentre() const;

    engine::Size m_visible;
    engine::Size m_map{1024, 768};
    engine::Vec2 m_position;
    engine::Vec2 m_startPosition;
    float m_zoom = 1;
    float m_maxScale = 2;
    float m_borderBottom = 0;
    float m_startDistance = 0;
    float m_lastDistance = 0;
    // The fingers down, by id, at their latest locations; at most two count.
    std::map<int, engine::Vec2> m_touches;
    bool m_scrolled = false;
};
