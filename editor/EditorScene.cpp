/*
 * Runs the level editor's screen: a map node that zooms and pans carries four section editors,
 * under a fixed layer of menus, status line and title. Input listeners turn screen positions into
 * map positions and pass them to the current section's editor. Each opened level stays in a map of
 * LevelEdit objects with its own history, and refreshAll() hands the current one to all four
 * editors. Changes of level, section or history then rebuild the menus and title. Saving goes
 * through the validator hook, whose faults open a panel that holds back other input until it is
 * closed.
 */
#include "editor/EditorScene.h"

#include "battle/LevelFile.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/nodes/DrawNode.h"
#include "engine/nodes/MenuItem.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "framework/ImageManager.h"
#include "framework/xmlLoader.h"
#include "progress/store/AtomicFile.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr float kRowHeight = 34;
constexpr float kMargin = 8;
constexpr float kFontSize = 18;
constexpr float kMapWidth = 1366;
constexpr float kMapHeight = 768;
constexpr size_t kFaultsShown = 14;

const engine::Color4F kButton{0.16f, 0.18f, 0.22f, 0.92f};
const engine::Color4F kButtonOn{0.75f, 0.52f, 0.12f, 0.95f};

engine::IntrusivePtr<engine::Label> text(const std::string& value, float size = kFontSize)
{
    auto label = engine::Label::createWithSystemFont(value, "Arial", size);
    label->setTextColor({255, 255, 255, 255});
    return label;
}

// Buttons laid out left to right from the top-left corner, wrapping at the right edge; returns the rows used.
int layButtons(engine::Menu& menu, const std::vector<SectionEditor::Button>& buttons, float top, float width)
{
    float x = kMargin;
    int rows = buttons.empty() ? 0 : 1;
    for (const SectionEditor::Button& b : buttons) {
        auto label = text(b.title);
        // The action is copied into the item, because the button list is often a temporary that is
        // gone by the time of the click.
        auto action = b.action;
        auto item = engine::MenuItemLabel::create(label.get(), [action](engine::Ref*) {
            if (action)
                action();
        });
        const engine::Size size = item->getContentSize();
        auto back = engine::DrawNode::create();
        // The back is a child of the label's item at order -1, so it lies behind the text and
        // reaches 6 points past it at the sides and 4 above and below.
        back->drawSolidRect({-6, -4}, {size.width + 6, size.height + 4}, b.highlighted ? kButtonOn : kButton);
        item->addChild(back.get(), -1);
        // The 12 is the padding of both sides. With a width of 1366, x = 1300 and a 60 point
        // label, 1372 does not fit and the button starts a new row at 8. The second test keeps a
        // button wider than the window from leaving an empty row before it.
        if (x + size.width + 12 > width && x > kMargin) {
            x = kMargin;
            ++rows;
        }
        item->setAnchorPoint({0, 1});
        // The anchor is the top left corner, so rows grow downwards: the first sits at top - 4,
        // the second at top - 38.
        item->setPosition({x + 6, top - (rows - 1) * kRowHeight - 4});
        menu.addChild(item.get());
        x += size.width + 12 + 6;
    }
    return rows;
}

} // namespace

engine::IntrusivePtr<EditorScene> EditorScene::create(EditorHooks hooks)
{
    auto scene = engine::make_intrusive<EditorScene>();
    // The hooks go in before init(), which already reads readOnly for the title and the first
    // status line.
    scene->m_hooks = std::move(hooks);
    return scene->init() ? scene : nullptr;
}

bool EditorScene::init()
{
    if (!engine::Scene::init())
        return false;
    loadResources();
    const engine::Size visible = engine::Director::shared().getVisibleSize();

    m_map = engine::Node::create();
    addChild(m_map.get(), 0);
    m_markers = engine::Node::create();
    m_map->addChild(m_markers.get(), 5);
    m_decorations = DecorationEditor::create();
    m_places = TowerPlacesEditor::create();
    m_units = UnitEditor::create();
    m_paths = PathEditor::create();
    int z = 10;
    for (SectionEditor* e : std::initializer_list<SectionEditor*>{m_decorations.get(), m_places.get(), m_units.get(),
                                                                   m_paths.get()}) {
        // The orders run from 10 to 13, above the background at -1 and the markers node at 5, with
        // the paths on top.
        m_map->addChild(e, z++);
        e->onMenuChanged = [this] {
            rebuildSectionMenu();
            updateTitle();
        };
        e->say = [this](const std::string& line) { say(line); };
    }
    // Hiding or showing the level buttons shifts the rows under them, so all menus are laid again.
    m_paths->onToggleMapMenu = [this] {
        m_levelMenuShown = !m_levelMenuShown;
        rebuildSectionMenu();
    };

    m_ui = engine::Node::create();
    addChild(m_ui.get(), 100);
    m_bar = engine::DrawNode::create();
    m_ui->addChild(m_bar.get(), -1);
    m_status = text("", 17);
    m_status->setAnchorPoint({0, 0});
    m_status->setPosition({kMargin, 5});
    m_ui->addChild(m_status.get(), 1);
    m_title = text("", 20);
    m_title->enableOutline({0, 0, 0, 255}, 2);
    m_title->setAnchorPoint({1, 0});
    m_ui->addChild(m_title.get(), 1);
    // At this point there are no menus yet, so layOut() only places the bar and title and records
    // the window size. The menus first appear through selectLevel() below.
    layOut();

    // Levels count as consecutive files from index 0 and the first gap ends the count: with files
    // for 0, 1 and 3 the result is 2. The cap of 1000 bounds the search.
    while (m_levelCount < 1000 && engine::FileUtils::shared().isFileExist(levelFilePath(m_levelCount)))
        ++m_levelCount;

    // The map fits below the menus, and the wheel and drags move it from there.
    const float room = visible.height - 4 * kRowHeight - 30;
    // In a window of 1366 by 768 the room is 768 - 136 - 30 = 602, so the scale is the smaller of
    // 1 and 602 / 768, about 0.78. The map is then about 1071 wide and starts near x = 148.
    const float scale = std::min(visible.width / kMapWidth, room / kMapHeight);
    m_map->setScale(scale);
    m_map->setPosition({(visible.width - kMapWidth * scale) / 2, 30 + (room - kMapHeight * scale) / 2});

    auto touches = engine::EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](engine::Touch* t, engine::Event*) { return touchBegan(t->getLocation()); };
    touches->onTouchMoved = [this](engine::Touch* t, engine::Event*) {
        touchMoved(t->getLocation(), t->getPreviousLocation());
    };
    touches->onTouchEnded = [this](engine::Touch* t, engine::Event*) { touchEnded(t->getLocation()); };
    // m_touchEdits needs no reset here: moves and ends are ignored while m_touchActive is false,
    // and the next touchBegan() sets it anew.
    touches->onTouchCancelled = [this](engine::Touch*, engine::Event*) {
        m_touchActive = false;
        m_panning = false;
        editor(m_section)->cancel();
    };
    auto keys = engine::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](engine::KeyCode key, engine::Event*) { onKey(key, true); };
    keys->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKey(key, false); };
    auto mouse = engine::EventListenerMouse::create();
    mouse->onMouseScroll = [this](engine::EventMouse* e) {
        // The two factors are inverses, so a step in and a step out cancel unless a limit is hit.
        // A scroll of 0 gives the factor 1, which zoom() ignores.
        zoom(e->getScrollY() > 0 ? 1.15f : e->getScrollY() < 0 ? 1 / 1.15f : 1.f, e->getLocation());
    };
    // The right and middle buttons pan wherever they are pressed.
    mouse->onMouseDown = [this](engine::EventMouse* e) {
        if (e->getMouseButton() != 0) {
            m_panning = true;
            m_panFrom = e->getLocation();
        }
    };
    mouse->onMouseMove = [this](engine::EventMouse* e) {
        // Mouse panning waits while a touch is active, so the map does not move under a marker
        // being dragged.
        if (m_panning && !m_touchActive) {
            m_map->setPosition(m_map->getPosition() + (e->getLocation() - m_panFrom));
            m_panFrom = e->getLocation();
        }
    };
    mouse->onMouseUp = [this](engine::EventMouse* e) {
        if (e->getMouseButton() != 0)
            m_panning = false;
    };
    auto drops = engine::EventListenerDropFile::create();
    drops->onDropFile = [this](engine::EventDropFile* e) { onDrop(e->getPath(), e->getLocation()); };
    auto& events = engine::Director::shared().getEventDispatcher();
    events.addEventListenerWithSceneGraphPriority(touches.get(), this);
    events.addEventListenerWithSceneGraphPriority(keys.get(), this);
    events.addEventListenerWithSceneGraphPriority(mouse.get(), this);
    events.addEventListenerWithSceneGraphPriority(drops.get(), this);

    selectLevel(0);
    setSection(Section::Paths);
    if (m_hooks.readOnly)
        say("Read-only: the content folder cannot be written, so nothing can be saved");
    else
        say("Drag points to edit; wheel zooms, dragging the map pans; Ctrl+Z undoes, Ctrl+S saves, F5 plays");
    // update() supplies the clock that touches are stamped with, and polls for a resized window
    // and for the end of a started game.
    scheduleUpdate();
    return true;
}

void EditorScene::loadResources()
{
    auto doc = xmlLoader::getDoc(EditorScene::kResourcesFile);
    if (!doc || !doc->document_element()) {
        // A missing list is not fatal: the editor still opens, and the log tells why pictures may
        // be absent.
        engine::log("EditorScene: no resource list %s; pictures may be missing", EditorScene::kResourcesFile);
        return;
    }
    for (const pugi::xml_node& atlas : doc->document_element().children()) {
        // Comments and text between the elements are also children of the root, so only elements
        // are taken as atlases.
        if (atlas.type() == pugi::node_element)
            ImageManager::shared().load_plist(atlas.attribute("path").as_string(), atlas.attribute("name").as_string());
    }
}

void EditorScene::rebuildSectionMenu()
{
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    // Despite the name, all three menus are thrown away and built again. Highlights are fixed when
    // a button is made, and each menu's place depends on the rows above it.
    for (engine::IntrusivePtr<engine::Menu>* menu : {&m_levelMenu, &m_mainMenu, &m_sectionMenu}) {
        if (*menu)
            (*menu)->removeFromParent();
        *menu = engine::Menu::create();
        (*menu)->setPosition({0, 0});
        m_ui->addChild(menu->get(), 2);
    }
    float top = visible.height;
    m_levelMenu->setVisible(m_levelMenuShown);
    if (m_levelMenuShown) {
        std::vector<SectionEditor::Button> levels;
        // The count covers files on disk as well as new levels not yet saved. With five files and
        // a new level at index 5, the highest key gives 6, so the new level has its button too.
        const int count = std::max(m_levelCount, m_levels.empty() ? 0 : m_levels.rbegin()->first + 1);
        for (int i = 0; i < count; ++i)
            levels.push_back({"Lvl# " + std::to_string(i + 1), [this, i] { selectLevel(i); }, i == m_level});
        levels.push_back({"New level", [this] { newLevel(); }});
        // Each menu takes its rows off the top for the next one. From 768, one row of levels puts
        // the main menu at 734, and one row of that puts the section's buttons at 700.
        top -= layButtons(*m_levelMenu, levels, top, visible.width) * kRowHeight;
    }
    const LevelEdit* edit = m_levels.count(m_level) ? &m_levels.at(m_level) : nullptr;
    const std::vector<SectionEditor::Button> main = {
        {"Paths", [this] { setSection(Section::Paths); }, m_section == Section::Paths},
        {"Places", [this] { setSection(Section::Places); }, m_section == Section::Places},
        {"Decor", [this] { setSection(Section::Decor); }, m_section == Section::Decor},
        {"Units", [this] { setSection(Section::Units); }, m_section == Section::Units},
        {"Save", [this] { save(); }, edit && edit->isModified()},
        {"Undo", [this] { undo(); }},
        {"Redo", [this] { redo(); }},
        {"Play", [this] { play(); }},
    };
    top -= layButtons(*m_mainMenu, main, top, visible.width) * kRowHeight;
    layButtons(*m_sectionMenu, editor(m_section)->buttons(), top, visible.width);
}

SectionEditor* EditorScene::editor(Section section) const
{
    switch (section) {
    case Section::Paths: return m_paths.get();
    case Section::Places: return m_places.get();
    case Section::Decor: return m_decorations.get();
    case Section::Units: return m_units.get();
    }
    // Reached only by a value outside the enumerators; with it the callers, which use the result
    // unchecked, still get an editor.
    return m_paths.get();
}

LevelEdit* EditorScene::level()
{
    auto it = m_levels.find(m_level);
    // Null covers both a level never opened and one whose file failed to load, so callers need one
    // test before editing, saving or playing.
    return it == m_levels.end() || !it->second.isLoaded() ? nullptr : &it->second;
}

std::string EditorScene::levelPath(int index) const
{
    const std::string rel = levelFilePath(index);
    const std::string found = engine::FileUtils::shared().fullPathForFilename(rel);
    // An existing level is written back to the place the search paths found it, so the save
    // replaces the same copy that was loaded. A level without a file goes under the resource root.
    if (!found.empty())
        return found;
    return (std::filesystem::path(engine::FileUtils::shared().resourceRoot()) / rel).string();
}

void EditorScene::setBackground(int index)
{
    // The old picture goes first, so a level without a background shows none rather than the
    // previous level's.
    if (m_background)
        m_background->removeFromParent();
    m_background = nullptr;
    // Indices start at 0 and names at 1: index 0 asks for "atlases/map1.plist" and the sprite
    // "map1::map1.jpg". The atlas is optional, but a missing sprite is logged.
    const std::string n = std::to_string(index + 1);
    const std::string atlas = "atlases/map" + n + ".plist";
    if (engine::FileUtils::shared().isFileExist(atlas))
        ImageManager::shared().load_plist(atlas, "map" + n);
    m_background = ImageManager::shared().sprite("map" + n + "::map" + n + ".jpg");
    if (!m_background) {
        engine::log("EditorScene: level %d has no background map%s.jpg", index, n.c_str());
        return;
    }
    m_background->setAnchorPoint({0, 0});
    m_map->addChild(m_background.get(), -1);
}

void EditorScene::selectLevel(int index)
{
    // Any action under way is dropped while m_level still names the level it belongs to.
    for (Section s : {Section::Paths, Section::Places, Section::Decor, Section::Units})
        editor(s)->cancel();
    m_level = index;
    setBackground(index);
    m_markers->removeAllChildren();
    // Each level keeps its edits and its history while the editor runs.
    if (!m_levels.count(index)) {
        const std::string rel = levelFilePath(index);
        std::string error;
        // The entry is created before the load, so a level that fails stays in the map unloaded.
        // It is not read again on the next visit, and level() gives null for it.
        LevelEdit& edit = m_levels[index];
        if (!edit.load(engine::FileUtils::shared().getStringFromFile(rel), error)) {
            engine::log("EditorScene: %s cannot be edited: %s", rel.c_str(), error.c_str());
            say(rel + " cannot be edited: " + error);
        }
    }
    // The route chosen in the previous level may not exist in this one, so the selection starts
    // again at the first.
    m_paths->selectRoute(0);
    refreshAll();
    rebuildSectionMenu();
    updateTitle();
}

void EditorScene::newLevel()
{
    int index = m_levelCount;
    // Skips new levels that are not on disk yet: with files for 0 to 4 and an unsaved level at 5,
    // the next one gets 6.
    while (m_levels.count(index))
        ++index;
    const std::string text = engine::FileUtils::shared().getStringFromFile(EditorScene::kTemplateFile);
    std::string error;
    // The template is loaded into a local first, so a failure leaves no entry behind and the
    // current level stays selected.
    LevelEdit edit;
    if (!edit.load(text, error)) {
        say(std::string("No new level: the template ") + EditorScene::kTemplateFile + " cannot be read: " + error);
        return;
    }
    // Stored before the selection, because selectLevel() would otherwise find no entry and try to
    // load a file that does not exist yet.
    m_levels[index] = std::move(edit);
    selectLevel(index);
    say("New level " + std::to_string(index + 1) + " from the template; it is written to " + levelFilePath(index) +
        " on save");
}

void EditorScene::setSection(Section section)
{
    // The editor being left is cancelled before m_section changes; afterwards editor() would
    // return the new one.
    editor(m_section)->cancel();
    m_section = section;
    rebuildSectionMenu();
    updateTitle();
}

void EditorScene::refreshAll()
{
    LevelEdit* edit = level();
    // Map points per screen point, the inverse of the scale: at 0.5 it is 2. The lower bound keeps
    // a tiny scale from dividing by zero.
    const float perPixel = 1 / std::max(0.01f, m_map->getScaleX());
    for (Section s : {Section::Paths, Section::Places, Section::Decor, Section::Units}) {
        editor(s)->setPointsPerPixel(perPixel);
        // All four editors get the level, not just the current one, as each has its own node on
        // the map. Without a loaded level they get null.
        editor(s)->setLevel(edit);
    }
}

void EditorScene::updateTitle()
{
    // Indexed by the section's value, so the order here must follow the enumerators.
    static const char* const names[] = {"Paths", "Places", "Decor", "Units"};
    std::string title = levelFilePath(m_level) + " - " + names[static_cast<int>(m_section)];
    if (LevelEdit* edit = level(); edit && edit->isModified())
        title += " - modified";
    if (m_hooks.readOnly)
        title += " - read-only";
    m_title->setString(title);
}

void EditorScene::say(const std::string& line)
{
    m_statusText = line;
    m_status->setString(line);
    engine::log("editor: %s", line.c_str());
}

void EditorScene::undo()
{
    LevelEdit* edit = level();
    if (!edit || !edit->undo()) {
        say("Nothing to undo");
        return;
    }
    say("Undone");
    // The editors are given the level again after the step, so their markers match the restored
    // state. redo() does the same.
    refreshAll();
    rebuildSectionMenu();
    updateTitle();
}

void EditorScene::redo()
{
    LevelEdit* edit = level();
    if (!edit || !edit->redo()) {
        say("Nothing to redo");
        return;
    }
    say("Redone");
    refreshAll();
    rebuildSectionMenu();
    updateTitle();
}

void EditorScene::save(bool confirmed)
{
    LevelEdit* edit = level();
    const std::string rel = levelFilePath(m_level);
    if (!edit)
        return;
    if (m_hooks.readOnly) {
        say("Not saved: the content folder is read-only");
        return;
    }
    const bool exists = engine::FileUtils::shared().isFileExist(rel);
    // An unmodified level is still written when it has no file, which lets a new level be saved
    // straight from the template.
    if (!edit->isModified() && exists) {
        say("Nothing to save in " + rel);
        return;
    }
    const std::string written = edit->write();
    // Faults stop only the first attempt. The panel's Enter key and button call save(true), which
    // skips the validator and writes the text as it is; without a validator hook there is no check
    // at all.
    if (!confirmed && m_hooks.validate) {
        m_faults = m_hooks.validate(rel, written);
        if (!m_faults.empty()) {
            showFaults();
            return;
        }
    }
    closeFaults();
    const std::string path = levelPath(m_level);
    // A backup is named only when there is a previous file to keep.
    if (!atomic_file::write(path, written, exists ? path + ".bak" : std::string())) {
        say("Could not save " + path + "; the file there is unchanged (the log says why)");
        return;
    }
    // Marked as saved only after the write succeeded, so a failed save leaves the level modified
    // and it can be tried again.
    edit->markSaved(written);
    // The first save of a new level extends the count: index 5 with a count of 5 makes it 6.
    if (m_level >= m_levelCount)
        m_levelCount = m_level + 1;
    say("Saved " + rel + (exists ? "; the previous file is kept as " + rel + ".bak" : ""));
    rebuildSectionMenu();
    updateTitle();
}

void EditorScene::showFaults()
{
    if (m_faultPanel)
        m_faultPanel->removeFromParent();
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    m_faultPanel = engine::Node::create();
    addChild(m_faultPanel.get(), 200);
    const float width = std::min(visible.width - 40, 1100.f);
    // The 110 holds the heading and the buttons, and each line adds 24. Three faults give 182;
    // twenty are capped at 15 lines, 14 faults and the line with the remainder, for 470.
    const float height = 110 + 24 * static_cast<float>(std::min(m_faults.size(), kFaultsShown + 1));
    const engine::Vec2 origin((visible.width - width) / 2, (visible.height - height) / 2);
    auto back = engine::DrawNode::create();
    back->drawSolidRect(origin, origin + engine::Vec2(width, height), {0.1f, 0.05f, 0.05f, 0.95f});
    back->drawRect(origin, origin + engine::Vec2(width, height), {0.9f, 0.3f, 0.2f, 1});
    m_faultPanel->addChild(back.get());
    auto heading = text("The validator found " + std::to_string(m_faults.size()) +
                            " fault(s) in the level; the file is not replaced yet:",
                        20);
    heading->setAnchorPoint({0, 1});
    heading->setPosition(origin + engine::Vec2(16, height - 12));
    m_faultPanel->addChild(heading.get());
    for (size_t i = 0; i < std::min(m_faults.size(), kFaultsShown); ++i) {
        auto line = text(m_faults[i], 16);
        line->setTextColor({255, 200, 190, 255});
        line->setAnchorPoint({0, 1});
        line->setPosition(origin + engine::Vec2(24, height - 44 - 24 * static_cast<float>(i)));
        m_faultPanel->addChild(line.get());
    }
    if (m_faults.size() > kFaultsShown) {
        auto more = text("... and " + std::to_string(m_faults.size() - kFaultsShown) + " more (all of them are in the log)", 16);
        more->setAnchorPoint({0, 1});
        more->setPosition(origin + engine::Vec2(24, height - 44 - 24 * static_cast<float>(kFaultsShown)));
        m_faultPanel->addChild(more.get());
    }
    // The log gets the full list, including the faults the panel has no room for.
    for (const std::string& fault : m_faults)
        engine::log("editor: %s", fault.c_str());
    auto menu = engine::Menu::create();
    menu->setPosition({origin.x + 8, 0});
    m_faultPanel->addChild(menu.get());
    layButtons(*menu,
               {{"Save anyway (Enter)", [this] { save(true); }, true}, {"Keep editing (Escape)", [this] { closeFaults(); }}},
               origin.y + 50, visible.width);
    say("Not saved yet: " + std::to_string(m_faults.size()) + " fault(s); Enter saves anyway, Escape goes back");
}

void EditorScene::closeFaults()
{
    if (m_faultPanel)
        m_faultPanel->removeFromParent();
    // The pointer is also the flag that the panel is open: touchBegan() and onKey() test it, so
    // clearing it gives input back to the editors.
    m_faultPanel = nullptr;
    m_faults.clear();
}

void EditorScene::play()
{
    LevelEdit* edit = level();
    if (!edit)
        return;
    // A new level can be unmodified and still have no file, so both conditions are tested.
    if (edit->isModified() || !engine::FileUtils::shared().isFileExist(levelFilePath(m_level))) {
        say("Save first (Ctrl+S): the game plays the level file as it is on disk");
        return;
    }
    if (!m_hooks.play) {
        say("This build cannot start the game from the editor");
        return;
    }
    if (m_hooks.playing && m_hooks.playing()) {
        say("The game is already running; close it to come back");
        return;
    }
    std::string reason;
    if (!m_hooks.play(m_level, reason)) {
        say("Could not start the game: " + reason);
        return;
    }
    // The level is remembered apart from m_level, since another one may be selected while the game
    // runs. m_wasPlaying lets update() notice the end.
    m_playedLevel = m_level;
    m_wasPlaying = true;
    say("Playing level " + std::to_string(m_level + 1) + " in the game's window; close it to come back");
}

void EditorScene::layOut()
{
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    // Recording the size here makes update() lay things out once per resize and not every frame.
    m_laidOutFor = visible;
    m_bar->clear();
    m_bar->drawSolidRect({0, 0}, {visible.width, 28}, {0, 0, 0, 0.7f});
    m_title->setPosition({visible.width - kMargin, 34});
    if (m_mainMenu)
        rebuildSectionMenu();
}

void EditorScene::update(float dt)
{
    m_time += dt;
    // Without a design resolution the editor's points are the window's: a resized window gets its menus laid again.
    const engine::Size visible = engine::Director::shared().getVisibleSize();
    if (visible.width != m_laidOutFor.width || visible.height != m_laidOutFor.height)
        layOut();
    if (m_wasPlaying && !(m_hooks.playing && m_hooks.playing())) {
        // Cleared at once, so the return is reported a single time. An unset playing hook counts
        // as not running.
        m_wasPlaying = false;
        say("Back from playing level " + std::to_string(m_playedLevel + 1));
    }
}

engine::Vec2 EditorScene::toMap(engine::Vec2 screen) const { return m_map->convertToNodeSpace(screen); }

void EditorScene::zoom(float factor, engine::Vec2 pivot)
{
    const float old = m_map->getScaleX();
    const float scale = std::clamp(old * factor, 0.2f, 6.f);
    // At either limit the clamped scale is unchanged, and the editors are spared a redraw.
    if (scale == old)
        return;
    // Must be read before the scale changes. On one axis, with the map at 100, scale 1 and the
    // pointer at 400, this is 300; a scale of 1.15 then puts the map at 400 - 345 = 55, and point
    // 300 is under the pointer again.
    const engine::Vec2 under = toMap(pivot);
    m_map->setScale(scale);
    // The map point under the pointer stays under it.
    m_map->setPosition(pivot - under * scale);
    const float perPixel = 1 / scale;
    for (Section s : {Section::Paths, Section::Places, Section::Decor, Section::Units}) {
        editor(s)->setPointsPerPixel(perPixel);
        editor(s)->refresh();
    }
}

bool EditorScene::touchBegan(engine::Vec2 screen)
{
    // With the panel open the touch is claimed but m_touchActive stays false, so the moves and the
    // end that follow do nothing to the map.
    if (m_faultPanel)
        return true;
    m_touchActive = true;
    // The editor's answer settles the whole gesture: true sends its moves to the editor, false
    // makes the drag pan the map.
    m_touchEdits = editor(m_section)->touchBegan(toMap(screen), m_time);
    return true;
}

void EditorScene::touchMoved(engine::Vec2 screen, engine::Vec2 previous)
{
    if (!m_touchActive)
        return;
    if (m_touchEdits) {
        // Both positions are converted before subtracting, so the step is in map points: at scale
        // 0.5 a drag of 10 on screen moves a marker by 20.
        editor(m_section)->touchMoved(toMap(screen) - toMap(previous));
        return;
    }
    m_map->setPosition(m_map->getPosition() + (screen - previous));
}

void EditorScene::touchEnded(engine::Vec2 screen)
{
    if (!m_touchActive)
        return;
    m_touchActive = false;
    if (m_touchEdits)
        editor(m_section)->touchEnded(toMap(screen), m_time);
    m_touchEdits = false;
    // A drag or click may have changed the level, so the modified mark is brought up to date here.
    updateTitle();
}

void EditorScene::onKey(engine::KeyCode key, bool pressed)
{
    using K = engine::KeyCode;
    // The modifiers are tracked on press and release, before releases are dropped below; otherwise
    // they would stay held after the first use.
    if (key == K::Ctrl)
        m_ctrl = pressed;
    if (key == K::Shift)
        m_shift = pressed;
    if (!pressed)
        return;
    // While the panel is open only Enter and Back have an effect, so the level cannot be changed
    // between the check and the answer.
    if (m_faultPanel) {
        if (key == K::Enter)
            save(true);
        else if (key == K::Back)
            closeFaults();
        return;
    }
    if (m_ctrl && key == K::Z)
        m_shift ? redo() : undo();
    else if (m_ctrl && key == K::Y)
        redo();
    else if (m_ctrl && key == K::S)
        save();
    else if (key == K::F5 || (m_ctrl && key == K::P))
        play();
    else if (key == K::Delete || key == K::Backspace) {
        if (!editor(m_section)->removeSelected())
            say("Nothing selected to delete");
        updateTitle();
    } else if (key == K::Back) {
        // Ends the touch as well, so moving on with the button still held does not continue the
        // cancelled drag.
        m_touchActive = false;
        if (editor(m_section)->cancel())
            say("Cancelled");
        rebuildSectionMenu();
    } else if (key == K::Plus || key == K::Minus) {
        const engine::Size visible = engine::Director::shared().getVisibleSize();
        // Keys have no pointer position, so the zoom keeps the middle of the window in place.
        zoom(key == K::Plus ? 1.15f : 1 / 1.15f, {visible.width / 2, visible.height / 2});
    } else if (!m_ctrl && key >= K::Num1 && key <= K::Num4) {
        // Relies on the digit keys and the sections both being numbered consecutively: Num1 gives
        // value 0 and Num4 gives 3.
        setSection(static_cast<Section>(static_cast<int>(key) - static_cast<int>(K::Num1)));
    }
}

void EditorScene::onDrop(const std::string& path, engine::Vec2 screen)
{
    // A dropped file goes to the editor of its kind, whichever is enabled.
    std::string normal = path;
    // Windows paths come with backslashes, so a copy is normalised for the folder test; the editor
    // still receives the path as it was dropped.
    std::replace(normal.begin(), normal.end(), '\\', '/');
    const bool unit = normal.find("ini/units/") != std::string::npos;
    const Section target = unit ? Section::Units : Section::Decor;
    // The section is switched only when it differs, as setSection() also cancels what its editor
    // is doing.
    if (m_section != target)
        setSection(target);
    editor(target)->dropFile(path, toMap(screen));
    updateTitle();
}
