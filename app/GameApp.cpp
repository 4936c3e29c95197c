/*
 * Brings the game up when the host reports that launching has finished, in a fixed order: storage,
 * search paths, text macros, type names, singletons and hooks, then the window, the design size
 * and the first scene. Later steps read what earlier ones set, so the order has to be kept.
 * Preferences live in UserData; the audio and pause-menu hooks set in prepare() read and write
 * them there. Observers are added to shared lists under m_tag, and the destructor takes them out
 * by the same tag.
 */
#include "app/GameApp.h"

#include "battle/BattleEvents.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/GamePauseLayer.h"
#include "battle/screen/GameScene.h"
#include "battle/screen/LevelLoadingScene.h"
#include "battle/screen/ScoreLayer.h"
#include "economy/Bank.h"
#include "economy/rewards/Reward.h"
#include "editor/EditorScene.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/nodes/MenuItem.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/scene/Director.h"
#include "framework/AudioEngine.h"
#include "framework/DialogConfirm.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/LayerExt.h"
#include "framework/MenuItemCooldown.h"
#include "framework/SmartScene.h"
#include "framework/VolumeSlider.h"
#include "framework/base/ParamCollection.h"
#include "framework/kxMenuItem.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"
#include "progress/model/LevelsManager.h"
#include "progress/screen/ScrollLayer.h"
#include "progress/screen/TitleLayer.h"
#include "progress/screen/WorldMapLocation.h"
#include "progress/screen/WorldMapScene.h"
#include "progress/screen/GarageButton.h"
#include "progress/screen/UpgradeLayer.h"
#include "progress/screen/UpgradePurchase.h"
#include "progress/store/UserData.h"
#include "services/JavaServices.h"
#include "services/ServicePlugin.h"
#include "services/kxStatistic.h"

#include <algorithm>
#include <cmath>
#include <vector>

using engine::IntrusivePtr;

namespace {

// The full-screen key goes through UserData's get and write, the four audio keys through
// commondata_get and commondata_write. A key has to be read by the same family of calls that
// writes it.
constexpr std::string_view kUseFullscreen = "use_fullscreen";
constexpr std::string_view kSoundEnabled = "sound_enabled";
constexpr std::string_view kMusicEnabled = "music_enabled";
constexpr std::string_view kSoundVolume = "sound_volume";
constexpr std::string_view kMusicVolume = "music_volume";
constexpr std::string_view kRestartDialogPath = "ini/dialogs/restart_app.xml";

// A switch flipped to what is stored already (the audio wrapper re-applies
// both at start-up) needs no write.
void storeCommonFlag(std::string_view key, bool enabled)
{
    // A missing key counts as on. Switching on what was never stored therefore writes nothing,
    // while switching it off does.
    UserData& data = UserData::shared();
    if (data.commondata_get<bool>(key, true) == enabled)
        return;
    data.commondata_write(key, enabled);
    data.save();
}

const char* onOff(bool on) { return on ? "on" : "off"; }

// Saves from before the volumes had only the switch: on is full volume.
int storedVolume(std::string_view volumeKey, std::string_view switchKey)
{
    // The switch matters only until a volume is stored. With no volume and the switch off the
    // result is 0; with a stored volume of 40 it is 40, whatever the switch says.
    UserData& data = UserData::shared();
    const int fallback = data.commondata_get<bool>(switchKey, true) ? AudioEngine::kFullVolume : 0;
    return data.commondata_get<int>(volumeKey, fallback);
}

void storeVolume(std::string_view volumeKey, int volume)
{
    // The default of -1 means nothing is stored yet, so even a first volume of 0 differs from it
    // and is written.
    UserData& data = UserData::shared();
    if (data.commondata_get<int>(volumeKey, -1) == volume)
        return;
    data.commondata_write(volumeKey, volume);
    data.save();
}

void storeFullscreen(bool fullscreen)
{
    // The macro is renewed along with the save, so XML read later sees the same choice that
    // loadXmlValues() would set at the next launch.
    UserData& data = UserData::shared();
    data.write(kUseFullscreen, fullscreen);
    data.save();
    xmlLoader::macros::set("fullscreen", onOff(fullscreen));
}

// The save file lives there; without it progress is kept for this run only.
void ensureDataDirectory()
{
    // Failure here does not stop the launch: it is logged and the game goes on.
    auto& files = engine::FileUtils::shared();
    const std::string& dir = files.getWritablePath();
    if (dir.empty() || files.isDirectoryExist(dir))
        return;
    if (files.createDirectory(dir))
        engine::log("GameApp: the data directory [%s] was missing; created it", dir.c_str());
    else
        engine::log("GameApp: the data directory [%s] is missing and cannot be created; progress will not be saved",
                    dir.c_str());
}

} // namespace

GameApp::GameApp(bool seedRandom) : m_tag(observerTag(this))
{
    // The newest object becomes the instance, which is why the destructor clears the pointer only
    // when it still points to itself.
    s_instance = this;
    if (seedRandom)
        engine::seedRandomFromTime();
}

GameApp::~GameApp()
{
    if (s_instance == this)
        s_instance = nullptr;
    // Observer defers the removal when the list is notifying right now.
    if (Language::isLife())
        Language::shared().remove(m_tag);
    // These lists are static and can outlive this object. The profile listener captures this, so
    // leaving it in the list would let it run on a destroyed object.
    kxUserData::onChangeProfile.remove(m_tag);
    AudioEngine::SoundEnableChanged.remove(m_tag);
    AudioEngine::MusicEnableChanged.remove(m_tag);
    AudioEngine::SoundVolumeChanged.remove(m_tag);
    AudioEngine::MusicVolumeChanged.remove(m_tag);
    ServicePlugin::shared().onClosing();
}

bool GameApp::applicationDidFinishLaunching()
{
    // Comes before the first use of UserData, so that the directory of the save file is there by
    // then.
    ensureDataDirectory();
    // First, so that every later step can read the preferences.
    UserData::shared().getCurrentXmlNode();
    // Search paths must be set before loadXmlValues(), which opens ini/sounds.xml by a relative
    // path. Type names and hooks follow, because startScene() builds scenes that depend on them.
    configurePath();
    loadXmlValues();
    registration();
    prepare();
    // Creates a view if the director has none. initDesignResolution() needs that view and returns
    // without doing anything when it is missing.
    initWindow();
    if (!editorMode)
        initDesignResolution();
    engine::Director::shared().setDisplayStats(false);
    startScene();
    // A purchase a kill cut short is credited now, and said over the first screen.
    Bank::creditNotConsumed();
    return true;
}

void GameApp::applicationDidEnterBackground()
{
    kxStatistic::shared().onApplicationClosed();
    // The editor keeps drawing beside the designer's other windows, and hears the game it started end.
    if (!editorMode)
        engine::Director::shared().stopAnimation();
    // Sound pauses in the editor too, although its drawing goes on.
    AudioEngine::shared().pauseAll();
}

void GameApp::applicationWillEnterForeground()
{
    // Mirrors applicationDidEnterBackground(), except that the animation is started without asking
    // for the editor mode.
    kxStatistic::shared().onApplicationOpened();
    engine::Director::shared().startAnimation();
    AudioEngine::shared().resumeAll();
}

void GameApp::configurePath()
{
    // The list is built anew on each call, because a language change runs this method again
    // through the listener added in prepare(). The current language's folder goes ahead of the two
    // fixed entries; with no language only those two remain.
    std::vector<std::string> paths;
    const std::string& language = Language::shared().getCurrentLanguage();
    if (!language.empty())
        paths.push_back(language);
    paths.emplace_back("");
    paths.emplace_back("generated");
    engine::FileUtils::shared().setSearchPaths(std::move(paths));
}

void GameApp::loadXmlValues()
{
    using macros = xmlLoader::macros;
    // Defined before the entries of ini/sounds.xml are set, so that an entry that refers to these
    // macros finds them.
    macros::set("sound_dir", kPathSound);
    macros::set("sound_ext", kSoundsEXT);
    macros::set("music_dir", kPathMusic);
    macros::set("music_ext", kMusicEXT);

    // Each entry of the file becomes a macro under its own name.
    ParamCollection sounds;
    xmlLoader::load_paramcollection(sounds, "ini/sounds.xml");
    for (const auto& [name, value] : sounds)
        macros::set(name, value);

    // Set after the sound entries: a later set replaces an earlier one, so an entry with one of
    // these names does not win.
    macros::set("MOBILE_visible", "yes");
    macros::set("PLATFORM_PC", "no");
    macros::set("PLATFORM_MOBILE", "yes");
    macros::set("PLATFORM_ANDROID", "yes");
    macros::set("USE_INAPP", "yes");
    macros::set("DONTUSE_INAPP", "no");
    macros::set("DEV", "no");
    // The value at launch; storeFullscreen() replaces it whenever the choice changes.
    macros::set("fullscreen", onOff(storedFullscreen()));
    // The item shop's macros will be defined here.
}

void GameApp::registration()
{
    // Ties the type names used in content to classes. It has to run before the first scene is
    // built, since a name that is not booked has no class to create.
    auto& factory = kxObjectFactory::shared();
    registerBattleEvents(factory);
    factory.book<MenuItemCooldown>("menuitemcooldown");
    factory.book<VolumeSlider>("volumeslider");
    // Reward and RewardItem are each booked under two spellings, so content may use "award" or
    // "reward".
    factory.book<Reward>("award");
    factory.book<Reward>("reward");
    factory.book<RewardItem>("awarditem");
    factory.book<RewardItem>("rewarditem");
    factory.book<ScoreLayer>("scorepanel");
    factory.book<ScrollLayer>("scroller");
    factory.book<WorldMapLocation>("wm_location");
    factory.book<WorldMapWater>("wm_water");
    factory.book<UpgradeLayer>("upgradelayer");
    factory.book<GarageButton>("garage_button");
    // The quest tasks, reward chests, roulette, map and shop layers and
    // their buttons will be booked here after them.
}

void GameApp::prepare()
{
    kxUserData::onChangeProfile.add(m_tag, [this] { onChangeProfile(); });
    // The result is dropped: the call is there to have the singleton exist before the first scene,
    // as are the other bare shared() calls below.
    ScoreCounter::shared();
    // A purchase that a crash cut short is finished before anything reads the upgrades.
    UpgradePurchase::completePending();
    LevelsManager::shared();
    // The quest manager singleton will be created here.
    Language::shared();
    // Scene events and the battle reach other screens through these two hooks, so both must be set
    // before startScene().
    EventScene::GetScene = buildScene;
    GameScene::CreateMap = [] { return engine::IntrusivePtr<engine::Scene>(WorldMapScene::create()); };
    // Only a player who connected once is connected again without asking.
    if (UserData::shared().get<bool>(PlayServises::kLoggedKey, false))
        PlayServises::connect();
    // Old routes are cleared first, so only the four set here apply.
    ServicePlugin& services = ServicePlugin::shared();
    services.clearRouting();
    services.use(ServicePlugin::banner, ServicePlugin::none)
        .use(ServicePlugin::statistic, ServicePlugin::flurry)
        .use(ServicePlugin::interstitial, ServicePlugin::appodeal)
        .use(ServicePlugin::rewardedVideo, ServicePlugin::appodeal);
    services.onOfferBalance = [](int balance) { engine::log("GameApp: the offer wall holds %d", balance); };
    EventStatisticAccumulate::Accumulate = [](const std::string& event, const ParamCollection& params, bool push) {
        kxStatistic::shared().accumulate(event, params, push);
    };

    // The listeners store each change and the hooks below read it back, so UserData holds the
    // audio settings between runs.
    AudioEngine::SoundEnableChanged.add(m_tag, [](bool on) { storeCommonFlag(kSoundEnabled, on); });
    AudioEngine::MusicEnableChanged.add(m_tag, [](bool on) { storeCommonFlag(kMusicEnabled, on); });
    // The default must stay true, as in storeCommonFlag(): that function skips writing "on" over a
    // missing key, and another default here would read it back as "off".
    AudioEngine::IsSoundEnabled = [] { return UserData::shared().commondata_get<bool>(kSoundEnabled, true); };
    AudioEngine::IsMusicEnabled = [] { return UserData::shared().commondata_get<bool>(kMusicEnabled, true); };
    AudioEngine::SoundVolumeChanged.add(m_tag, [](int volume) { storeVolume(kSoundVolume, volume); });
    AudioEngine::MusicVolumeChanged.add(m_tag, [](int volume) { storeVolume(kMusicVolume, volume); });
    // The switch key is passed along for saves without a volume, where a switched-off sound has to
    // read as volume 0.
    AudioEngine::SoundVolume = [] { return storedVolume(kSoundVolume, kSoundEnabled); };
    AudioEngine::MusicVolume = [] { return storedVolume(kMusicVolume, kMusicEnabled); };

    GamePauseLayer::SwitchScreenMode = [this](engine::MenuItem* item) { switchScreenMode(item); };
    // A real window is asked for its actual mode. With no view, or a headless one, the stored
    // choice answers instead.
    GamePauseLayer::IsFullscreen = [] {
        engine::View* view = engine::Director::shared().getView();
        return view && !view->isHeadless() ? view->isFullscreen() : storedFullscreen();
    };
    PlayServises::addCallbackOnConnected([] { engine::log("GameApp: game services connected"); });
    // Files opened after a language change are then looked up with the new language's folder in
    // the list.
    Language::shared().add(m_tag, [this] { configurePath(); });
}

void GameApp::initWindow()
{
    auto& director = engine::Director::shared();
    const std::string title = editorMode ? "Editor: Stonewatch" : Language::shared().string("WatchOfStone", 10);
    engine::View* view = director.getView();
    if (!view) {
        auto created = engine::make_intrusive<engine::View>();
        // The director must take the view before the local pointer goes out of scope, because the
        // raw pointer is used after this block.
        director.setView(created.get());
        view = created.get();
    }
    // The host made the window before launching; it still takes our title.
    view->setTitle(title);
    // The editor is a tool beside others on the desktop: never full screen.
    if (!keepWindowed && !editorMode)
        view->setFullscreen(storedFullscreen());
}

engine::Size GameApp::designSizeFor(engine::Size frame)
{
    // Writing !(x > 0) rejects NaN along with zero and negative sizes, which x <= 0 would let
    // through. Infinite sizes are caught by isfinite, and all of these give 1366x768.
    if (!(frame.width > 0) || !(frame.height > 0) || !std::isfinite(frame.width) || !std::isfinite(frame.height))
        return engine::Size(kMaxDesignWidth, kDesignHeight);
    // A 1024x768 frame gives 1024x768 and a 1920x1080 frame about 1365x768. A 2400x1080 frame
    // would need about 1707, so it is cut to 1366.
    return engine::Size(std::min(frame.width / frame.height * kDesignHeight, kMaxDesignWidth), kDesignHeight);
}

void GameApp::initDesignResolution()
{
    engine::View* view = engine::Director::shared().getView();
    if (!view)
        return;
    const engine::Size frame = view->getFrameSize();
    const engine::Size design = designSizeFor(frame);
    // Only reports: designSizeFor() has already put the fallback size in design.
    if (!(frame.width > 0 && frame.height > 0))
        engine::log("GameApp: the frame size %gx%g is empty; design size %gx%g", frame.width, frame.height,
                    design.width, design.height);
    view->setDesignResolutionSize(design.width, design.height, engine::ResolutionPolicy::ShowAll);
}

void GameApp::startScene()
{
    // Tries the editor, then the requested level, then the title. A failed attempt is logged and
    // falls through to the title; a failed editor skips the level. In each case a scene already
    // running is replaced, and otherwise the director is started with the new one.
    if (editorMode) {
        if (IntrusivePtr<EditorScene> editor = EditorScene::create(m_editorHooks)) {
            auto& director = engine::Director::shared();
            if (director.getRunningScene())
                director.replaceScene(editor.get());
            else
                director.runWithScene(editor.get());
            return;
        }
        engine::log("GameApp: the level editor could not be created; starting the title screen");
    }
    // Level 0 is a valid start, so any negative value means no level was asked for.
    if (!editorMode && startLevel >= 0) {
        // This path skips the title layer, so its atlases are loaded here, before the battle is
        // created.
        TitleLayer::loadAtlasesNow();
        if (IntrusivePtr<GameScene> battle = GameScene::create(startLevel, GameMode::normal)) {
            auto& director = engine::Director::shared();
            if (director.getRunningScene())
                director.replaceScene(battle.get());
            else
                director.runWithScene(battle.get());
            return;
        }
        engine::log("GameApp: level %d could not be started; starting the title screen", startLevel);
    }
    // Held as a plain Layer, so that an empty LayerExt can take its place if the title cannot be
    // created.
    IntrusivePtr<engine::Layer> title = TitleLayer::create(true);
    if (!title) {
        engine::log("GameApp: the title layer could not be created; the title screen is empty");
        title = LayerExt::create();
    }
    IntrusivePtr<SmartScene> scene = SmartScene::create(title.get());
    if (!scene) {
        engine::log("GameApp: the title scene could not be created");
        return;
    }
    auto& director = engine::Director::shared();
    if (director.getRunningScene())
        director.replaceScene(scene.get());
    else
        director.runWithScene(scene.get());
}

// Until a choice is stored, the answer follows fullscreenByDefault as it stands at the moment of
// the call.
bool GameApp::storedFullscreen() { return UserData::shared().get<bool>(kUseFullscreen, fullscreenByDefault); }

void GameApp::setFullscreen(bool fullscreen)
{
    // Stored even when there is no view; initWindow() then applies it at a later start.
    storeFullscreen(fullscreen);
    if (engine::View* view = engine::Director::shared().getView())
        view->setFullscreen(fullscreen);
}

void GameApp::switchScreenMode(engine::MenuItem* item)
{
    // Flips the stored choice, not the mode the window is in at the moment.
    const bool fullscreen = !storedFullscreen();
    storeFullscreen(fullscreen);
    // The item carries its pictures as parameters named "on" and "off"; the new state picks one. A
    // null item, or one of another class, fails the cast and is skipped.
    if (auto* menuItem = dynamic_cast<kxMenuItem*>(item))
        menuItem->setImageNormal(menuItem->getParamCollection().get(onOff(fullscreen)));

    engine::View* view = engine::Director::shared().getView();
    if (view && !view->isHeadless()) {
        view->setFullscreen(fullscreen);
        return;
    }

    // Reached only without a real window. The new choice is saved by now, so failing to show the
    // dialog loses the question and not the setting.
    auto dialog = DialogConfirm::create(kRestartDialogPath, kUseFullscreen, false);
    auto* scene = dynamic_cast<SmartScene*>(engine::Director::shared().getRunningScene());
    if (!dialog || !scene) {
        engine::log("GameApp: cannot ask to restart (%s); the screen mode changes at the next start",
                    dialog ? "no running scene of the game" : "the dialog did not load");
        return;
    }
    dialog->add(m_tag, [](int code) {
        // The code is tested as a bit mask, so other bits may be set beside kConfirmed. Confirming
        // ends the director, and the next launch reads the stored mode.
        if ((code & DialogConfirm::kConfirmed) != 0)
            engine::Director::shared().end();
        return true;
    });
    scene->pushLayer(dialog.get(), true);
}

void GameApp::onChangeProfile()
{
    // Each profile has its own counters.
    ScoreCounter::shared().clear();
    // The quest manager and the item shop's macros will be reset here.
}

IntrusivePtr<engine::Scene> buildScene(const std::string& name)
{
    // Leads to level 0 in normal mode by way of the loading scene.
    if (name == "game0")
        return LevelLoadingScene::create(0, GameMode::normal);
    if (name == "map")
        return WorldMapScene::create();
    // The garage has no scene of its own: it is the map with the inventory layer opened on it. If
    // the map cannot be created, the null pointer is returned as it is.
    if (name == "garage") {
        auto map = WorldMapScene::create();
        if (map)
            map->openInventoryLayer();
        return map;
    }
    engine::log("buildScene: unknown scene name [%s]", name.c_str());
    return nullptr;
}
