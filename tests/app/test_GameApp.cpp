/*
 * Starts the application against a headless engine and checks what start-up leaves behind: the
 * running scene, search paths, macros, screen mode and registered types. Most tests prepare the
 * surroundings first (a save file, a resource root, a view), then call launch() and read the
 * result back through process-wide singletons. Because those singletons outlive a test, the
 * fixture drops the app and the cached user data around each one. Tests that start the app more
 * than once also reset the Director and release the old app between starts.
 */
#include "app/GameApp.h"
#include "editor/EditorScene.h"
#include "framework/SmartScene.h"

#include "battle/screen/LevelLoadingScene.h"
#include "battle/screen/ScoreLayer.h"
#include "progress/screen/TitleLayer.h"
#include "progress/screen/WorldMapScene.h"
#include "economy/rewards/Reward.h"

#include "engine/audio/NullAudio.h"
#include "engine/nodes/MenuItem.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "framework/AudioEngine.h"
#include "framework/DialogConfirm.h"
#include "framework/Events.h"
#include "framework/Language.h"
#include "framework/LayerExt.h"
#include "framework/kxMenuItem.h"
#include "framework/kxObjectFactory.h"
#include "framework/xmlLoader.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"

#include <fstream>

using engine::IntrusivePtr;

namespace {

class GameAppTest : public sw_test::HeadlessTest {
protected:
    // The base fixture comes first. Resetting the user data then makes the test's first read come
    // from its own save file and not from values cached by an earlier test.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
    }

    // Runs in the reverse order of the set-up: the app goes while the engine is still in place,
    // then the cached user data, and the base fixture last.
    void TearDown() override
    {
        app = nullptr;
        __userdata::reset();
        HeadlessTest::TearDown();
    }

    // A failed ASSERT_TRUE returns from launch() only, so the calling test carries on after it.
    // The new app is constructed before the assignment releases an old one, which is why tests
    // that launch in a loop set app to nullptr first.
    void launch()
    {
        app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
        ASSERT_TRUE(app->applicationDidFinishLaunching());
    }

    // Null both when no scene runs and when the running scene is of another type, so callers
    // assert on the result before using it.
    [[nodiscard]] static SmartScene* runningScene()
    {
        return dynamic_cast<SmartScene*>(engine::Director::shared().getRunningScene());
    }

    // The title file's layer as the running scene's main layer, or none.
    [[nodiscard]] static LayerExt* titleLayer()
    {
        SmartScene* scene = runningScene();
        auto* layer = scene ? dynamic_cast<LayerExt*>(scene->getMainLayer()) : nullptr;
        // The type alone is not enough: a main layer with any other name counts as no title.
        return layer && layer->getName() == "title" ? layer : nullptr;
    }

    // The stream is a temporary, so the file is flushed and closed when the statement ends and a
    // launch() right after it reads the complete bytes. Binary mode keeps them unchanged on each
    // platform.
    void writeSave(std::string_view bytes) const
    {
        std::ofstream(writableDir() + "sd.dat", std::ios::binary) << bytes;
    }

    IntrusivePtr<GameApp> app;
};

TEST_F(GameAppTest, LaunchRunsTheTitleScene)
{
    launch();
    EXPECT_EQ(GameApp::getInstance(), app.get());
    LayerExt* title = titleLayer();
    ASSERT_TRUE(title);
    auto* logo = title->getChildByName("logo");
    ASSERT_TRUE(logo);
    for (const char* name : {"background", "logo"}) {
        auto* sprite = title->getChildByName<engine::Sprite>(name);
        ASSERT_TRUE(sprite) << name;
        EXPECT_TRUE(sprite->getTexture()) << name << " has its picture";
    }
    EXPECT_FALSE(logs.contains("cannot")) << "every picture of the title file exists";
    // Must be read before any time is stepped, since the fade has not begun yet. The check after
    // one second then proves that the event ran.
    EXPECT_EQ(logo->getOpacity(), 0);
    stepSeconds(1);
    EXPECT_EQ(logo->getOpacity(), 255) << "the appearance event fades the logo in";
    EXPECT_FLOAT_EQ(logo->getScale(), 1);

    auto& director = engine::Director::shared();
    EXPECT_FALSE(director.isDisplayStats());
    EXPECT_EQ(director.getView()->getTitle(), Language::shared().string("WatchOfStone", 10));
    EXPECT_TRUE(EventScene::GetScene);
}

TEST_F(GameAppTest, LaunchSetsPathsAndMacros)
{
    launch();
    const std::string language = Language::shared().getCurrentLanguage();
    // Asserted first because the language is the expected first search path, and an empty one
    // could not be told from the second entry.
    ASSERT_FALSE(language.empty());
    // Comparing whole vectors fixes the order as well as the contents: the language folder is
    // searched before the plain root, and "generated" last.
    EXPECT_EQ(engine::FileUtils::shared().searchPaths(), (std::vector<std::string>{language, "", "generated"}));

    struct Case {
        const char* name;
        const char* value;
    };
    const Case macros[] = {
        {"sound_dir", "audio/sound/"}, {"sound_ext", ".mp3"},      {"music_dir", "audio/music/"},
        {"music_ext", ".mp3"},         {"MOBILE_visible", "yes"},  {"PLATFORM_PC", "no"},
        {"PLATFORM_MOBILE", "yes"},    {"PLATFORM_ANDROID", "yes"}, {"USE_INAPP", "yes"},
        {"DONTUSE_INAPP", "no"},       {"DEV", "no"},              {"fullscreen", "on"},
        // From ini/sounds.xml, expanded when read.
        {"music_map", "audio/music/map_theme.mp3"},
    };
    for (const Case& c : macros)
        EXPECT_EQ(xmlLoader::macros::get(c.name), c.value) << c.name;
    // The constant goes through the macro parser and must come out as the same path as the
    // music_map macro above.
    EXPECT_EQ(xmlLoader::macros::parse(std::string(kMusicMap)), "audio/music/map_theme.mp3");
}

TEST_F(GameAppTest, MissingSoundsFileLeavesItsMacrosUndefined)
{
    // Macros are static and survive from earlier launches, so an old value has to be erased or it
    // would hide the missing file.
    xmlLoader::macros::erase("music_map");
    engine::FileUtils::shared().setResourceRoot(writableDir());
    GameApp noContent(false);
    noContent.loadXmlValues();
    EXPECT_FALSE(xmlLoader::macros::has("music_map"));
    // The values that do not come from the sounds file are still set when that file is absent.
    EXPECT_EQ(xmlLoader::macros::get("sound_dir"), "audio/sound/");
}

TEST_F(GameAppTest, MissingTitleFileStillRunsAScene)
{
    // The language tables outlive the test; load them from the real content first.
    (void)Language::shared().getCurrentLanguage();
    // Points resource lookups at the test's writable directory, which has no title file, so launch
    // has to fall back.
    engine::FileUtils::shared().setResourceRoot(writableDir());
    launch();
    SmartScene* scene = runningScene();
    ASSERT_TRUE(scene);
    EXPECT_TRUE(dynamic_cast<TitleLayer*>(scene->getMainLayer()));
    EXPECT_TRUE(logs.contains("layer_short.xml"));
}

TEST_F(GameAppTest, EditorModeKeepsTheDesignResolution)
{
    auto view = engine::make_intrusive<engine::View>(engine::Size(2048, 1536));
    view->setDesignResolutionSize(1366, 768);
    engine::Director::shared().setView(view.get());
    // A static flag, so it is put back right after launch and cannot leak into later tests. That
    // line is reached even if the assertion inside launch() fails.
    GameApp::editorMode = true;
    launch();
    GameApp::editorMode = false;
    EXPECT_EQ(view->getTitle(), "Editor: Stonewatch");
    // By the usual rule a 2048x1536 frame would get a width of 1024, so 1366 shows that launch
    // left the view's design size alone.
    EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, 1366);
    EXPECT_TRUE(dynamic_cast<EditorScene*>(engine::Director::shared().getRunningScene()));
}

TEST_F(GameAppTest, DesignSizeKeepsTheHeightAndCapsTheWidth)
{
    struct Case {
        engine::Size frame;
        engine::Size design;
    };
    // The height stays 768 and the width follows the frame's shape up to 1366. 2048/1536 * 768
    // gives 1024, while 2960/1440 * 768 gives about 1579 and is capped. A frame of zero size gets
    // the full 1366x768.
    const Case cases[] = {
        {{2048, 1536}, {1024, 768}},
        {{2960, 1440}, {1366, 768}},
        {{1366, 768}, {1366, 768}},
        {{0, 0}, {1366, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        auto view = engine::make_intrusive<engine::View>(c.frame);
        engine::Director::shared().setView(view.get());
        GameApp(false).initDesignResolution();
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().width, c.design.width);
        EXPECT_FLOAT_EQ(view->getDesignResolutionSize().height, c.design.height);
    }
}

TEST_F(GameAppTest, TogglingFullscreenTwiceRestoresThePreference)
{
    launch();
    EXPECT_TRUE(engine::Director::shared().getView()->isFullscreen()) << "full screen unless stored otherwise";

    app->switchScreenMode(nullptr);
    // The fallback passed to get() is the opposite of the expected value here and below, so a
    // preference that was never stored fails the check.
    EXPECT_FALSE(UserData::shared().get<bool>("use_fullscreen", true));
    EXPECT_EQ(xmlLoader::macros::get("fullscreen"), "off");
    // Drops the cached values, so the next read shows what reached the file.
    __userdata::reset();
    EXPECT_FALSE(UserData::shared().get<bool>("use_fullscreen", true)) << "saved";

    app->switchScreenMode(nullptr);
    EXPECT_TRUE(UserData::shared().get<bool>("use_fullscreen", false));
    EXPECT_EQ(xmlLoader::macros::get("fullscreen"), "on");
    __userdata::reset();
    EXPECT_TRUE(UserData::shared().get<bool>("use_fullscreen", false));
}

TEST_F(GameAppTest, StoredWindowedPreferenceAppliesAtLaunch)
{
    UserData::shared().write("use_fullscreen", false);
    UserData::shared().save();
    // Without this reset, launch could take the preference from memory and the test would not
    // prove that it is read from the file.
    __userdata::reset();
    launch();
    EXPECT_FALSE(engine::Director::shared().getView()->isFullscreen());
    EXPECT_EQ(xmlLoader::macros::get("fullscreen"), "off");
}

TEST_F(GameAppTest, FullscreenToggleSetsTheItemPicture)
{
    launch();
    auto item = kxObjectFactory::shared().build<kxMenuItem>("menuitem");
    ASSERT_TRUE(item);
    // The app starts in full screen, so the first toggle leads to "off" and that is the parameter
    // which must name a picture.
    item->getParamCollection().set("off", dataPath("ui/button_normal.png"));

    app->switchScreenMode(item.get());
    auto* normal = dynamic_cast<engine::Sprite*>(item->getNormalImage());
    ASSERT_TRUE(normal);
    EXPECT_TRUE(normal->getTexture()) << "the picture named under the new state, \"off\"";
}

// The restart question: "ok" quits so that the next start opens in the new mode.
TEST_F(GameAppTest, FullscreenToggleAsksToRestart)
{
    struct Case {
        const char* answer;
        bool ends;
    };
    // "cancel" runs first and "ok" second, each on a reset Director, so an end request can only
    // come from the answer under test.
    for (const Case c : {Case{"cancel", false}, Case{"ok", true}}) {
        SCOPED_TRACE(c.answer);
        engine::Director::shared().reset();
        launch();
        SmartScene* scene = runningScene();
        ASSERT_TRUE(scene);
        app->switchScreenMode(nullptr);
        ASSERT_EQ(scene->getGroups().size(), 2u) << "pushed as an exclusive layer";
        auto* dialog = dynamic_cast<DialogConfirm*>(scene->getGroups().back().layers.front().get());
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->getChildByName("message"));
        ASSERT_TRUE(dialog->getChildByName("menu"));
        EXPECT_TRUE(dialog->getChildByName("menu")->getChildByName("ok"));

        // Calls the button's handler directly, without a touch.
        dialog->get_callback_by_description(c.answer)(nullptr);
        EXPECT_EQ(engine::Director::shared().isEndRequested(), c.ends);
        // Gives the dialog time to close before the groups are counted again.
        stepSeconds(0.5f);
        if (!c.ends) {
            EXPECT_EQ(scene->getGroups().size(), 1u) << "the dialog closes";
        }
        app = nullptr;
    }
}

TEST_F(GameAppTest, BadDataDirectoryStillReachesTheTitle)
{
    // A regular file cannot hold a directory, so the second path below can never be created,
    // whereas the first only lacks its folders.
    std::ofstream(writableDir() + "plainfile") << "x";
    struct Case {
        std::string dir;
        const char* log;
    };
    const Case cases[] = {
        {writableDir() + "missing/deeper/", "was missing; created it"},
        {writableDir() + "plainfile/sub/", "cannot be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        logs.clear();
        engine::Director::shared().reset();
        __userdata::reset();
        // Set after the resets and before launch, so that start-up meets the bad directory with
        // nothing cached.
        engine::FileUtils::shared().setWritablePath(c.dir);
        launch();
        EXPECT_TRUE(titleLayer());
        EXPECT_TRUE(logs.contains(c.log));
        app->switchScreenMode(nullptr);
        EXPECT_EQ(xmlLoader::macros::get("fullscreen"), "off") << "the toggle works even when it cannot be saved";
        app = nullptr;
    }
}

TEST_F(GameAppTest, CorruptSaveFileStillReachesTheTitle)
{
    // The explicit length counts 2 control bytes, 7 letters and 3 brackets, which makes 12.
    writeSave(std::string("\x01\x02garbage<<<", 12));
    launch();
    EXPECT_TRUE(titleLayer());
    EXPECT_TRUE(logs.contains("does not decode; kept as"));
    EXPECT_EQ(xmlLoader::macros::get("fullscreen"), "on") << "defaults stand in for the lost preferences";
}

TEST_F(GameAppTest, BackgroundStopsAndForegroundRestartsTheFrameLoop)
{
    launch();
    auto& director = engine::Director::shared();
    app->applicationDidEnterBackground();
    EXPECT_FALSE(director.isAnimating());
    app->applicationWillEnterForeground();
    EXPECT_TRUE(director.isAnimating());
}

TEST_F(GameAppTest, BackgroundPausesTheMusicAndForegroundResumesIt)
{
    // Installed before launch so that the app's music calls go to this backend. It is set through
    // a static call, hence the nullptr at the end, which keeps it out of later tests.
    engine::AudioEngine::setBackend(std::make_unique<engine::NullAudio>());
    launch();
    AudioEngine::shared().playMusic(kMusicMap, true);
    const engine::AudioBackend& player = engine::AudioEngine::shared();
    ASSERT_TRUE(player.isMusicPlaying());
    app->applicationDidEnterBackground();
    EXPECT_FALSE(player.isMusicPlaying());
    app->applicationWillEnterForeground();
    EXPECT_TRUE(player.isMusicPlaying());
    engine::AudioEngine::setBackend(nullptr);
}

TEST_F(GameAppTest, SoundSwitchesLiveInTheCommonData)
{
    launch();
    // The switches are changed under one profile and read under another, so the values found must
    // be stored outside both.
    UserData::shared().setProfile("second");
    AudioEngine::shared().soundEnabled(false);
    AudioEngine::shared().musicEnabled(false);
    UserData::shared().setProfile("");
    EXPECT_FALSE(UserData::shared().commondata_get<bool>("sound_enabled", true));
    EXPECT_FALSE(UserData::shared().commondata_get<bool>("music_enabled", true));
    EXPECT_FALSE(AudioEngine::IsSoundEnabled());
    AudioEngine::shared().soundEnabled(true);
    AudioEngine::shared().musicEnabled(true);
    EXPECT_TRUE(AudioEngine::IsMusicEnabled());
}

TEST_F(GameAppTest, LanguageChangeFollowsThePaths)
{
    launch();
    Language::shared().pushevent();
    EXPECT_EQ(engine::FileUtils::shared().searchPaths().back(), "generated");
    app = nullptr;
    // With the app gone, a value is planted that its language handler would overwrite. If it
    // survives the second event, the handler was removed with the app.
    engine::FileUtils::shared().setSearchPaths({""});
    Language::shared().pushevent();
    EXPECT_EQ(engine::FileUtils::shared().searchPaths(), std::vector<std::string>{""}) << "unsubscribed when destroyed";
}

TEST_F(GameAppTest, SceneNamesGiveTheirScreens)
{
    launch();
    EXPECT_TRUE(dynamic_cast<LevelLoadingScene*>(buildScene("game0").get()));
    EXPECT_TRUE(dynamic_cast<WorldMapScene*>(buildScene("map").get()));
    EXPECT_TRUE(dynamic_cast<WorldMapScene*>(buildScene("garage").get()));
    // An unknown name and an empty one both give a null scene, and the unknown one is also logged
    // by name.
    for (const char* name : {"nosuchscene", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(buildScene(name));
    }
    EXPECT_TRUE(logs.contains("buildScene: unknown scene name [nosuchscene]"));
}

TEST_F(GameAppTest, LaunchBooksTheRewardAndScorePanelTypes)
{
    launch();
    auto& factory = kxObjectFactory::shared();
    // Two names are registered for the same type, and so are the two item names below; each must
    // build an object of that type.
    for (const char* name : {"reward", "award"})
        EXPECT_TRUE(factory.build<Reward>(name)) << name;
    for (const char* name : {"rewarditem", "awarditem"})
        EXPECT_TRUE(factory.build<RewardItem>(name)) << name;
    auto panel = xmlLoader::load_node<ScoreLayer>(ScoresNode::kFile);
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->labelOf(0));
}

} // namespace
