/*
 * Shows the pre-placed units and adds one when a unit file is dropped on the map. dropFile has
 * unitNameOf turn the path into a unit name or a reason for refusal, and only the name and the
 * position go into the level. Units are drawn and selected by their index in LevelEdit's list.
 */
#include "editor/UnitEditor.h"

#include "editor/DecorationEditor.h"
#include "engine/nodes/Label.h"
#include "engine/resources/FileUtils.h"
#include "framework/ImageManager.h"

#include <algorithm>

engine::IntrusivePtr<UnitEditor> UnitEditor::create()
{
    auto editor = engine::make_intrusive<UnitEditor>();
    return editor->init() ? editor : nullptr;
}

std::string UnitEditor::unitNameOf(const std::string& path, std::string& reason)
{
    std::string normal = path;
    std::replace(normal.begin(), normal.end(), '\\', '/');
    const size_t folder = normal.rfind("ini/units/");
    if (folder == std::string::npos || !normal.ends_with(".xml")) {
        reason = "a unit is a file under ini/units/ ending in .xml";
        return {};
    }
    // 10 is the length of ini/units/ and 14 adds the 4 of .xml. For C:/game/ini/units/orc.xml, 25
    // characters with the folder at 8, this takes 3 characters from 18, which is orc.
    const std::string name = normal.substr(folder + 10, normal.size() - folder - 14);
    if (!isPlainIdentifier(name)) {
        reason = "a unit's name must be a plain identifier, not '" + name + "'";
        return {};
    }
    // Looks for the name among the game's own files, not at the dropped path, so a file from
    // another folder of the same layout passes only if the game has one of that name.
    if (!engine::FileUtils::shared().isFileExist("ini/units/" + name + ".xml")) {
        reason = "the game has no unit file ini/units/" + name + ".xml";
        return {};
    }
    return name;
}

std::vector<engine::Vec2> UnitEditor::positions() const
{
    std::vector<engine::Vec2> result;
    if (m_edit)
        for (const LevelEdit::Item& item : m_edit->units())
            result.push_back(item.position);
    return result;
}

void UnitEditor::drawMarkers()
{
    const std::vector<LevelEdit::Item> units = m_edit->units();
    for (int i = 0; i < static_cast<int>(units.size()); ++i) {
        m_draw->drawCircle(units[i].position, kReach, 0, 32, false, ring(i, {0.55f, 0.35f, 0.85f, 0.9f}));
        // The unit's icon where it has one, else a plain dot.
        if (auto icon = ImageManager::shared().spriteFrame("uniticons::" + units[i].name + ".png")
                            ? ImageManager::shared().sprite("uniticons::" + units[i].name + ".png")
                            : nullptr) {
            icon->setPosition(units[i].position);
            // Fits the longer side to the ring's diameter: a 100 by 50 icon is scaled by 2 *
            // kReach / 100. The 1 keeps a zero size from dividing by zero.
            icon->setScale(2 * kReach / std::max(1.f, std::max(icon->getContentSize().width, icon->getContentSize().height)));
            m_pictures->addChild(icon.get());
        } else {
            m_draw->drawDot(units[i].position, kReach * 0.6f, ring(i, {0.55f, 0.35f, 0.85f, 0.85f}));
        }
        auto label = engine::Label::createWithSystemFont(units[i].name, "Arial", 18);
        label->enableOutline({0, 0, 0, 255}, 2);
        label->setAnchorPoint({0.5f, 0});
        label->setPosition(units[i].position + engine::Vec2(0, kReach * 0.6f));
        m_pictures->addChild(label.get());
    }
}

bool UnitEditor::dropFile(const std::string& path, engine::Vec2 point)
{
    if (!m_edit)
        return false;
    std::string reason;
    const std::string name = unitNameOf(path, reason);
    if (name.empty()) {
        tell("Refused '" + path + "': " + reason);
        // A refusal also returns true: the drop was dealt with, and false would mean that this
        // editor does not take files.
        return true;
    }
    select(m_edit->addUnit(name, point));
    refresh();
    menuChanged();
    tell("Added the unit '" + name + "'");
    return true;
}

std::vector<SectionEditor::Button> UnitEditor::buttons()
{
    return {{"Remove selected", [this] {
                 if (!removeSelected())
                     tell("Select a unit first, then remove it");
             }},
            {"Drop a unit file from ini/units/ on the map to add it", [] {}}};
}
