/*
 * Lets a designer place, move and remove a level's decorations on the map. The palette is gathered
 * once from the decoration files under the search paths, and each name in it becomes a button that
 * arms the tool. Markers are numbered by their index in the LevelEdit's decoration list, so
 * positions(), moving, removing and drawing all rely on the same order. A dropped file takes a
 * second way in: its name is checked against the game's own files and added at the drop point.
 */
#include "editor/DecorationEditor.h"

#include "battle/screen/Decoration.h"
#include "engine/resources/FileUtils.h"
#include "framework/xmlLoader.h"

#include <algorithm>
#include <filesystem>

namespace {
constexpr const char* kFolder = "ini/maps/animations/";

std::string decorationFile(const std::string& name) { return kFolder + name + ".xml"; }
} // namespace

bool isPlainIdentifier(std::string_view name)
{
    // The empty test comes first because name[0] is read right after it.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    // Plain ASCII ranges keep the answer independent of the locale. "tree_2" passes, while
    // "2tree", "old-tree" and names with a dot or a slash fail.
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

engine::IntrusivePtr<DecorationEditor> DecorationEditor::create()
{
    auto editor = engine::make_intrusive<DecorationEditor>();
    if (!editor->init())
        return nullptr;
    // The palette is a snapshot taken at creation. A decoration file added later gets no button in
    // this editor, though dropFile() looks at the files afresh and can still place it.
    editor->m_palette = available();
    return editor;
}

std::vector<std::string> DecorationEditor::available()
{
    std::vector<std::string> names;
    const auto& files = engine::FileUtils::shared();
    std::error_code ec;
    for (const std::string& searchPath : files.searchPaths()) {
        // A relative search path is resolved against the resource root; an absolute one is used as
        // it stands.
        const std::filesystem::path base = std::filesystem::path(searchPath).is_absolute()
                                               ? std::filesystem::path(searchPath)
                                               : std::filesystem::path(files.resourceRoot()) / searchPath;
        // The error_code forms do not throw: a search path without this folder sets ec, the loop
        // body is skipped and the next path is tried.
        for (auto it = std::filesystem::directory_iterator(base / kFolder, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::filesystem::path& path = it->path();
            if (path.extension() == ".xml" && isPlainIdentifier(path.stem().string()))
                names.push_back(path.stem().string());
        }
    }
    // unique() drops only neighbouring duplicates, so the sort must come first. A name found under
    // two search paths is then listed once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<engine::Vec2> DecorationEditor::positions() const
{
    std::vector<engine::Vec2> result;
    if (m_edit)
        for (const LevelEdit::Item& item : m_edit->decorations())
            result.push_back(item.position);
    return result;
}

void DecorationEditor::moveMarker(int marker, engine::Vec2 delta)
{
    m_edit->moveDecoration(marker, delta);
}

void DecorationEditor::drawMarkers()
{
    const std::vector<LevelEdit::Item> items = m_edit->decorations();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const LevelEdit::Item& item = items[i];
        auto doc = xmlLoader::getDoc(decorationFile(item.name));
        // A missing or unreadable file yields an empty node, which tests false. The picture is
        // skipped, but the ring below is still drawn, so the decoration keeps a visible marker.
        if (const pugi::xml_node description = doc ? doc->document_element() : pugi::xml_node()) {
            engine::IntrusivePtr<Decoration> decoration = Decoration::create();
            decoration->load(description);
            decoration->setPosition(item.position);
            // The order is the negated height: y = 100 gives -100 and y = 300 gives -300, so a
            // decoration lower on the map is drawn over one behind it.
            m_pictures->addChild(decoration.get(), -static_cast<int>(item.position.y));
        }
        m_draw->drawCircle(item.position, kReach * 0.5f, 0, 24, false, ring(i, {1.f, 1.f, 1.f, 0.45f}));
    }
}

bool DecorationEditor::dropFile(const std::string& path, engine::Vec2 point)
{
    if (!m_edit)
        return false;
    // Only the file's name counts, its contents are not read: a dropped "tree.xml" asks for the
    // game's own decoration "tree". Refusals below return true as well, because the drop has been
    // dealt with; false is kept for having no level.
    const std::string name = std::filesystem::path(path).stem().string();
    if (!isPlainIdentifier(name)) {
        tell("Refused '" + path + "': a decoration's name must be a plain identifier");
        return true;
    }
    if (!engine::FileUtils::shared().isFileExist(decorationFile(name))) {
        tell("Refused '" + path + "': the game has no decoration file " + decorationFile(name));
        return true;
    }
    select(m_edit->addDecoration(name, point));
    refresh();
    menuChanged();
    tell("Added the decoration '" + name + "'");
    return true;
}

std::vector<SectionEditor::Button> DecorationEditor::buttons()
{
    std::vector<Button> result = {{"Remove selected", [this] {
                                       if (!removeSelected())
                                           tell("Select a decoration first, then remove it");
                                   }}};
    for (const std::string& name : m_palette)
        result.push_back({name, [this, name] { arm(name); }, armed() == name});
    return result;
}
