// The routes of a level: every route's lanes, the current route's points and
// its START and FINISH labels. A touch near a main point of the current route
// grabs the point, one on a segment grabs the segment; a second tap on a
// segment within half a second inserts a point there.
#pragma once
#include "editor/SectionEditor.h"
#include "engine/nodes/Label.h"

class PathEditor : public SectionEditor {
public:
    static engine::IntrusivePtr<PathEditor> create();
    bool init() override;

    static constexpr float kPointReach = 5;
    static constexpr float kSegmentReach = 3;
    static constexpr float kDoubleTap = 0.5f;

    void refresh() override;
    bool touchBegan(engine::Vec2 point, float time) override;
    void touchMoved(engine::Vec2 delta) override;
    void touchEnded(engine::Vec2 point, float time) override;
    bool cancel() override;
    bool removeSelected() override;
    [[nodiscard]] std::vector<Button> buttons() override;

    [[nodiscard]] int currentRoute() const { return m_route; }
    void selectRoute(int route);
    void addRoute(UnitLayer layer);
    void removeRoute();
    // Whether the buttons of the level list are shown.
    std::function<void()> onToggleMapMenu;

    // The main point of the route closer than reach to the point, or -1.
    [[nodiscard]] static int pointNear(const std::vector<engine::Vec2>& lane, engine::Vec2 point, float reach);
    // The segment (by its first point) closer than reach whose ends are nearest in sum, or -1.
    [[nodiscard]] static int segmentNear(const std::vector<engine::Vec2>& lane, engine::Vec2 point, float reach);

private:
    enum class Grab { None, Point, Segment };

    int m_route = -1;
    Grab m_grab = Grab::None;
    int m_index = -1;    // the grabbed point, or the grabbed segment's first point
    int m_selected = -1; // the point Delete removes
    bool m_moved = false;
    float m_lastSegmentTap = -1;
    int m_lastSegment = -1;
    engine::IntrusivePtr<engine::Label> m_start;
    engine::IntrusivePtr<engine::Label> m_finish;
};
