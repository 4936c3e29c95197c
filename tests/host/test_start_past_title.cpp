// A run that starts past the title (a level from the command line, the bot, a
// test) has the pictures the title loads behind its bar: the pause layer's
// switches and the victory window's stars are drawn, not logged as missing.
#include "app/GameApp.h"
#include "battle/GameBoard.h"
#include "battle/screen/GameLayer.h"
#include "battle/screen/GameScene.h"
#include "engine/scene/Director.h"
#include "engine/resources/SpriteFrameCache.h"
#include "framework/ImageManager.h"
#include "host/GameStart.h"
#include "progress/store/SaveWriter.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using engine::IntrusivePtr;

class StartPastTitle : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::SpriteFrameCache::shared().removeSpriteFrames();
        __userdata::reset();
    }
    void TearDown() override
    {
        engine::Director::shared().reset();
        app = nullptr;
        atomic_file::finishWrites();
        __userdata::reset();
        HeadlessTest::TearDown();
    }
    // Lines that say a picture the screens use could not be had.
    [[nodiscard]] std::string missingPictures() const
    {
        std::string found;
        for (const std::string& line : logs.lines())
            if (line.find("cannot find image") != std::string::npos || line.find("not created") != std::string::npos)
                found += line + "\n";
        return found;
    }

    IntrusivePtr<GameApp> app;
};

TEST_F(StartPastTitle, ALevelFromTheCommandLineDrawsItsPauseAndVictoryWindows)
{
    GameApp::startLevel = 3;
    app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    GameApp::startLevel = -1;
    auto* scene = dynamic_cast<GameScene*>(engine::Director::shared().getRunningScene());
    ASSERT_TRUE(scene);
    stepFrames(30);
    GameLayer::PauseHook(*scene->getGameLayer());
    stepFrames(30);
    ASSERT_TRUE(scene->getChildByName("pause"));
    EXPECT_EQ(missingPictures(), "") << "the pause layer";
    scene->getChildByName("pause")->removeFromParent();
    // Every life kept: a three-star win, its window with its stars.
    scene->getGameLayer()->getGameBoard().onFinishGame();
    stepSeconds(6);
    EXPECT_EQ(missingPictures(), "") << "the victory window";
}

TEST_F(StartPastTitle, TheBotsStartLoadsTheTitlesAtlases)
{
    const auto game = host::prepareGame();
    for (const char* picture : {"button_round.png", "worldmap_locations::star.png", "worldmap_locations::star_empty.png"})
        EXPECT_TRUE(ImageManager::shared().sprite(picture)) << picture;
}

} // namespace
