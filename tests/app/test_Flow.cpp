/*
 * Plays the game without a screen from the title through the map, the launch dialog and the
 * loading scene to the battle and its result window, and checks the map's scroll limits and the
 * texture hit test on their own. FlowTest gives its tests a running GameApp and three copied
 * levels, and takes both down afterwards. The tests act on shared objects such as Director,
 * LevelsManager, UserData and ScoreCounter, then step frames or seconds before they look at scenes
 * and dialogs. A level file a test writes must be there before the reload or the scene that reads
 * it.
 */
#include "app/GameApp.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/GameLayer.h"
#include "battle/screen/GamePauseLayer.h"
#include "battle/screen/GameScene.h"
#include "battle/screen/LevelLoadingScene.h"
#include "battle/screen/ScoreLayer.h"
#include "battle/screen/VictoryMenu.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/scene/Director.h"
#include "framework/DialogConfirm.h"
#include "framework/ImageManager.h"
#include "framework/xmlLoader.h"
#include "progress/model/LevelsManager.h"
#include "progress/screen/LaunchGameLayer.h"
#include "progress/screen/ScrollLayer.h"
#include "progress/screen/TextureBitMask.h"
#include "progress/screen/TitleLayer.h"
#include "progress/screen/WorldMapLayer.h"
#include "progress/screen/WorldMapScene.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"

#include <filesystem>
#include <fstream>

using engine::IntrusivePtr;

namespace {

TEST(ScrollLayerFit, ScaleAndPositionStayInsideTheContent)
{
    sw_test::bootHeadless();
    auto scroll = ScrollLayer::create();
    scroll->setVisibled({1000, 500});
    scroll->setContent({2000, 1000});
    struct Case {
        float asked, expected;
    };
    // The 1000x500 window over 2000x1000 content is just covered at scale 1000 / 2000 = 0.5, so
    // asking for 0.2 gives 0.5. The upper limit is 2, so 3 gives 2; what lies between comes back
    // unchanged.
    for (const Case& c : {Case{1.f, 1.f}, Case{0.2f, 0.5f}, Case{3.f, 2.f}, Case{1.5f, 1.5f}})
        EXPECT_FLOAT_EQ(scroll->fitScale(c.asked), c.expected) << c.asked;
    // At scale 1 the position may run from 1000 - 2000 = -1000 to 0 across and from 500 - 1000 =
    // -500 to 0 upwards. This one lies inside and stays; the next two are pulled back to the ends.
    const engine::Vec2 inside = scroll->fitPosition({-300, -175}, 1.f);
    EXPECT_EQ(inside, engine::Vec2(-300, -175));
    EXPECT_EQ(scroll->fitPosition({50, 40}, 1.f), engine::Vec2(0, 0));
    EXPECT_EQ(scroll->fitPosition({-5000, -5000}, 1.f), engine::Vec2(-1000, -500));
    // A zoom around an anchor keeps the anchor's content point under it.
    scroll->setScroll(1.f, {});
    scroll->setScrollPosition({-200, -100});
    scroll->setScroll(2.f, {500, 250});
    EXPECT_FLOAT_EQ(scroll->getScrollScale(), 2.f);
    // At scale 1 and position (-200, -100) the anchor (500, 250) lies over content point (700,
    // 350). At scale 2 that point is (1400, 700) from the content's corner, so the position must
    // be (500 - 1400, 250 - 700).
    EXPECT_EQ(scroll->getScrollPosition(), engine::Vec2(-900, -450));
}

TEST(ScrollLayerFit, ThePictureCoversTheScreenAtEveryZoomAndScroll)
{
    sw_test::bootHeadless();
    for (const engine::Size design : {engine::Size{1366, 768}, engine::Size{1280, 720}, engine::Size{576, 768}}) {
        // Set before the layer is made. setVisibled is not called here, so the layer has to cover
        // the design size without being told it.
        engine::Director::shared().getView()->setDesignResolutionSize(design.width, design.height);
        auto scroll = ScrollLayer::create();
        scroll->setContent({2048, 1280});
        // The zooms and the far targets ask for more than the limits allow in both directions, so
        // the checks see the clamped corners.
        for (const float zoom : {0.1f, 1.f, 5.f})
            for (const engine::Vec2 to : {engine::Vec2{1e5f, 1e5f}, engine::Vec2{-1e5f, -1e5f}}) {
                scroll->setScroll(zoom, {design.width / 2, design.height / 2});
                scroll->setScrollPosition(to);
                // The content's two opposite corners on the screen: the lower one may not lie
                // right of or above the screen's origin, nor the upper one short of its far
                // corner. Half a unit is left for rounding.
                const engine::Vec2 low = scroll->convertToWorldSpace({0, 0});
                const engine::Vec2 high = scroll->convertToWorldSpace({2048, 1280});
                const std::string where = std::to_string(int(design.width)) + "x" + std::to_string(int(design.height)) +
                                          " zoom " + std::to_string(zoom) + " to " + std::to_string(to.x);
                EXPECT_LE(low.x, 0.5f) << where;
                EXPECT_LE(low.y, 0.5f) << where;
                EXPECT_GE(high.x, design.width - 0.5f) << where;
                EXPECT_GE(high.y, design.height - 0.5f) << where;
            }
    }
    // The view is shared, so the size is put back for the tests that follow.
    engine::Director::shared().getView()->setDesignResolutionSize(1366, 768);
}

TEST(TextureBitMaskHit, FramePointsMapIntoTheAtlas)
{
    engine::Image image;
    // 8 pixels wide, 4 high and 4 bytes each: 128 bytes, all transparent.
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    // Opaque only at atlas pixel (5, 1), counted from the top row.
    pixels[(1 * 8 + 5) * 4 + 3] = 255;
    ASSERT_TRUE(image.initWithRawData(pixels, 8, 4));
    TextureBitMask mask;
    mask.build(image);
    EXPECT_TRUE(mask.get(5, 1));
    EXPECT_FALSE(mask.get(4, 1));
    // A point outside the image is a miss and must not read outside the mask.
    EXPECT_FALSE(mask.get(-1, 0));
    // A 4x4 frame at (4, 0): sprite y counts up, so atlas row 1 is sprite row 2.
    auto frame = engine::make_intrusive<engine::SpriteFrame>();
    ASSERT_TRUE(frame->init(nullptr, engine::Rect(4, 0, 4, 4), false, {}, {4, 4}));
    // Across, 4 + 1.5 = 5.5 falls in atlas column 5; down, 4 - 2.5 = 1.5 falls in row 1, the
    // opaque pixel.
    EXPECT_TRUE(mask.get(*frame, 1.5f, 2.5f));
    // The same column, but 4 - 1.5 = 2.5 falls in row 2, which is transparent.
    EXPECT_FALSE(mask.get(*frame, 1.5f, 1.5f));
    EXPECT_FALSE(mask.get(*frame, 5.f, 2.5f)) << "outside the frame misses";
}

// The game from the title on, with three short levels written next to the content.
class FlowTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Done before the app is made, so that it does not start with the user data an earlier
        // test left in memory.
        __userdata::reset();
        const std::string level = std::string(SW_CONTENT_DIR) + "/ini/maps/map0.xml";
        std::filesystem::create_directories(writableDir() + "levels/ini/maps");
        for (int i = 0; i < 3; ++i)
            std::filesystem::copy_file(level, writableDir() + "levels/ini/maps/map" + std::to_string(i) + ".xml",
                                       std::filesystem::copy_options::overwrite_existing);
        app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        // The path must be known before the reload, or LevelsManager would not see the copied
        // levels.
        engine::FileUtils::shared().addSearchPath(writableDir() + "levels", true);
        LevelsManager::shared().reload();
        ImageManager::shared().load_plist("atlases/worldmap_locations.plist", "worldmap_locations");
    }
    void TearDown() override
    {
        // The director lets go of its scenes while the app still exists; the app goes after them.
        engine::Director::shared().reset();
        app = nullptr;
        __userdata::reset();
        LevelsManager::shared().reload();
        HeadlessTest::TearDown();
    }
    static void back()
    {
        engine::Director::shared().getEventDispatcher().dispatchKeyboardEvent(engine::KeyCode::Back, true);
        engine::Director::shared().getEventDispatcher().dispatchKeyboardEvent(engine::KeyCode::Back, false);
    }
    static engine::Scene* running() { return engine::Director::shared().getRunningScene(); }
    // Steps two frames first, so that a scene change just asked for can take place. Gives null
    // when the running scene is of another type, which the callers check.
    template <class T>
    T* runningAs()
    {
        stepFrames(2);
        return dynamic_cast<T*>(running());
    }
    IntrusivePtr<GameApp> app;
};

TEST_F(FlowTest, TitleLoadsThenOpensTheMapAndBackAsksToQuit)
{
    ASSERT_TRUE(dynamic_cast<TitleLayer*>(dynamic_cast<SmartScene*>(running())->getMainLayer()));
    back();
    stepFrames(2);
    auto* title = dynamic_cast<SmartScene*>(running());
    // A Back that closed the title would leave its main layer without a parent.
    ASSERT_TRUE(title && title->getMainLayer() && title->getMainLayer()->getParent()) << "the title stays";
    EXPECT_TRUE(title->getChildByName<DialogConfirm>("gameexit"));
    // The dialog is taken away by hand, without an answer, so that the title can go on to the map
    // in the next three seconds.
    title->getChildByName("gameexit")->removeFromParent();
    stepSeconds(3);
    auto* map = runningAs<WorldMapScene>();
    ASSERT_TRUE(map);
    back();
    stepFrames(2);
    EXPECT_TRUE(map->getChildByName<DialogConfirm>("gameexit")) << "the map asks too";
    // With the dialog open the same key goes to the dialog, not to the map below it.
    back();
    stepFrames(2);
    EXPECT_FALSE(map->getChildByName("gameexit")) << "Back on the dialog closes it";
    EXPECT_EQ(running(), map);
    EXPECT_TRUE(map->getChildByName("top_panel")) << "Back never takes the panel away";
}

TEST_F(FlowTest, LocationsFollowTheLevelsAndSurviveARestartOfTheGame)
{
    auto map = WorldMapScene::create();
    const auto& locations = map->getMapLayer()->getLocations();
    ASSERT_GE(locations.size(), 3u);
    // captured marks a level that is open but not yet won, free a won one, and unavailable a
    // locked one. At the start only the first level is open.
    EXPECT_EQ(locations[0]->getState(), LevelLocationState::captured);
    EXPECT_EQ(locations[1]->getState(), LevelLocationState::unavailable);
    // Level 0 is won with two stars, which opens level 1. The map made earlier has to follow
    // without being built again, and show the second star but not the third.
    LevelsManager::shared().onLevelFinished(0, 2);
    EXPECT_EQ(locations[0]->getState(), LevelLocationState::free);
    EXPECT_EQ(locations[0]->getOpacity(), 255) << "a won level is not drawn as if locked";
    EXPECT_TRUE(locations[0]->getChildByPath("state_free/star2")->isVisible());
    EXPECT_FALSE(locations[0]->getChildByPath("state_free/star3")->isVisible());
    EXPECT_EQ(locations[1]->getState(), LevelLocationState::captured);
    UserData::shared().save();
    // The old map goes first, so the states checked below come from a new one.
    map = nullptr;

    // Stands for a restart: what is in memory is dropped, and the states must come back from what
    // save wrote.
    __userdata::reset();
    LevelsManager::shared().reload();
    auto again = WorldMapScene::create();
    EXPECT_EQ(again->getMapLayer()->getLocations()[1]->getState(), LevelLocationState::captured);
    EXPECT_EQ(again->getMapLayer()->getLocations()[2]->getState(), LevelLocationState::unavailable);
}

TEST_F(FlowTest, TapsOpenOnlyOpenLocations)
{
    auto map = WorldMapScene::create();
    engine::Director::shared().replaceScene(map.get());
    stepFrames(2);
    WorldMapLayer* layer = map->getMapLayer();
    // Location 1 is still locked, as level 0 has not been won in this test.
    layer->onTapByLocation(1);
    stepFrames(2);
    EXPECT_FALSE(map->getChildByName("launch")) << "a locked level opens no launch";
    auto* locked = map->getChildByName("dialog_level_locked");
    ASSERT_TRUE(locked) << "a locked level says why";
    auto* message = dynamic_cast<engine::Label*>(locked->getChildByName("message"));
    ASSERT_TRUE(message);
    // Levels are counted from 1 in the text, so index 0 reads as level 1.
    EXPECT_EQ(message->getString(), "To open this land, win level 1");
    // Left in place, this dialog would satisfy the last check of the test, which looks for the
    // same name.
    locked->removeFromParent();
    stepFrames(2);
    // A point that hits no location gives -1.
    EXPECT_EQ(layer->getLocationIndex({-500, -500}), -1);
    layer->onTapByLocation(0);
    stepFrames(2);
    EXPECT_TRUE(map->getChildByName<LaunchGameLayer>("launch"));
    // An index far past the open levels must end in the locked dialog too.
    map->openLevelLayer(40);
    stepFrames(2);
    EXPECT_TRUE(map->getChildByName("dialog_level_locked"));
}

TEST_F(FlowTest, LaunchDialogShowsWhatAWinPays)
{
    // The reward file below names this macro instead of a number, so the test also covers macros
    // in rewards. It is set before the reload.
    xmlLoader::macros::set("test_reward", "100");
    std::ofstream(writableDir() + "levels/ini/level_rewards.xml")
        << R"(<levels><level index="0"><rewards><reward type="reward" crystal="##test_reward##"/></rewards></level></levels>)";
    LevelsManager::shared().reload();
    struct Case {
        bool doubled;
        const char* shown[3];
    };
    // Of a reward of 100, one, two and three stars pay 40, 60 and 100; with the doubling set they
    // pay 80, 120 and 200.
    for (const Case& c : {Case{false, {"40", "60", "100"}}, Case{true, {"80", "120", "200"}}}) {
        UserData::shared().write("double_level_reward", c.doubled);
        // The second round builds the dialog anew and must show the same figures: a doubling
        // written back into the stored reward would show up as 160 for one star.
        for (int round = 0; round < 2; ++round) {
            auto dialog = LaunchGameLayer::create(0);
            auto scene = SmartScene::create(dialog.get());
            engine::Director::shared().replaceScene(scene.get());
            stepSeconds(1);
            for (int i = 0; i < 3; ++i) {
                auto* label = dynamic_cast<engine::Label*>(dialog->getChildByPath("award" + std::to_string(i + 1)));
                ASSERT_TRUE(label);
                EXPECT_EQ(label->getString(), c.shown[i]) << "doubled " << c.doubled << ", round " << round;
            }
        }
    }
    // After a two-star normal win, each mode shows what it would still pay.
    UserData::shared().write("double_level_reward", false);
    // Two stars have paid 60 of the 100, so the first two awards read "Paid" and the third shows
    // the remaining 40. Hard mode keeps its own stars and still offers 40, 60 and 100.
    LevelsManager::shared().onLevelFinished(0, 2, 0);
    UserData::shared().level_setLastLaunchMode(0);
    struct ModeCase {
        int mode;
        const char* shown[3];
    };
    for (const ModeCase& c : {ModeCase{0, {"Paid", "Paid", "40"}}, ModeCase{1, {"40", "60", "100"}}}) {
        auto dialog = LaunchGameLayer::create(0);
        auto scene = SmartScene::create(dialog.get());
        engine::Director::shared().replaceScene(scene.get());
        // Switched after the dialog is made, so the labels have to follow the mode.
        dialog->setMode(c.mode);
        stepSeconds(1);
        for (int i = 0; i < 3; ++i) {
            auto* label = dynamic_cast<engine::Label*>(dialog->getChildByPath("award" + std::to_string(i + 1)));
            ASSERT_TRUE(label);
            EXPECT_EQ(label->getString(), c.shown[i]) << "mode " << c.mode << ", " << i + 1 << " stars";
        }
        auto* earned = dynamic_cast<engine::Label*>(dialog->getChildByPath("earned"));
        ASSERT_TRUE(earned);
        EXPECT_EQ(earned->getString(), c.mode == 0 ? "Stars earned: 2/3" : "Stars earned: 0/3");

    }
    // The macros are shared by the whole process, so this one must not stay for other tests.
    xmlLoader::macros::erase("test_reward");
}

TEST_F(FlowTest, LoadingCountsTheLevelsUnitsAndTakesFiveSeconds)
{
    // Replaces the copied third level, index 2, before the loading scene reads it.
    std::ofstream(writableDir() + "levels/ini/maps/map2.xml")
        << R"(<map><waves><wave name="ghoul" count="4" template="ini/maps/ostrel_part.xml"/>)"
        << R"(<wave><unit name="wisp"/><unit name="wisp"/></wave><wave name="" count="3"/></waves></map>)";
    auto loading = LevelLoadingScene::create(2, GameMode::normal);
    ASSERT_TRUE(loading);
    // The count of 4 comes out as 36, so the template multiplies it by nine. The two wisps are
    // listed one by one, and the wave without a name adds nothing: 36 + 2 = 38.
    EXPECT_EQ(loading->getUnitCounts().at("ghoul"), 36);
    EXPECT_EQ(loading->getUnitCounts().at("wisp"), 2);
    EXPECT_EQ(loading->getUnitsTotal(), 38);
    // The bar is made before the node file adds its frame: it must still draw over it.
    engine::Node* progress = loading->getChildByName("progress");
    engine::Node* frame = loading->getChildByName("bar_back");
    ASSERT_TRUE(progress && frame);
    EXPECT_GT(progress->getLocalZOrder(), frame->getLocalZOrder());
}

TEST_F(FlowTest, BattlePausesResumesRestartsFreshAndStoresTheResultFirst)
{
    auto loading = LevelLoadingScene::create(0, GameMode::normal);
    engine::Director::shared().replaceScene(loading.get());
    // One second short of the five, so the loading scene must still be running.
    stepSeconds(4);
    EXPECT_EQ(running(), loading.get()) << "the loading scene shows for five seconds";
    // The test's own reference goes, so it does not keep the scene alive once the battle replaces
    // it.
    loading = nullptr;
    // 4 + 1.5 = 5.5 seconds, past the five.
    stepSeconds(1.5f);
    auto* battle = runningAs<GameScene>();
    ASSERT_TRUE(battle);
    ASSERT_TRUE(GameLayer::getInstance());

    back();
    stepFrames(2);
    ASSERT_TRUE(battle->getChildByName<GamePauseLayer>("pause"));
    {
        // The window's shadow darkens the counters too.
        engine::Node* shadow = battle->getChildByName("shadow");
        ASSERT_TRUE(shadow && battle->getScorePanel());
        EXPECT_GT(shadow->getLocalZOrder(), battle->getScorePanel()->getLocalZOrder());
        EXPECT_GT(battle->getChildByName("pause")->getLocalZOrder(), shadow->getLocalZOrder());
    }
    back();
    stepFrames(3);
    EXPECT_FALSE(battle->getChildByName("pause")) << "Back resumes";
    ASSERT_TRUE(battle->getScorePanel());
    EXPECT_EQ(battle->getScorePanel()->getParent(), battle) << "Back never takes the panel away";

    auto& counters = ScoreCounter::shared();
    // Noted before the spending below, so that the restart has 50 silver and 3 lives to give back.
    const int startMoney = counters.getMoney(kScoreSilver);
    const int startLives = counters.getMoney(kScoreHealth);
    counters.subMoney(kScoreSilver, 50, false);
    counters.subMoney(kScoreHealth, 3, false);
    battle->restartLevel();
    stepFrames(5);
    // The restart makes a new game layer. The shared instance, the scene's main layer and the wave
    // generator's handler must all point to it; one left behind would still serve the old battle.
    EXPECT_EQ(GameLayer::getInstance(), battle->getGameLayer());
    EXPECT_EQ(battle->getMainLayer(), battle->getGameLayer());
    EXPECT_EQ(counters.getMoney(kScoreSilver), startMoney);
    EXPECT_EQ(counters.getMoney(kScoreHealth), startLives);
    EXPECT_EQ(WaveGenerator::shared().getHandler(), &battle->getGameLayer()->getGameBoard());

    // A won level is stored before its window opens.
    battle->getGameLayer()->getGameBoard().onFinishGame();
    EXPECT_GT(UserData::shared().level_getScoresByIndex(0, 0), 0);
    EXPECT_EQ(LevelsManager::shared().getLevelState(1), LevelLocationState::captured);
    // Gives the result window time to open; it is then the last layer of the scene's last group.
    stepSeconds(1.5f);
    auto* window = dynamic_cast<VictoryMenu*>(battle->getGroups().back().layers.back().get());
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isWon());
    window->cb_close();
    EXPECT_TRUE(runningAs<WorldMapScene>());
}

// Normal mode, then hard mode twice: the window's figure is what reached the counter.
TEST_F(FlowTest, ResultWindowShowsWhatTheWinPaidInEachMode)
{
    std::ofstream(writableDir() + "levels/ini/level_rewards.xml")
        << R"(<levels><level index="0"><rewards><reward type="reward" crystal="30" gold="20"/></rewards></level></levels>)";
    LevelsManager::shared().reload();
    auto& counters = ScoreCounter::shared();
    struct Round {
        GameMode mode;
        bool pays;
    };
    // User data carries over from round to round: the first win in each mode pays, and the second
    // hard win finds its reward already taken.
    for (const Round& round : {Round{GameMode::normal, true}, Round{GameMode::hard, true}, Round{GameMode::hard, false}}) {
        // The counter keeps its crystals between rounds, so the payment is measured as a
        // difference.
        const int before = counters.getMoney(kScoreCrystals);
        auto scene = GameScene::create(0, round.mode);
        engine::Director::shared().replaceScene(scene.get());
        stepFrames(3);
        EXPECT_EQ(scene->getScorePanel()->getChildByPath("waves/hard")->isVisible(), round.mode == GameMode::hard)
            << "the battle shows its mode";
        scene->getGameLayer()->getGameBoard().onFinishGame();
        stepSeconds(1.5f);
        auto* window = dynamic_cast<VictoryMenu*>(scene->getGroups().back().layers.back().get());
        ASSERT_TRUE(window);
        // Three stars pay the full reward, which is why 30 crystals are expected below.
        ASSERT_EQ(window->getStars(), 3);
        stepSeconds(1.5f); // the figure counts up
        const int paid = counters.getMoney(kScoreCrystals) - before;
        EXPECT_EQ(paid, round.pays ? 30 : 0) << "mode " << static_cast<int>(round.mode);
        EXPECT_EQ(static_cast<int>(window->getPaidCrystals()), paid) << "mode " << static_cast<int>(round.mode);
        auto* label = dynamic_cast<engine::Label*>(window->getChildByPath("score/value"));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->getString(), std::to_string(paid)) << "mode " << static_cast<int>(round.mode);
        EXPECT_EQ(window->getChildByPath("already_earned")->isVisible(), !round.pays);
        EXPECT_TRUE(window->getChildByPath("menu/next")->isVisible()) << "level 2 is open";
        scene = nullptr;
        // An empty scene takes the battle's place, and two frames let the old one go before the
        // next round makes a new GameScene.
        engine::Director::shared().replaceScene(SmartScene::create(nullptr).get());
        stepFrames(2);
    }
}

} // namespace
