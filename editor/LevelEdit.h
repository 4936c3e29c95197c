// One level file open in the editor: its four edited sections (routes, tower
// places, pre-placed units, decorations) as values, the edits the section
// editors make to them, one undo history, and the file's text written back
// with only the sections that changed rewritten. Every other byte of the file
// stays as it was.
#pragma once
#include "editor/XmlTree.h"
#include "engine/base/Math.h"
#include "units/UnitTypes.h"

#include <string>
#include <vector>

class LevelEdit {
public:
    static constexpr int kMaxRoutes = 10;
    static constexpr float kSideLaneOffset = 25;
    enum class Lane { Main = 0, Left = 1, Right = 2 };

    // False (with the reason) when the text is not a level file.
    bool load(std::string text, std::string& error);
    [[nodiscard]] bool isLoaded() const { return m_loaded; }

    // The file's text with every changed section rewritten in the file's own indentation.
    [[nodiscard]] std::string write() const;
    // Whether a section differs from the file as loaded (or last saved).
    [[nodiscard]] bool isModified() const;
    // The written text became the file: it is the new base for isModified.
    void markSaved(std::string text);

    // Undo and redo: each begin/commit pair, or each single edit call, is one step.
    void begin();
    // Ends a step begun with begin(); a step that changed nothing is dropped.
    void commit();
    // Drops the step begun, restoring what was before it.
    void cancel();
    bool undo();
    bool redo();
    [[nodiscard]] bool canUndo() const { return !m_undo.empty(); }
    [[nodiscard]] bool canRedo() const { return !m_redo.empty(); }

    // Routes, in file order.
    [[nodiscard]] int routeCount() const { return static_cast<int>(m_routes.children.size()); }
    [[nodiscard]] std::vector<engine::Vec2> lane(int route, Lane lane) const;
    [[nodiscard]] UnitLayer routeLayer(int route) const;
    // The number the waves and units use for it.
    [[nodiscard]] int routeName(int route) const;
    // True when the creeps walk it from its last point to its first.
    [[nodiscard]] bool isReverted(int route) const;
    // The new route's index, or -1 when there are kMaxRoutes already.
    int addRoute(UnitLayer layer);
    void removeRoute(int route);
    // Main-lane edits; the side lanes follow.
    void moveMainPoint(int route, int point, engine::Vec2 delta);
    void moveSegment(int route, int first, engine::Vec2 delta);
    // Inserts after point `after`; the new point's index.
    int insertMainPoint(int route, int after, engine::Vec2 position);
    void removeMainPoint(int route, int point);

    // Tower places.
    struct Place {
        engine::Vec2 position;
        bool active = true;
        float radius = 1;
        std::string name;
    };
    [[nodiscard]] std::vector<Place> places() const;
    int addPlace(engine::Vec2 position, bool active);
    void movePlace(int place, engine::Vec2 delta);
    void removePlace(int place);

    // Decorations and pre-placed units: an element name (a decoration) or a unit file name, and a position.
    struct Item {
        std::string name;
        engine::Vec2 position;
    };
    [[nodiscard]] std::vector<Item> decorations() const;
    int addDecoration(const std::string& name, engine::Vec2 position);
    void moveDecoration(int decoration, engine::Vec2 delta);
    void removeDecoration(int decoration);

    [[nodiscard]] std::vector<Item> units() const;
    int addUnit(const std::string& name, engine::Vec2 position);
    void moveUnit(int unit, engine::Vec2 delta);
    void removeUnit(int unit);

    // The side lanes of the main lane, each point moved along (left) or against
    // (right) the normals of the segments arriving at and leaving it.
    [[nodiscard]] static std::vector<engine::Vec2> sideLane(const std::vector<engine::Vec2>& main, Lane side);

private:
    struct Sections {
        XmlElement routes, decorations, towerplaces, units;
        bool operator==(const Sections&) const = default;
    };
    // A single edit is a step of its own unless a begin() is open.
    class Step;

    [[nodiscard]] Sections sections() const { return {m_routes, m_decorations, m_places, m_units}; }
    void restore(const Sections& s);
    [[nodiscard]] XmlElement* routeLane(int route, Lane lane);
    void rebuildSideLanes(int route);
    [[nodiscard]] static engine::Vec2 unitPosition(const XmlElement& unit);
    static void setUnitPosition(XmlElement& unit, engine::Vec2 position);

    bool m_loaded = false;
    std::string m_text;
    Sections m_base; // as the text has them
    XmlElement m_routes{"routes", {}, {}};
    XmlElement m_decorations{"decorations", {}, {}};
    XmlElement m_places{"towerplaces", {}, {}};
    XmlElement m_units{"units", {}, {}};
    std::vector<Sections> m_undo;
    std::vector<Sections> m_redo;
    std::vector<Sections> m_open; // steps begun and not yet committed
};
