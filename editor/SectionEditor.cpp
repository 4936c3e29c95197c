/*
 * Holds the touch and drag handling the section editors share. A drag runs from beginDrag, which
 * opens an undo step in LevelEdit, to touchEnded, which commits it, or to cancel, which restores
 * the level. MarkerEditor builds on this for things that stand at a point: it keeps the selection
 * as an index into positions() and leaves the drawing and the edits to its subclasses.
 */
#include "editor/SectionEditor.h"

#include <cmath>
#include <limits>

bool SectionEditor::init()
{
    if (!engine::Node::init())
        return false;
    m_draw = engine::DrawNode::create(2);
    addChild(m_draw.get(), 10);
    return true;
}

void SectionEditor::setLevel(LevelEdit* edit)
{
    // Comes before the pointer changes, because an open drag has to be cancelled on the level it
    // was begun on, which must still exist.
    cancel();
    m_edit = edit;
    refresh();
}

void SectionEditor::beginDrag()
{
    if (!m_edit || m_dragging)
        return;
    m_edit->begin();
    m_dragging = true;
}

void SectionEditor::touchMoved(engine::Vec2) {}

void SectionEditor::touchEnded(engine::Vec2, float)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    m_edit->commit();
    menuChanged();
}

bool SectionEditor::cancel()
{
    if (!m_dragging)
        return false;
    m_dragging = false;
    if (m_edit)
        m_edit->cancel();
    refresh();
    return true;
}

void MarkerEditor::arm(std::string tool)
{
    m_armed = std::move(tool);
    menuChanged();
}

bool MarkerEditor::touchBegan(engine::Vec2 point, float)
{
    if (!m_edit)
        return false;
    if (!m_armed.empty()) {
        // The tool is cleared only after addArmed, which may read it. The add is finished before
        // beginDrag, so it and the drag that follows are two undo steps, and a cancel during the
        // drag leaves the new marker where it landed.
        const int added = addArmed(point);
        m_armed.clear();
        m_selected = added;
        menuChanged();
        refresh();
        beginDrag();
        return true;
    }
    const std::vector<engine::Vec2> all = positions();
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (int i = 0; i < static_cast<int>(all.size()); ++i) {
        const engine::Vec2 d = all[i] - point;
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        if (distance < reach(i) && distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    m_selected = best;
    refresh();
    if (best < 0)
        return false;
    beginDrag();
    return true;
}

void MarkerEditor::touchMoved(engine::Vec2 delta)
{
    if (!dragging() || m_selected < 0)
        return;
    moveMarker(m_selected, delta);
    refresh();
}

bool MarkerEditor::cancel()
{
    if (SectionEditor::cancel())
        return true;
    if (!m_armed.empty()) {
        m_armed.clear();
        menuChanged();
        return true;
    }
    if (m_selected >= 0) {
        m_selected = -1;
        refresh();
        return true;
    }
    return false;
}

bool MarkerEditor::removeSelected()
{
    if (!m_edit || m_selected < 0 || dragging())
        return false;
    removeMarker(m_selected);
    m_selected = -1;
    refresh();
    menuChanged();
    return true;
}

void MarkerEditor::refresh()
{
    if (!m_pictures) {
        m_pictures = engine::Node::create();
        addChild(m_pictures.get(), 0);
    }
    m_pictures->removeAllChildren();
    m_draw->clear();
    // An undo can leave the index past the end: with 3 markers, 3 is already out of range.
    if (m_selected >= static_cast<int>(positions().size()))
        m_selected = -1;
    if (m_edit)
        drawMarkers();
}

engine::Color4F MarkerEditor::ring(int marker, engine::Color4F normal) const
{
    return marker == m_selected ? engine::Color4F{1.f, 0.2f, 0.1f, 1.f} : normal;
}
