/*
 * Holds a level's routes, decorations, tower places and units as editable element trees beside the
 * XML text they came from. load() fills the trees and keeps a base copy; the edit methods change
 * them by index inside a step, which commit() turns into one undo entry; write() compares the
 * trees with the base to find the sections whose text has to be replaced. Undo and redo swap whole
 * snapshots of the four sections, so an edit needs no inverse of its own. An edit to a route's
 * main lane also rebuilds its left and right lanes.
 */
#include "editor/LevelEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Indexed by the numeric value of Lane, so the order must follow that enum; addRoute() also relies
// on "main" being first.
constexpr const char* kLaneTags[] = {"main", "left", "right"};

engine::Vec2 positionOf(const XmlElement& element) { return {element.number("x"), element.number("y")}; }

// Moves the element, keeping the text of a coordinate the move did not change.
void setPosition(XmlElement& element, engine::Vec2 position)
{
    const engine::Vec2 old = positionOf(element);
    // Compared as formatted text, so a purely horizontal move leaves the file's own spelling of y
    // alone. The attribute test is for new elements: without it, a point placed where a missing
    // coordinate already reads would get no attribute.
    if (formatCoordinate(old.x) != formatCoordinate(position.x) || !element.attribute("x"))
        element.set("x", formatCoordinate(position.x));
    if (formatCoordinate(old.y) != formatCoordinate(position.y) || !element.attribute("y"))
        element.set("y", formatCoordinate(position.y));
}

XmlElement pointAt(engine::Vec2 position)
{
    XmlElement point{"point", {}, {}};
    setPosition(point, position);
    return point;
}

// Judges by the first character alone: "yes", "true" and "1" are true; "no", an empty text and a
// missing attribute are false.
bool isTrue(const std::string* text)
{
    return text && !text->empty() && std::string_view("1tTyY").find(text->front()) != std::string_view::npos;
}

bool valid(int index, const XmlElement& section)
{
    return index >= 0 && index < static_cast<int>(section.children.size());
}

} // namespace

// Opens a step for one edit call unless the caller has one open already.
class LevelEdit::Step {
public:
    // Ownership is settled once, on entry. When the caller has called begin(), as for a drag made
    // of many small moves, this step does nothing and the whole drag becomes one undo entry.
    explicit Step(LevelEdit& edit) : m_edit(edit), m_own(edit.m_open.empty())
    {
        if (m_own)
            m_edit.begin();
    }
    ~Step()
    {
        if (m_own)
            m_edit.commit();
    }
    // A copy would commit a second time for a single begin().
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

private:
    LevelEdit& m_edit;
    bool m_own;
};

// Both checks come before the first member is changed, so a failed load leaves the current level
// and its undo history as they were, with the reason in error.
bool LevelEdit::load(std::string text, std::string& error)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) {
        error = std::string("not XML: ") + parsed.description() + " at byte " + std::to_string(parsed.offset);
        return false;
    }
    if (!layoutOf(text)) {
        error = "not one root element with an end tag of its own";
        return false;
    }
    const pugi::xml_node root = doc.document_element();
    // A section the file lacks becomes an empty element with the right tag, so the edit methods
    // can add to it. It equals its base until something is added, and so write() leaves it out.
    auto section = [&](const char* tag) {
        const pugi::xml_node node = root.child(tag);
        return node ? toXmlElement(node) : XmlElement{tag, {}, {}};
    };
    restore({section("routes"), section("decorations"), section("towerplaces"), section("units")});
    // Taken from the parsed trees rather than the text, so that isModified() and write() compare
    // like with like.
    m_base = sections();
    m_text = std::move(text);
    m_undo.clear();
    m_redo.clear();
    m_open.clear();
    m_loaded = true;
    return true;
}

void LevelEdit::restore(const Sections& s)
{
    m_routes = s.routes;
    m_decorations = s.decorations;
    m_places = s.towerplaces;
    m_units = s.units;
}

std::string LevelEdit::write() const
{
    const std::optional<XmlTextLayout> layout = layoutOf(m_text);
    if (!layout)
        return m_text;
    struct Splice {
        size_t begin, end;
        std::string text;
    };
    std::vector<Splice> splices;
    const std::pair<const XmlElement*, const XmlElement*> order[] = {
        {&m_routes, &m_base.routes},
        {&m_decorations, &m_base.decorations},
        {&m_places, &m_base.towerplaces},
        {&m_units, &m_base.units},
    };
    // A section missing from the file goes on a line of its own before the root's end tag.
    const size_t lineStart = m_text.rfind('\n', layout->rootClose);
    // True when only blanks stand between the last line break and the root's end tag. A new
    // section then gets a whole line above that tag; otherwise, as in a file written on one line,
    // it goes directly in front of the tag.
    const bool ownLine = lineStart != std::string::npos &&
                         m_text.find_first_not_of(" \t", lineStart + 1) == layout->rootClose;
    const size_t insertAt = ownLine ? lineStart + 1 : layout->rootClose;
    for (const auto& [now, base] : order) {
        // An unchanged section is not written out again, so its comments and spacing in the file
        // survive.
        if (*now == *base)
            continue;
        const std::string text = writeXmlElement(*now, layout->indent, 1, layout->newline);
        const std::string& tag = now->tag; // clang 14 cannot capture a structured binding
        auto found = std::find_if(layout->children.begin(), layout->children.end(),
                                  [&](const XmlTextLayout::Child& c) { return c.tag == tag; });
        if (found != layout->children.end())
            splices.push_back({found->begin, found->end, text});
        else if (ownLine)
            splices.push_back({insertAt, insertAt, layout->indent + text + layout->newline});
        else
            splices.push_back({insertAt, insertAt, text});
    }
    // From the back, so the earlier offsets stay true; inserts at one place keep their order.
    std::stable_sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin > b.begin; });
    std::string out = m_text;
    size_t lastInsert = std::string::npos;
    std::string pending;
    for (const Splice& s : splices) {
        if (s.begin == s.end && s.begin == insertAt) {
            lastInsert = s.begin;
            pending += s.text;
            continue;
        }
        out.replace(s.begin, s.end - s.begin, s.text);
    }
    if (lastInsert != std::string::npos)
        out.insert(lastInsert, pending);
    return out;
}

// Compares content, not history: undoing back to the loaded or saved state makes the level
// unmodified again.
bool LevelEdit::isModified() const { return !(sections() == m_base); }

// Makes the saved text the new base while keeping the history, so steps from before the save can
// still be undone. load() clears both stacks, which is why they are moved aside first. If the text
// does not load, the old base stays and the level still counts as modified.
void LevelEdit::markSaved(std::string text)
{
    std::string error;
    std::vector<Sections> undo = std::move(m_undo), redo = std::move(m_redo);
    const Sections now = sections();
    if (load(std::move(text), error))
        restore(now);
    m_undo = std::move(undo);
    m_redo = std::move(redo);
}

void LevelEdit::begin() { m_open.push_back(sections()); }

// Closes the innermost step. With three nested begin() calls, the first two commits just drop
// their snapshots and the third records the state from before the first begin(). A step that
// changed nothing adds no entry and leaves redo intact.
void LevelEdit::commit()
{
    if (m_open.empty())
        return;
    Sections before = std::move(m_open.back());
    m_open.pop_back();
    if (!m_open.empty() || before == sections())
        return;
    m_undo.push_back(std::move(before));
    m_redo.clear();
}

// Goes back to the innermost begin() only; an outer step stays open and keeps its own snapshot.
void LevelEdit::cancel()
{
    if (m_open.empty())
        return;
    restore(m_open.back());
    m_open.pop_back();
}

// Refused while a step is open, since that step's snapshot would no longer describe the state just
// before its edits.
bool LevelEdit::undo()
{
    if (m_undo.empty() || !m_open.empty())
        return false;
    m_redo.push_back(sections());
    restore(m_undo.back());
    m_undo.pop_back();
    return true;
}

bool LevelEdit::redo()
{
    if (m_redo.empty() || !m_open.empty())
        return false;
    m_undo.push_back(sections());
    restore(m_redo.back());
    m_redo.pop_back();
    return true;
}

std::vector<engine::Vec2> LevelEdit::lane(int route, Lane which) const
{
    std::vector<engine::Vec2> points;
    if (!valid(route, m_routes))
        return points;
    if (const XmlElement* lane = m_routes.children[route].child(kLaneTags[static_cast<int>(which)]))
        for (const XmlElement& point : lane->children)
            points.push_back(positionOf(point));
    return points;
}

// A bad index counts as earth; a route without a type passes an empty text on to strToUnitLayer().
UnitLayer LevelEdit::routeLayer(int route) const
{
    if (!valid(route, m_routes))
        return UnitLayer::earth;
    const std::string* type = m_routes.children[route].attribute("type");
    return strToUnitLayer(type ? *type : "");
}

int LevelEdit::routeName(int route) const
{
    return valid(route, m_routes) ? static_cast<int>(m_routes.children[route].number("name", 0)) : -1;
}

bool LevelEdit::isReverted(int route) const
{
    return valid(route, m_routes) && isTrue(m_routes.children[route].attribute("revert"));
}

// Returns the new route's index, or -1 when the level already has kMaxRoutes. The index is not the
// name: with routes named 0 and 2, the new one has index 2 and name 3.
int LevelEdit::addRoute(UnitLayer layer)
{
    if (routeCount() >= kMaxRoutes)
        return -1;
    // Past the highest name: a removed route's number is not handed on to another road.
    int name = 0;
    for (int i = 0; i < routeCount(); ++i)
        name = std::max(name, routeName(i) + 1);
    Step step(*this);
    XmlElement route{"route", {{"name", std::to_string(name)}, {"type", unitLayerToStr(layer)}}, {}};
    for (const char* tag : kLaneTags)
        route.children.push_back({tag, {}, {}});
    route.children[0].children = {pointAt({100, 384}), pointAt({900, 384})};
    m_routes.children.push_back(std::move(route));
    // Only after the push, because the rebuild finds the route by its index.
    rebuildSideLanes(routeCount() - 1);
    return routeCount() - 1;
}

void LevelEdit::removeRoute(int route)
{
    if (!valid(route, m_routes))
        return;
    Step step(*this);
    m_routes.children.erase(m_routes.children.begin() + route);
}

// Adds the lane when the route lacks it, and returns null only for a bad route index. The pointer
// leads into the route's child vector, so adding another lane may invalidate it; callers finish
// with it before they call rebuildSideLanes().
XmlElement* LevelEdit::routeLane(int route, Lane which)
{
    if (!valid(route, m_routes))
        return nullptr;
    XmlElement& element = m_routes.children[route];
    const char* tag = kLaneTags[static_cast<int>(which)];
    if (XmlElement* found = element.child(tag))
        return found;
    element.children.push_back({tag, {}, {}});
    return &element.children.back();
}

void LevelEdit::moveMainPoint(int route, int point, engine::Vec2 delta)
{
    XmlElement* main = routeLane(route, Lane::Main);
    if (!main || !valid(point, *main))
        return;
    Step step(*this);
    setPosition(main->children[point], positionOf(main->children[point]) + delta);
    rebuildSideLanes(route);
}

// Shifts points first and first + 1 by the same delta, so the segment keeps its length and
// direction. The last point starts no segment and is refused.
void LevelEdit::moveSegment(int route, int first, engine::Vec2 delta)
{
    XmlElement* main = routeLane(route, Lane::Main);
    if (!main || !valid(first, *main) || !valid(first + 1, *main))
        return;
    Step step(*this);
    for (int i : {first, first + 1})
        setPosition(main->children[i], positionOf(main->children[i]) + delta);
    rebuildSideLanes(route);
}

// The new point lands at after + 1 and that index is returned. Passing the last point extends the
// lane; nothing can be put before the first.
int LevelEdit::insertMainPoint(int route, int after, engine::Vec2 position)
{
    XmlElement* main = routeLane(route, Lane::Main);
    if (!main || !valid(after, *main))
        return -1;
    Step step(*this);
    main->children.insert(main->children.begin() + after + 1, pointAt(position));
    rebuildSideLanes(route);
    return after + 1;
}

void LevelEdit::removeMainPoint(int route, int point)
{
    XmlElement* main = routeLane(route, Lane::Main);
    // A lane needs a start and a finish.
    if (!main || !valid(point, *main) || main->children.size() <= 2)
        return;
    Step step(*this);
    main->children.erase(main->children.begin() + point);
    rebuildSideLanes(route);
}

// Offsets each main point along the normals of the segments before and after it. For (0,0),
// (100,0), (100,100) and an offset d, the right lane is (0,-d), (100,-d), (100+d,0), (100+d,100):
// a corner yields two points, an end one.
std::vector<engine::Vec2> LevelEdit::sideLane(const std::vector<engine::Vec2>& main, Lane side)
{
    std::vector<engine::Vec2> result;
    const size_t n = main.size();
    const float sign = side == Lane::Left ? 1.f : -1.f;
    auto normal = [&](size_t from, size_t to) {
        const engine::Vec2 d = main[to] - main[from];
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Two main points on the same spot have no direction; a zero normal avoids a division by
        // zero.
        return length > 0 ? engine::Vec2(-d.y / length, d.x / length) : engine::Vec2(0, 0);
    };
    if (n < 2)
        return main;
    for (size_t i = 0; i < n; ++i) {
        // An end point has one neighbouring segment, which serves as both in and out.
        const engine::Vec2 in = normal(i == 0 ? 0 : i - 1, i == 0 ? 1 : i);
        const engine::Vec2 out = normal(i + 1 == n ? n - 2 : i, i + 1 == n ? n - 1 : i + 1);
        // On a straight run, and at both ends, the two offsets are one point.
        for (const engine::Vec2& normal : {in, out}) {
            const engine::Vec2 p = main[i] + normal * (kSideLaneOffset * sign);
            if (result.empty() || formatCoordinate(result.back().x) != formatCoordinate(p.x) ||
                formatCoordinate(result.back().y) != formatCoordinate(p.y))
                result.push_back(p);
        }
    }
    return result;
}

// Replaces whatever the side lanes held. The route index must be valid, because the result of
// routeLane() is used unchecked.
void LevelEdit::rebuildSideLanes(int route)
{
    const std::vector<engine::Vec2> main = lane(route, Lane::Main);
    for (Lane side : {Lane::Left, Lane::Right}) {
        XmlElement* element = routeLane(route, side);
        element->children.clear();
        for (const engine::Vec2& p : sideLane(main, side))
            element->children.push_back(pointAt(p));
    }
}

// Entries keep the order of the elements, so an index in this list is the one movePlace() and
// removePlace() take. Removing a place shifts the later indices down by one.
std::vector<LevelEdit::Place> LevelEdit::places() const
{
    std::vector<Place> result;
    for (const XmlElement& e : m_places.children) {
        const std::string* name = e.attribute("name");
        result.push_back({positionOf(e), isTrue(e.attribute("active")), e.number("radius", 1), name ? *name : ""});
    }
    return result;
}

int LevelEdit::addPlace(engine::Vec2 position, bool active)
{
    Step step(*this);
    XmlElement place{"place", {}, {}};
    setPosition(place, position);
    place.set("active", active ? "yes" : "no");
    place.set("radius", "1");
    place.set("name", "");
    m_places.children.push_back(std::move(place));
    return static_cast<int>(m_places.children.size()) - 1;
}

void LevelEdit::movePlace(int place, engine::Vec2 delta)
{
    if (!valid(place, m_places))
        return;
    Step step(*this);
    setPosition(m_places.children[place], positionOf(m_places.children[place]) + delta);
}

void LevelEdit::removePlace(int place)
{
    if (!valid(place, m_places))
        return;
    Step step(*this);
    m_places.children.erase(m_places.children.begin() + place);
}

std::vector<LevelEdit::Item> LevelEdit::decorations() const
{
    std::vector<Item> result;
    for (const XmlElement& e : m_decorations.children)
        result.push_back({e.tag, positionOf(e)});
    return result;
}

// The name becomes the element's tag, which is where decorations() reads it back, so it has to be
// a valid XML name.
int LevelEdit::addDecoration(const std::string& name, engine::Vec2 position)
{
    Step step(*this);
    XmlElement decoration{name, {}, {}};
    setPosition(decoration, position);
    decoration.set("z", "0");
    decoration.set("action", "");
    m_decorations.children.push_back(std::move(decoration));
    return static_cast<int>(m_decorations.children.size()) - 1;
}

void LevelEdit::moveDecoration(int decoration, engine::Vec2 delta)
{
    if (!valid(decoration, m_decorations))
        return;
    Step step(*this);
    XmlElement& e = m_decorations.children[decoration];
    setPosition(e, positionOf(e) + delta);
}

void LevelEdit::removeDecoration(int decoration)
{
    if (!valid(decoration, m_decorations))
        return;
    Step step(*this);
    m_decorations.children.erase(m_decorations.children.begin() + decoration);
}

// Reads "120.50x84.00" as 120.5 and 84: the first number ends at the separator, which is skipped
// before the second is read. Without a pos attribute, x and y are used.
engine::Vec2 LevelEdit::unitPosition(const XmlElement& unit)
{
    const std::string* pos = unit.attribute("pos");
    if (!pos)
        return positionOf(unit);
    char* end = nullptr;
    const float x = std::strtof(pos->c_str(), &end);
    while (end && *end && (*end == 'x' || *end == ',' || *end == ' '))
        ++end;
    const float y = end ? std::strtof(end, nullptr) : 0;
    return {x, y};
}

// Stores the position as pos with two decimals. Any x and y attributes stay untouched, but
// unitPosition() prefers pos from then on.
void LevelEdit::setUnitPosition(XmlElement& unit, engine::Vec2 position)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2fx%.2f", position.x, position.y);
    unit.set("pos", text);
    // An edited unit says only what differs from the defaults.
    auto number = [&](const char* name) { return unit.number(name, 0); };
    if (unit.attribute("additionalZorder") && number("additionalZorder") == 0)
        unit.erase("additionalZorder");
    for (const char* name : {"name2", "pairunitname"})
        if (const std::string* value = unit.attribute(name); value && value->empty())
            unit.erase(name);
    // Index 0 is kept, unlike a delay or velocity of 0 below; only an empty or negative index is
    // dropped.
    if (const std::string* route = unit.attribute("routeindex"); route && (route->empty() || number("routeindex") < 0))
        unit.erase("routeindex");
    for (const char* name : {"delay", "velocity"})
        if (unit.attribute(name) && number(name) <= 0)
            unit.erase(name);
}

std::vector<LevelEdit::Item> LevelEdit::units() const
{
    std::vector<Item> result;
    for (const XmlElement& e : m_units.children) {
        const std::string* name = e.attribute("name");
        result.push_back({name ? *name : "", unitPosition(e)});
    }
    return result;
}

int LevelEdit::addUnit(const std::string& name, engine::Vec2 position)
{
    Step step(*this);
    XmlElement unit{"unit", {{"name", name}}, {}};
    setUnitPosition(unit, position);
    m_units.children.push_back(std::move(unit));
    return static_cast<int>(m_units.children.size()) - 1;
}

// Goes through setUnitPosition(), so even a zero delta can change the element, by rounding its
// position or dropping default attributes, and then counts as an undo step.
void LevelEdit::moveUnit(int unit, engine::Vec2 delta)
{
    if (!valid(unit, m_units))
        return;
    Step step(*this);
    XmlElement& e = m_units.children[unit];
    setUnitPosition(e, unitPosition(e) + delta);
}

void LevelEdit::removeUnit(int unit)
{
    if (!valid(unit, m_units))
        return;
    Step step(*this);
    m_units.children.erase(m_units.children.begin() + unit);
}
