/*
 * Builds the map screen and opens the windows that lie over it. Each opener makes a layer, from
 * XML or from its own class, and most hand it to pushNamed, which gives it the name that later
 * lookups use to find it among the scene's children. Settings, credits and wiki go through
 * replaceWindow first, so one of them takes the place of another. What the player has already seen
 * is read from and written to UserData.
 */
#include "progress/screen/WorldMapScene.h"

#include "battle/screen/GamePauseLayer.h"
#include "battle/screen/ScoreLayer.h"
#include "engine/base/Log.h"
#include "engine/nodes/Label.h"
#include "framework/Language.h"
#include "framework/LayerExt.h"
#include "framework/Text.h"
#include "framework/xmlLoader.h"
#include "progress/model/LevelsManager.h"
#include "progress/screen/LaunchGameLayer.h"
#include "progress/screen/WorldMapLayer.h"
#include "progress/store/UserData.h"
#include "services/MapOffers.h"
#include "services/Shop.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kWindows[] = {"wiki_units", "settings", "credits", "bank"};
const char* const kWikiUnits[] = {"scorp", "cannon", "mortar", "freeze", "tesla"};

// Unit names for the wiki's macros: the comma-separated "createdunits" record first, then the
// fixed names. Empty pieces are dropped, so "a,,b" gives a and b, and an empty record leaves just
// the fixed names. A name in both lists appears twice.
std::vector<std::string> wikiUnits()
{
    std::vector<std::string> units;
    std::stringstream created(UserData::shared().get_str("createdunits", ""));
    for (std::string unit; std::getline(created, unit, ',');)
        if (!unit.empty())
            units.push_back(unit);
    units.insert(units.end(), std::begin(kWikiUnits), std::end(kWikiUnits));
    return units;
}

} // namespace

engine::IntrusivePtr<WorldMapScene> WorldMapScene::create() { return engine::create<WorldMapScene>(); }

bool WorldMapScene::init()
{
    // The map has to exist before the base init, which takes it as its argument; a failure of
    // either one fails the scene.
    m_map = WorldMapLayer::create(this);
    if (!m_map || !SmartScene::init(m_map.get()))
        return false;
    setOpacityShadowFade(168);

    auto panel = ScoreLayer::create();
    panel->NodeExt::load(kTopPanel);
    addChild(panel.get(), 99);
    return true;
}

void WorldMapScene::onEnter()
{
    SmartScene::onEnter();
    if (UserData::shared().get<int>("tutorialmap_quest_1", 0) > 0)
        MapOffers::get().onMapEntered(*this);
}

// A null layer, such as one whose XML did not load, is ignored here, so openers can pass their
// result on unchecked. The name is set before the push, so the layer is never on screen without
// the name the duplicate checks look for.
void WorldMapScene::pushNamed(engine::Layer* layer, std::string_view name)
{
    if (!layer)
        return;
    layer->setName(name);
    pushLayer(layer, true);
}

bool WorldMapScene::replaceWindow(std::string_view name)
{
    if (getChildByName(name))
        return false;
    // getChildByName yields one child at a time, so the inner loop repeats until no window of that
    // name is left.
    for (std::string_view window : kWindows)
        while (engine::Node* open = getChildByName(window))
            open->removeFromParent();
    return true;
}

void WorldMapScene::openLevelLayer(unsigned index)
{
    if (!LevelsManager::shared().isLevelExist(index)) {
        pushNamed(xmlLoader::load_node<engine::Layer>(kLockedDialog).get(), "dialog_level_locked");
        return;
    }
    // "launch" is not one of kWindows, so a second tap on a level is stopped here and an open
    // launch window stays as it is.
    if (getChildByName("launch"))
        return;
    pushNamed(LaunchGameLayer::create(index).get(), "launch");
}

void WorldMapScene::openLockedLevel(unsigned index)
{
    LevelsManager& levels = LevelsManager::shared();
    std::string missing;
    // Lists the unfinished levels that come before this one. Indices count from 0 and the text
    // from 1: unfinished dependencies 1 and 3 of level 4 read "2, 4". With nothing to list, the
    // message falls back to the general text.
    for (unsigned dependency : levels.getLevelDependencies(index))
        if (dependency < index && !levels.isLevelComplited(dependency))
            missing += (missing.empty() ? "" : ", ") + std::to_string(dependency + 1);
    engine::IntrusivePtr<engine::Layer> dialog = xmlLoader::load_node<engine::Layer>(kLockedDialog);
    if (auto* message = dialog ? dynamic_cast<engine::Label*>(dialog->getChildByName("message")) : nullptr) {
        if (auto* text = dynamic_cast<Text*>(message))
            text->useLocation(false);
        message->setString(missing.empty() ? Language::shared().string("level_locked")
                                            : Language::shared().string("level_locked_win") + " " + missing);
    }
    pushNamed(dialog.get(), "dialog_level_locked");
}

void WorldMapScene::openSettingsLayer()
{
    if (replaceWindow("settings"))
        pushNamed(GamePauseLayer::create(kSettings).get(), "settings");
}

void WorldMapScene::openCreditsLayer()
{
    if (replaceWindow("credits"))
        pushNamed(xmlLoader::load_node<engine::Layer>(kCredits).get(), "credits");
}

void WorldMapScene::openWikiLayer()
{
    // The file is checked first, because replaceWindow closes the other windows and a missing wiki
    // would then leave the player with none.
    if (!isFileExist(kWiki) || !replaceWindow("wiki_units"))
        return;
    const std::vector<std::string> units = wikiUnits();
    UserData& data = UserData::shared();
    // The macros must be set before the wiki's XML is loaded. "_show_i" is "yes" until
    // openUnitInfoLayer has recorded that unit's page as shown.
    for (const std::string& unit : units) {
        xmlLoader::macros::set(unit + "_enabled", "yes");
        xmlLoader::macros::set(unit + "_show_i", data.get<bool>("unitinfo_was_shown_" + unit, false) ? "no" : "yes");
    }
    auto wiki = xmlLoader::load_node<engine::Layer>(kWiki);
    for (const std::string& unit : units)
        xmlLoader::macros::erase(unit + "_enabled");
    pushNamed(wiki.get(), "wiki_units");
}

void WorldMapScene::openUnitInfoLayer(engine::Ref* sender)
{
    auto* node = dynamic_cast<engine::Node*>(sender);
    if (!node || node->getName().empty())
        return;
    const std::string& name = node->getName();
    auto info = xmlLoader::load_node<engine::Layer>("ini/unitinfo/" + name + ".xml");
    if (!info)
        return;
    pushLayer(info.get(), true);
    // Recorded only once the page has loaded, so a unit without a page file is not marked as seen.
    UserData::shared().write("unitinfo_was_shown_" + name, true);
    UserData::shared().save();
}

void WorldMapScene::openItemsLayer() { Shop::get().openItemShop(); }
