// What the editor scene asks of each section editor: draw its section of the
// level, take the touches while it is the enabled one (in map points), offer
// its own buttons, and answer Escape, Delete and a dropped file. An editor
// changes the level only through LevelEdit, so every change is one undo step.
#pragma once
#include "editor/LevelEdit.h"
#include "engine/nodes/DrawNode.h"
#include "engine/scene/Node.h"

#include <functional>
#include <string>
#include <vector>

class SectionEditor : public engine::Node {
public:
    struct Button {
        std::string title;
        std::function<void()> action;
        bool highlighted = false;
    };

    bool init() override;
    // The level to show and edit; null shows nothing.
    void setLevel(LevelEdit* edit);
    // Map points per screen point, so grab distances stay the same on screen at any zoom.
    void setPointsPerPixel(float value) { m_pointsPerPixel = value; }
    // Redraws from the level (after an edit, undo or redo).
    virtual void refresh() = 0;
    // True when the touch grabbed something: its moves and end come here too.
    virtual bool touchBegan(engine::Vec2 point, float time) = 0;
    virtual void touchMoved(engine::Vec2 delta);
    virtual void touchEnded(engine::Vec2 point, float time);
    // Escape: drops the drag in progress or the armed tool; false when there was none.
    virtual bool cancel();
    // Delete: false when nothing is selected.
    virtual bool removeSelected() { return false; }
    [[nodiscard]] virtual std::vector<Button> buttons() = 0;
    // A file let go over the map; false when this editor does not take files.
    virtual bool dropFile(const std::string& path, engine::Vec2 point) { return false; }

    // Told after every change the menu may show (routes added, a tool armed).
    std::function<void()> onMenuChanged;
    std::function<void(const std::string&)> say;

protected:
    void tell(const std::string& text)
    {
        if (say)
            say(text);
    }
    void menuChanged()
    {
        if (onMenuChanged)
            onMenuChanged();
    }
    // Starts the undo step of a drag.
    void beginDrag();
    [[nodiscard]] bool dragging() const { return m_dragging; }

    LevelEdit* m_edit = nullptr;
    float m_pointsPerPixel = 1;
    engine::IntrusivePtr<engine::DrawNode> m_draw;

private:
    bool m_dragging = false;
};

// An editor of things that stand at a point: select by touching, drag, delete,
// and an armed tool that puts a new one where the next touch lands.
class MarkerEditor : public SectionEditor {
public:
    bool touchBegan(engine::Vec2 point, float time) override;
    void touchMoved(engine::Vec2 delta) override;
    bool cancel() override;
    bool removeSelected() override;
    void refresh() override;

protected:
    [[nodiscard]] virtual std::vector<engine::Vec2> positions() const = 0;
    // How far from its point a marker can be touched, in map points.
    [[nodiscard]] virtual float reach(int marker) const = 0;
    virtual void moveMarker(int marker, engine::Vec2 delta) = 0;
    virtual void removeMarker(int marker) = 0;
    // Draws the markers into m_draw and m_pictures, both emptied first; called after every change with a level.
    virtual void drawMarkers() = 0;
    // What the armed tool adds; returns the new marker.
    virtual int addArmed(engine::Vec2 point) = 0;

    void arm(std::string tool);
    [[nodiscard]] const std::string& armed() const { return m_armed; }
    [[nodiscard]] int selected() const { return m_selected; }
    void select(int marker) { m_selected = marker; }
    // The ring a marker gets: the selection stands out.
    [[nodiscard]] engine::Color4F ring(int marker, engine::Color4F normal) const;

    engine::IntrusivePtr<engine::Node> m_pictures;

private:
    std::string m_armed;
    int m_selected = -1;
};
