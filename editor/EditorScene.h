// The level editor: a level's background with its routes, tower places,
// pre-placed units and decorations on it, one section editor taking the
// touches at a time, the level buttons, undo and redo, a save that runs the
// content validator before the file is replaced, and a play key.
#pragma once
#include "editor/DecorationEditor.h"
#include "editor/EditorHooks.h"
#include "editor/LevelEdit.h"
#include "editor/PathEditor.h"
#include "editor/TowerPlacesEditor.h"
#include "editor/UnitEditor.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/Sprite.h"
#include "engine/scene/Scene.h"

#include <map>
#include <string>
#include <vector>

class EditorScene : public engine::Scene {
public:
    enum class Section { Paths, Places, Decor, Units };
    // The atlases the editor loads besides each level's own sheet.
    static constexpr const char* kResourcesFile = "dev/resources.xml";
    // What a new level starts as.
    static constexpr const char* kTemplateFile = "dev/newlevel.xml";

    static engine::IntrusivePtr<EditorScene> create(EditorHooks hooks = {});
    bool init() override;
    void update(float dt) override;

    void selectLevel(int index);
    // A copy of the template as the next level; written on the first save.
    void newLevel();
    void setSection(Section section);
    // Writes the level when it validates clean, or when the designer confirmed its faults.
    void save(bool confirmed = false);
    void undo();
    void redo();
    void play();

    [[nodiscard]] int levelIndex() const { return m_level; }
    [[nodiscard]] int levelCount() const { return m_levelCount; }
    [[nodiscard]] LevelEdit* level();
    [[nodiscard]] Section section() const { return m_section; }
    [[nodiscard]] SectionEditor* editor(Section section) const;
    [[nodiscard]] const std::string& status() const { return m_statusText; }
    // The faults the last save stopped at, while the designer has not answered.
    [[nodiscard]] const std::vector<std::string>& pendingFaults() const { return m_faults; }
    // Screen point to map point.
    [[nodiscard]] engine::Vec2 toMap(engine::Vec2 screen) const;
    void zoom(float factor, engine::Vec2 screenPivot);

    void onKey(engine::KeyCode key, bool pressed);
    void onDrop(const std::string& path, engine::Vec2 screen);

private:
    void loadResources();
    void layOut();
    void rebuildSectionMenu();
    void refreshAll();
    void updateTitle();
    void say(const std::string& text);
    void showFaults();
    void closeFaults();
    void setBackground(int index);
    [[nodiscard]] std::string levelPath(int index) const;

    bool touchBegan(engine::Vec2 screen);
    void touchMoved(engine::Vec2 screen, engine::Vec2 previous);
    void touchEnded(engine::Vec2 screen);

    EditorHooks m_hooks;
    std::map<int, LevelEdit> m_levels;
    int m_level = -1;
    int m_levelCount = 0;
    Section m_section = Section::Paths;
    float m_time = 0;
    bool m_ctrl = false;
    bool m_shift = false;
    bool m_touchEdits = false;
    bool m_touchActive = false;
    bool m_panning = false;
    engine::Vec2 m_panFrom;
    bool m_levelMenuShown = true;
    bool m_wasPlaying = false;
    int m_playedLevel = -1;
    std::vector<std::string> m_faults;
    std::string m_statusText;

    engine::IntrusivePtr<engine::Node> m_map;
    engine::IntrusivePtr<engine::Sprite> m_background;
    engine::IntrusivePtr<engine::Node> m_markers;
    engine::IntrusivePtr<PathEditor> m_paths;
    engine::IntrusivePtr<TowerPlacesEditor> m_places;
    engine::IntrusivePtr<UnitEditor> m_units;
    engine::IntrusivePtr<DecorationEditor> m_decorations;
    engine::IntrusivePtr<engine::Node> m_ui;
    engine::IntrusivePtr<engine::Menu> m_levelMenu;
    engine::IntrusivePtr<engine::Menu> m_mainMenu;
    engine::IntrusivePtr<engine::Menu> m_sectionMenu;
    engine::IntrusivePtr<engine::Node> m_faultPanel;
    engine::IntrusivePtr<engine::DrawNode> m_bar;
    engine::Size m_laidOutFor;
    engine::IntrusivePtr<engine::Label> m_title;
    engine::IntrusivePtr<engine::Label> m_status;
};
