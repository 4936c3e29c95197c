/*
 * Tabulates the content files and sounds that the game and its desktop host refer to by name. Each
 * file row pairs a path, or a pattern with a placeholder in braces, with whether the file is
 * required or optional and with what goes wrong when it is absent. Many paths are taken from
 * constants of the classes that own them, so a change there carries over, while the paths and
 * sound names typed out here must be kept in step by hand. Both tables are built on their first
 * call and handed out by const reference, so callers share one copy.
 */
#include "host/ContentFiles.h"

#include "app/GameApp.h"
#include "battle/score/Achievements.h"
#include "battle/screen/GameLayer.h"
#include "battle/screen/GamePauseLayer.h"
#include "battle/screen/LevelLoadingScene.h"
#include "battle/screen/MenuCreateTower.h"
#include "battle/screen/MenuTower.h"
#include "battle/screen/ScoreLayer.h"
#include "battle/screen/TowerPlace.h"
#include "battle/screen/UnitInfo.h"
#include "battle/screen/VictoryMenu.h"
#include "economy/Bank.h"
#include "editor/EditorScene.h"
#include "framework/Language.h"
#include "framework/LayerBlur.h"
#include "framework/LayerLoader.h"
#include "progress/model/DataStorage.h"
#include "progress/model/LevelsManager.h"
#include "progress/screen/ExitDialog.h"
#include "progress/screen/LaunchGameLayer.h"
#include "progress/screen/TitleLayer.h"
#include "progress/screen/UpgradeLayer.h"
#include "progress/screen/WorldMapLayer.h"
#include "progress/screen/WorldMapScene.h"
#include "services/inapp.h"
#include "units/IndicatorNode.h"

#include <string_view>

namespace host {
namespace {

// Joins a directory and a file name with exactly one slash between them, so the table need not
// care whether a kDirectory constant ends in one: "ini/maps" and "ini/maps/" both give
// "ini/maps/a.xml" for "a.xml". An empty directory gives the bare file name; a slash put in front
// of it would turn it into an absolute path.
std::string in(std::string_view directory, std::string_view file)
{
    std::string path(directory);
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path + std::string(file);
}

} // namespace

// Where the game keeps the name as a constant, the table takes it from there.
const std::vector<KnownFile>& knownFiles()
{
    using Need = KnownFile::Need;
    // These short names stand in for the full Need values, which nearly every row would otherwise
    // have to spell out.
    constexpr Need required = Need::required, optional = Need::optional;
    // A row reads path, need and consequence, and the consequence is worded as a clause that says
    // what the player or designer would notice. Braces mark the part that varies:
    // "ini/maps/map{level}.xml" covers map0.xml, map1.xml and so on, the same files that
    // checkFiles looks for under --level. Files that work as a pair have a row each, such as the
    // .vsh and .fsh of the blur. The bonus break's font, card and button paths are typed again in
    // BonusBreak.cpp, so renaming one means changing both places; they are optional because build
    // carries on without them.
    static const std::vector<KnownFile> files = {
        // start-up and the title
        {"ini/sounds.xml", required, "no sound or music plays"},
        {std::string(Language::kPackPath), required, "every text shows its key"},
        {std::string(Language::kExtraPackPath), optional, "the texts of the extra pack show their keys"},
        {std::string(Language::kSettingsPath), optional, "the game starts in its fallback language"},
        {"ini/textures.xml", optional, "nine-slice pictures are drawn unsliced"},
        {in(TitleLayer::kDirectory, TitleLayer::kFile), required, "the title screen is empty"},
        {TitleLayer::kOwnAtlas, required, "the title screen has no pictures"},
        {"ini/dialogs/restart_app.xml", required, "switching the screen mode asks nothing and does nothing"},
        {ExitDialog::kPath, required, "the Back key cannot leave the game"},
        {std::string(kPathSpriteSquare), required, "windows open without their shadow, bars without their fill"},
        {std::string(LayerBlur::kProgramName) + ".vsh", optional, "blurred layers are drawn sharp"},
        {std::string(LayerBlur::kProgramName) + ".fsh", optional, "blurred layers are drawn sharp"},
        // the world map
        {WorldMapLayer::kPath, required, "the world map is empty"},
        {WorldMapLayer::kLocationsAtlas, required, "the level flags have no pictures"},
        {"ini/layers/worldmap/flags/template.xml", required, "the levels have no flags"},
        {"ini/layers/worldmap/locations/{level}.xml", required, "the level has no place on the world map"},
        {WorldMapScene::kTopPanel, required, "the world map has no top panel"},
        {WorldMapScene::kLockedDialog, required, "a tap on a locked level says nothing"},
        {WorldMapScene::kSettings, required, "the settings button opens nothing"},
        {WorldMapScene::kCredits, required, "the credits button opens nothing"},
        {WorldMapScene::kWiki, optional, "the units' encyclopedia is not offered"},
        {LaunchGameLayer::kPath, required, "a level cannot be launched from the map"},
        {std::string(UpgradeLayer::kFile), required, "the upgrade screen is empty"},
        {std::string(UpgradeLayer::kNoCrystalsFile), required, "an upgrade too dear says nothing"},
        {std::string(UpgradeLayer::kSelectedButton), required, "the upgrade tabs have no pictures"},
        {std::string(UpgradeLayer::kOtherButton), required, "the upgrade tabs have no pictures"},
        {std::string(DataStorage::kFile), required, "no unit has figures and no tower can be built"},
        {std::string(LevelsManager::kDependenciesFile), optional, "every level is open from the start"},
        {std::string(LevelsManager::kRewardsFile), optional, "no level pays a reward"},
        // the level's loading and its battle
        {LevelLoadingScene::kPath, required, "the loading screen is empty"},
        {LayerLoader::kBackground, required, "the loading bar has no frame"},
        {LayerLoader::kBar, required, "the loading bar does not fill"},
        {"ini/maps/map{level}.xml", required, "the level does not exist"},
        {"atlases/map{map}.plist", required, "the battle has no background"},
        {"atlases/game.plist", required, "the battle's buttons and icons have no pictures"},
        {"atlases/images.plist", required, "the battle's money and items have no pictures"},
        {"ini/gameparams.xml", required, "the battle runs on built-in tuning"},
        {std::string(Achievements::kFile), required, "no achievement is counted"},
        {in(GameLayer::kDirectory, "scene.xml"), required, "the battle screen is empty"},
        {"ini/gamescene/gearforwave.xml", required, "the waves cannot be called early"},
        {"ini/gamescene/skillsmenu.xml", required, "the battle has no item panel"},
        {GamePauseLayer::kPath, required, "the game cannot be paused"},
        {std::string(ScoresNode::kFile), required, "the battle has no money, lives or wave counter"},
        {TowerPlace::kFile, required, "no tower place can be tapped"},
        {in(GameLayer::kDirectory, MenuCreateTower::kFile), required, "no tower can be built"},
        {in(GameLayer::kDirectory, MenuTower::kFile), required, "no tower can be upgraded or sold"},
        {in(VictoryMenu::kDirectory, "victory.xml"), required, "a won level shows no result"},
        {in(VictoryMenu::kDirectory, "defeat.xml"), required, "a lost level shows no result"},
        {UnitInfo::kIconFile, required, "new creeps are not introduced"},
        {"ini/layers/itemshop.xml", optional, "the item shop opens nothing"},
        {std::string(inapp::kCatalogue), optional, "the store sells nothing"},
        {std::string(Bank::kParamsFile), optional, "a bought pack credits nothing"},
        {std::string(Bank::kRestoredDialog), optional, "a purchase credited at launch is not announced"},
        {"ini/units/towers/{tower}{grade}.xml", required, "the tower cannot be built at that grade"},
        {"ini/units/towers/tesla_shoot0.xml", required, "lightning shots show no arc"},
        {"ini/units/towers/tesla_shoot1.xml", required, "lightning shots show no arc"},
        {"ini/units/towers/tesla_shoot2.xml", required, "lightning shots show no flash"},
        {"ini/gamescene/comic_fuck.xml", required, "hits show no bubble", "comic_boom"},
        {"ini/gamescene/comic_bang.xml", required, "hits show no bubble", "comic_boom"},
        {"ini/gamescene/comic_boom.xml", required, "hits show no bubble", "comic_boom"},
        {"ini/gamescene/comic_crunch.xml", required, "hits show no bubble", "comic_boom"},
        {EditorScene::kResourcesFile, optional, "the level editor shows no tower places or decorations"},
        {EditorScene::kTemplateFile, optional, "the level editor offers no new level"},
        // the desktop host's own
        {"fonts/DejaVuSans-Bold.ttf", optional, "the bonus break's texts fall back to the default font"},
        {"images/icon.png", optional, "the window has no icon"},
        {"images/bonusbreak/card.png", optional, "the bonus break is drawn without its card"},
        {"images/bonusbreak/skip.png", optional, "the bonus break's skip button has no picture"},
    };
    // The table is static, so the reference, and pointers to its rows, stay valid for the rest of
    // the run.
    return files;
}

// Gives bare sound names, without directory or extension. Six are typed out here and three come
// from the music constants, whose marks at both ends are cut off first, so the list holds plain
// names throughout.
const std::vector<std::string>& knownSounds()
{
    // The lambda is called on the spot, which lets the list be filled in two steps while the
    // static itself stays const and is set up only once.
    static const std::vector<std::string> sounds = [] {
        std::vector<std::string> names = {"music_title", "sound_button", "select_place", "wave_start",
                                          "finish_level_win", "finish_level_fail"};
        // Drops two characters from each end: a constant of ten characters gives the six at
        // positions 2 to 7. Each constant must have at least four characters, because size() - 4
        // is unsigned and would wrap round for a shorter one, and fewer than two would make substr
        // throw. emplace_back is needed here, since a std::string is made from a string_view only
        // by explicit construction, which push_back does not do.
        for (std::string_view macro : {kMusicMap, kMusicGameBattle1, kMusicGameBattle2})
            names.emplace_back(macro.substr(2, macro.size() - 4));
        return names;
    }();
    return sounds;
}

} // namespace host
