/*
 * Draws a level's routes and turns touches into edits of the current route's main lane. touchBegan
 * decides what was grabbed and opens an undo step, touchMoved passes each delta on to LevelEdit
 * and redraws, and touchEnded commits the step and looks for a double tap that inserts a point.
 * Route, point and segment are kept as plain indices and lanes are read afresh from LevelEdit.
 * init has to run before refresh, which uses the labels and the draw node made there.
 */
#include "editor/PathEditor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

float distance(engine::Vec2 a, engine::Vec2 b)
{
    const engine::Vec2 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y);
}

// Projects p onto the line through a and b and clamps the result to the ends. With a (0,0), b
// (10,0) and p (13,4), t is 1.3, clamped to 1, so the distance is measured to b and is 5.
float distanceToSegment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b)
{
    const engine::Vec2 ab = b - a;
    const float length2 = ab.x * ab.x + ab.y * ab.y;
    // Two points at the same place give no direction, and the division below would be by zero.
    if (length2 <= 0)
        return distance(p, a);
    const engine::Vec2 ap = p - a;
    const float t = std::clamp((ap.x * ab.x + ap.y * ab.y) / length2, 0.f, 1.f);
    return distance(p, a + ab * t);
}

const engine::Color4F kCurrent{1.f, 0.85f, 0.2f, 1.f};
const engine::Color4F kOther{0.95f, 0.95f, 0.95f, 0.55f};
const engine::Color4F kLeft{0.35f, 0.8f, 1.f, 0.8f};
const engine::Color4F kRight{1.f, 0.45f, 0.75f, 0.8f};
const engine::Color4F kPoint{0.15f, 0.1f, 0.05f, 1.f};
const engine::Color4F kSelected{1.f, 0.2f, 0.1f, 1.f};

engine::IntrusivePtr<engine::Label> marker(const char* text)
{
    auto label = engine::Label::createWithSystemFont(text, "Arial", 20);
    label->setTextColor({255, 255, 255, 255});
    label->enableOutline({0, 0, 0, 255}, 2);
    label->setAnchorPoint({0.5f, 0});
    return label;
}

} // namespace

engine::IntrusivePtr<PathEditor> PathEditor::create()
{
    auto editor = engine::make_intrusive<PathEditor>();
    return editor->init() ? editor : nullptr;
}

bool PathEditor::init()
{
    if (!SectionEditor::init())
        return false;
    m_start = marker("START");
    m_finish = marker("FINISH");
    addChild(m_start.get(), 20);
    addChild(m_finish.get(), 20);
    return true;
}

int PathEditor::pointNear(const std::vector<engine::Vec2>& lane, engine::Vec2 point, float reach)
{
    int best = -1;
    float bestDistance = reach;
    for (int i = 0; i < static_cast<int>(lane.size()); ++i) {
        const float d = distance(lane[i], point);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int PathEditor::segmentNear(const std::vector<engine::Vec2>& lane, engine::Vec2 point, float reach)
{
    int best = -1;
    float bestSum = std::numeric_limits<float>::max();
    for (int i = 0; i + 1 < static_cast<int>(lane.size()); ++i) {
        if (distanceToSegment(point, lane[i], lane[i + 1]) >= reach)
            continue;
        // Near a corner both segments can be in reach, and the sum of the end distances picks one.
        // For the lane (0,0), (10,0), (10,40) and a touch at (9,1), both are 1 away, but the sums
        // are about 10.5 and 40.4, so the first wins.
        const float sum = distance(point, lane[i]) + distance(point, lane[i + 1]);
        if (sum < bestSum) {
            best = i;
            bestSum = sum;
        }
    }
    return best;
}

void PathEditor::selectRoute(int route)
{
    // A drag still open belongs to the route being left, so it is rolled back before the index
    // changes.
    cancel();
    m_route = route;
    m_selected = -1;
    m_lastSegment = -1;
    refresh();
    menuChanged();
}

void PathEditor::addRoute(UnitLayer layer)
{
    if (!m_edit)
        return;
    const int added = m_edit->addRoute(layer);
    if (added < 0) {
        tell("A level has at most " + std::to_string(LevelEdit::kMaxRoutes) + " routes");
        return;
    }
    selectRoute(added);
}

void PathEditor::removeRoute()
{
    if (!m_edit || m_route < 0 || m_route >= m_edit->routeCount())
        return;
    m_edit->removeRoute(m_route);
    // The index is kept while it is still valid: removing route 2 of 0 to 2 leaves two routes and
    // selects min(2, 1) = 1, and removing the only route gives -1.
    selectRoute(m_edit->routeCount() > 0 ? std::min(m_route, m_edit->routeCount() - 1) : -1);
}

void PathEditor::refresh()
{
    m_draw->clear();
    m_start->setVisible(false);
    m_finish->setVisible(false);
    if (!m_edit)
        return;
    // An undo can leave fewer routes than before. With none left this gives -1, and nothing more
    // is drawn.
    if (m_route >= m_edit->routeCount())
        m_route = m_edit->routeCount() - 1;
    if (m_route < 0 && m_edit->routeCount() > 0)
        m_route = 0;
    using Lane = LevelEdit::Lane;
    const float width = 2 * m_pointsPerPixel;
    auto polyline = [&](const std::vector<engine::Vec2>& points, float radius, engine::Color4F colour) {
        for (size_t i = 0; i + 1 < points.size(); ++i)
            m_draw->drawSegment(points[i], points[i + 1], radius, colour);
    };
    for (int r = 0; r < m_edit->routeCount(); ++r) {
        if (r == m_route)
            continue;
        polyline(m_edit->lane(r, Lane::Main), width * 0.75f, kOther);
    }
    if (m_route < 0)
        return;
    polyline(m_edit->lane(m_route, Lane::Left), width * 0.5f, kLeft);
    polyline(m_edit->lane(m_route, Lane::Right), width * 0.5f, kRight);
    const std::vector<engine::Vec2> main = m_edit->lane(m_route, Lane::Main);
    polyline(main, width, kCurrent);
    for (int i = 0; i < static_cast<int>(main.size()); ++i) {
        // The larger dark dot goes first and leaves a rim around the coloured one. At 2 map points
        // per pixel the radii are 14 and 10.
        m_draw->drawDot(main[i], kPointReach * m_pointsPerPixel + width, kPoint);
        m_draw->drawDot(main[i], kPointReach * m_pointsPerPixel, i == m_selected ? kSelected : kCurrent);
    }
    if (main.empty())
        return;
    // Creeps walk a reverted route from its last point.
    const bool reverted = m_edit->isReverted(m_route);
    const engine::Vec2 offset(0, 8 * m_pointsPerPixel);
    m_start->setPosition((reverted ? main.back() : main.front()) + offset);
    m_finish->setPosition((reverted ? main.front() : main.back()) + offset);
    m_start->setScale(m_pointsPerPixel);
    m_finish->setScale(m_pointsPerPixel);
    m_start->setVisible(true);
    m_finish->setVisible(true);
}

bool PathEditor::touchBegan(engine::Vec2 point, float)
{
    m_grab = Grab::None;
    m_moved = false;
    if (!m_edit || m_route < 0)
        return false;
    const std::vector<engine::Vec2> main = m_edit->lane(m_route, LevelEdit::Lane::Main);
    // Points are tried before segments, because a point is also the end of a segment, which would
    // otherwise take the touch.
    if (int p = pointNear(main, point, kPointReach * m_pointsPerPixel); p >= 0) {
        m_grab = Grab::Point;
        m_index = p;
        m_selected = p;
    } else if (int s = segmentNear(main, point, kSegmentReach * m_pointsPerPixel); s >= 0) {
        m_grab = Grab::Segment;
        m_index = s;
    } else {
        m_selected = -1;
        refresh();
        return false;
    }
    beginDrag();
    refresh();
    return true;
}

void PathEditor::touchMoved(engine::Vec2 delta)
{
    if (!dragging() || m_grab == Grab::None)
        return;
    m_moved = true;
    if (m_grab == Grab::Point)
        m_edit->moveMainPoint(m_route, m_index, delta);
    else
        m_edit->moveSegment(m_route, m_index, delta);
    refresh();
}

void PathEditor::touchEnded(engine::Vec2 point, float time)
{
    const Grab grab = m_grab;
    m_grab = Grab::None;
    // Commits the drag first, so a point inserted below is an undo step of its own.
    SectionEditor::touchEnded(point, time);
    if (grab != Grab::Segment || m_moved) {
        m_lastSegment = -1;
        return;
    }
    // The times are those of the touch ends: taps on one segment at 3.0 and 3.4 insert a point,
    // while a second tap at 3.6 becomes the first of a new pair.
    if (m_lastSegment == m_index && time - m_lastSegmentTap <= kDoubleTap) {
        m_selected = m_edit->insertMainPoint(m_route, m_index, point);
        m_lastSegment = -1;
        refresh();
        menuChanged();
        return;
    }
    m_lastSegment = m_index;
    m_lastSegmentTap = time;
}

// Drops one layer per call: the drag in progress, then the selection. Clearing the grab first
// means that later moves of the same touch change nothing.
bool PathEditor::cancel()
{
    m_grab = Grab::None;
    if (SectionEditor::cancel())
        return true;
    if (m_selected >= 0) {
        m_selected = -1;
        refresh();
        return true;
    }
    return false;
}

bool PathEditor::removeSelected()
{
    if (!m_edit || m_route < 0 || m_selected < 0 || dragging())
        return false;
    // A refusal still returns true, since a point was selected; false is for having nothing that
    // can be removed now.
    if (m_edit->lane(m_route, LevelEdit::Lane::Main).size() <= 2) {
        tell("A route keeps at least its START and FINISH points");
        return true;
    }
    m_edit->removeMainPoint(m_route, m_selected);
    m_selected = -1;
    refresh();
    menuChanged();
    return true;
}

std::vector<SectionEditor::Button> PathEditor::buttons()
{
    std::vector<Button> result = {
        {"Map menu", [this] {
             if (onToggleMapMenu)
                 onToggleMapMenu();
         }},
        {"Add route", [this] { addRoute(UnitLayer::earth); }},
        {"Add fly route", [this] { addRoute(UnitLayer::sky); }},
        {"Add sea route", [this] { addRoute(UnitLayer::sea); }},
        {"Remove route", [this] { removeRoute(); }},
    };
    if (!m_edit)
        return result;
    for (int r = 0; r < m_edit->routeCount(); ++r) {
        std::string title = "Route# " + std::to_string(m_edit->routeName(r));
        if (m_edit->routeLayer(r) == UnitLayer::sky)
            title += "(fly)";
        else if (m_edit->routeLayer(r) == UnitLayer::sea)
            title += "(sea)";
        // r is captured by value, so the button keeps the index from when the list was built; the
        // list has to be built again once routes are added or removed.
        result.push_back({title, [this, r] { selectRoute(r); }, r == m_route});
    }
    return result;
}
