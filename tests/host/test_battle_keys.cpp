// The battle's keys played from input scripts through the host's input
// mapper, the way a script or the window's keyboard sends them, on a real
// battle: each key's script and what the battle shows afterwards.
#include "app/GameApp.h"
#include "battle/WaveGenerator.h"
#include "battle/screen/GameLayer.h"
#include "battle/screen/GamePauseLayer.h"
#include "battle/screen/GameScene.h"
#include "battle/screen/MenuCreateTower.h"
#include "battle/screen/TowerPlace.h"
#include "engine/input/EventDispatcher.h"
#include "engine/nodes/Menu.h"
#include "engine/nodes/MenuItem.h"
#include "engine/scene/Director.h"
#include "host/InputMapper.h"
#include "host/InputScript.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"
#include "units/Unit.h"

#include <string>

namespace {
using engine::IntrusivePtr;

class BattleKeysTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        // A static, so it outlives the test: it is set before the launch, which must leave a
        // battle as the running scene, and put back to -1 right after so that a later launch does
        // not inherit it.
        GameApp::startLevel = 1;
        app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        GameApp::startLevel = -1;
        scene = dynamic_cast<GameScene*>(engine::Director::shared().getRunningScene());
        ASSERT_TRUE(scene);
        // Keys wait for the camera flight, as taps do.
        for (int i = 0; i < 900 && !layer()->getInterfaceMenu()->isEnabled(); ++i)
            stepFrames(1);
        // The wait above gives up after 900 frames, so this tells an enabled menu from a wait that
        // ran out.
        ASSERT_TRUE(layer()->getInterfaceMenu()->isEnabled());
    }
    void TearDown() override
    {
        // The battle leaves the stage while the app still exists, and the user data is reset only
        // after both are gone, so nothing they write on the way out reaches the next test.
        engine::Director::shared().reset();
        app = nullptr;
        __userdata::reset();
        HeadlessTest::TearDown();
    }
    GameLayer* layer() const { return scene->getGameLayer(); }

    // Plays the script to its end, a frame at a time, and a second more for what it started.
    void play(const std::string& text)
    {
        host::InputScript script;
        std::string error;
        // In a helper, ASSERT leaves only play: the test is marked failed but goes on after the
        // call.
        ASSERT_TRUE(host::parseInputScript(text, "keys", writableDir(), script, error)) << error;
        host::ScriptPlayer player(std::move(script));
        host::InputMapper input;
        long frame = 0;
        do {
            // Frames count from 1 anew in each play, so "1 key F" arrives on the first frame.
            // Input is delivered before the step, so that same frame can act on it.
            ++frame;
            (void)player.deliver(frame, input);
            stepFrames(1);
        } while (!player.finishedAfter(frame));
        stepFrames(60);
    }
    // Judged by the pause window being among the scene's children, not by whether the battle's
    // time stands still.
    bool paused() const { return scene->getChildByName<GamePauseLayer>("pause") != nullptr; }
    // A free place on screen, with its build menu open.
    TowerPlace* openBuildMenu()
    {
        for (const auto& place : layer()->getTowerPlaces())
            if (place->getActive()) {
                // Scripts tap in screen coordinates, while the place knows its position in the
                // layer, so it is converted first.
                const engine::Vec2 at = layer()->mapToScreen(place->getPosition());
                play("1 tap " + std::to_string(at.x) + " " + std::to_string(at.y));
                EXPECT_FALSE(layer()->getMenuCreateTower()->isHidden());
                return place.get();
            }
        ADD_FAILURE() << "no free place";
        return nullptr;
    }
    int towers() const
    {
        int n = 0;
        for (const auto& unit : layer()->getGameBoard().getUnits())
            n += unit->getType() == UnitType::tower;
        return n;
    }

    IntrusivePtr<GameApp> app;
    // A plain pointer to the director's running scene, good only until TearDown resets the
    // director.
    GameScene* scene = nullptr;
};

TEST_F(BattleKeysTest, SpaceAndPPauseAndResume)
{
    // The second key starts from the unpaused battle that the first one's second press leaves
    // behind.
    for (const char* key : {"Space", "P"}) {
        play(std::string("1 key ") + key);
        EXPECT_TRUE(paused()) << key;
        play(std::string("1 key ") + key);
        EXPECT_FALSE(paused()) << key << " resumes";
    }
}

TEST_F(BattleKeysTest, FTogglesFastMode)
{
    play("1 key F");
    EXPECT_FLOAT_EQ(layer()->getGameTimeRate(), GameLayer::kFastRate);
    EXPECT_FLOAT_EQ(engine::Director::shared().getTimeScale(), GameLayer::kFastRate);
    EXPECT_TRUE(layer()->getChildByPath("buttons/timenorm")->isVisible()) << "the button shows the way back";
    play("1 key F");
    EXPECT_FLOAT_EQ(layer()->getGameTimeRate(), 1.f);
}

TEST_F(BattleKeysTest, NAndEnterCallTheNextWave)
{
    // Indexes are compared with this one, so the test does not depend on where the count starts.
    const int first = WaveGenerator::shared().getWaveIndex();
    play("1 key N");
    EXPECT_EQ(WaveGenerator::shared().getWaveIndex(), first + 1);
    for (int i = 0; i < 1200 && layer()->getWaveIcons().empty(); ++i)
        stepFrames(1);
    // The wait above ends after at most 1200 frames. Without this check a missing icon would look
    // like a failure of the Enter key.
    ASSERT_FALSE(layer()->getWaveIcons().empty()) << "the next wave's icon comes";
    play("1 key Enter");
    EXPECT_EQ(WaveGenerator::shared().getWaveIndex(), first + 2);
}

TEST_F(BattleKeysTest, NumbersPickTheBuildMenusTowersAndTheSameKeyAgainBuilds)
{
    openBuildMenu();
    MenuCreateTower& menu = *layer()->getMenuCreateTower();
    struct Case {
        const char* key;
        const char* tower; // the menu's arc, left to right
    } cases[] = {{"5", "tesla"}, {"3", "mortar"}, {"1", "scorp"}};
    for (const Case& c : cases) {
        play(std::string("1 key ") + c.key);
        // Only the start of the name is compared, so the selected tower's name may go on after it.
        // An empty selection fails here without throwing.
        EXPECT_EQ(menu.getSelectedTower().substr(0, std::string(c.tower).size()), c.tower) << c.key;
    }
    const int before = towers();
    // The loop changed the key each time, so no press in it was a repeat. It ended on 1 with scorp
    // selected, which makes this press the second on the same tower.
    play("1 key 1");
    EXPECT_EQ(towers(), before + 1) << "the second press builds";
    EXPECT_TRUE(menu.isHidden());
    play("1 key 2");
    EXPECT_EQ(towers(), before + 1) << "no menu, no building";
}

TEST_F(BattleKeysTest, EscapeAndRightClickCloseTheMenuBeforeEscapePauses)
{
    openBuildMenu();
    play("1 key Back");
    EXPECT_TRUE(layer()->getMenuCreateTower()->isHidden());
    EXPECT_FALSE(paused()) << "the menu went first";
    play("1 key Back");
    EXPECT_TRUE(paused());
    play("1 key Back");
    EXPECT_FALSE(paused()) << "Back on the pause window resumes";

    openBuildMenu();
    // This event goes straight to the dispatcher, not through a script. Button 1 is the right one
    // here. No frame is stepped before the check, so the menu must be hidden by the time the
    // dispatch returns.
    engine::EventMouse right(engine::EventMouse::Code::Down, engine::Vec2(10, 10));
    right.setButton(1);
    engine::Director::shared().getEventDispatcher().dispatchMouseEvent(right);
    EXPECT_TRUE(layer()->getMenuCreateTower()->isHidden());
}

TEST_F(BattleKeysTest, ThePointerLiftsTheFreePlaceUnderIt)
{
    TowerPlace* place = nullptr;
    // There is no break, so the last free place is taken, unlike in openBuildMenu, which takes the
    // first.
    for (const auto& candidate : layer()->getTowerPlaces())
        if (candidate->getActive())
            place = candidate.get();
    ASSERT_TRUE(place);
    // Read before the pointer arrives, since hovering multiplies the place's own scale by
    // kHoverScale. The last check wants exactly this value back once the pointer has moved away.
    const float scale = place->getScaleX();
    const engine::Vec2 at = layer()->mapToScreen(place->getPosition());
    play("1 move " + std::to_string(at.x) + " " + std::to_string(at.y));
    EXPECT_EQ(scene->getKeys().getHoveredPlace(), place);
    EXPECT_FLOAT_EQ(place->getScaleX(), scale * engine::MenuItem::kHoverScale);
    play("1 move 5 5");
    EXPECT_EQ(scene->getKeys().getHoveredPlace(), nullptr);
    EXPECT_FLOAT_EQ(place->getScaleX(), scale);
}

} // namespace
