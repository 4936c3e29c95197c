/*
 * Runs LayerLoader frame by frame in an empty scene and checks that it loads one atlas per frame,
 * moves its bar and calls back once after the last. The tests follow the same order: create it
 * with the callback, add it to the scene, hand over the list, start it and step the frames. The
 * atlases land in ImageManager's top scope, which the fixture pushes before and pops after each
 * test.
 */
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/ImageManager.h"
#include "framework/LayerLoader.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class LayerLoaderTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().setResourceRoot(std::string(SW_TEST_DATA) + "/language");
        ImageManager::shared().push();
    }
    void TearDown() override
    {
        ImageManager::shared().pop();
        HeadlessTest::TearDown();
    }
};

} // namespace

TEST_F(LayerLoaderTest, OneAtlasPerFrameThenTheCallback)
{
    engine::Scene* scene = runEmptyScene();
    int calls = 0;
    auto loader = LayerLoader::create([&] { ++calls; });
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->getPosition(), engine::Vec2(683, 384));
    ASSERT_NE(loader->getTimer(), nullptr);
    EXPECT_NE(loader->getTimer()->getSprite(), nullptr);
    EXPECT_EQ(loader->getTimer()->getType(), engine::ProgressTimer::Type::Bar);
    // The offset sits on the timer's parent, so the bar is placed through that node.
    EXPECT_EQ(loader->getTimer()->getParent()->getPosition(), engine::Vec2(0, -192));

    scene->addChild(loader.get());
    // Six entries leave four atlases, as the second "a" and the picture drop out. So each frame
    // adds 25 percent, in the order a, b, c, d.
    loader->addPlists({
        {"atlases/map1.plist", "d"},
        {"atlases/title.plist", "b"},
        {"atlases/map1.plist", "c"},
        {"atlases/title.plist", "a"},
        {"atlases/map1.plist", "a"}, // a name already given keeps its atlas
        {"images/progbar1.png", "picture"}, // no atlas: never loaded
    });
    loader->start();

    std::vector<float> bar;
    for (int frame = 0; frame < 4; ++frame) {
        stepFrames(1);
        bar.push_back(loader->getTimer()->getPercentage());
        EXPECT_FLOAT_EQ(loader->getPercentage(), bar.back());
    }
    EXPECT_EQ(bar, (std::vector<float>{25, 50, 75, 100}));
    // The fourth frame loads the last atlas and fills the bar; the callback waits for the frame
    // after it.
    EXPECT_EQ(calls, 0);
    // Loaded in name order: after the first frame only "a" was there.
    ImageManager& images = ImageManager::shared();
    // The first entry named "a" was title, which has button.png but no map1.jpg.
    EXPECT_NE(images.spriteFrame("a::button.png"), nullptr);
    EXPECT_EQ(images.spriteFrame("a::map1.jpg"), nullptr);
    EXPECT_NE(images.spriteFrame("d::map1.jpg"), nullptr);
    EXPECT_EQ(images.spriteFrame("picture::progbar1.png"), nullptr);

    stepFrames(1);
    EXPECT_EQ(calls, 1);
    // More frames must not call back a second time.
    stepFrames(3);
    EXPECT_EQ(calls, 1);
}

TEST_F(LayerLoaderTest, EmptyListCallsBackInTheFirstFrame)
{
    engine::Scene* scene = runEmptyScene();
    int calls = 0;
    auto loader = LayerLoader::create([&] { ++calls; });
    scene->addChild(loader.get());
    loader->addPlists({});
    loader->start();
    stepFrames(1);
    EXPECT_EQ(calls, 1);
    // With nothing to load there is no share to add, so the bar stays at 0 although the loader is
    // done.
    EXPECT_FLOAT_EQ(loader->getPercentage(), 0);
}

TEST_F(LayerLoaderTest, CallbackMayRemoveTheLoader)
{
    engine::Scene* scene = runEmptyScene();
    bool done = false;
    // The pointer is captured by reference, because it is assigned only after create() returns.
    // The callback drops both the scene's reference and this one while the loader is still running
    // it, so the loader has to last until the call returns.
    engine::IntrusivePtr<LayerLoader> loader = LayerLoader::create([&] {
        loader->removeFromParent();
        loader = nullptr;
        done = true;
    });
    scene->addChild(loader.get());
    loader->addPlists({{"atlases/title.plist", "title"}});
    loader->start();
    // One frame to load, one to call back, and one more to show that nothing runs on the removed
    // loader.
    stepFrames(3);
    EXPECT_TRUE(done);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(LayerLoaderTest, MissingBarPicturesAreLoggedNotFatal)
{
    // This folder holds the text packs and no bar pictures, so the sprites fail but the loader is
    // still created.
    engine::FileUtils::shared().setResourceRoot(std::string(SW_TEST_DATA) + "/language/full");
    engine::Scene* scene = runEmptyScene();
    int calls = 0;
    auto loader = LayerLoader::create([&] { ++calls; });
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(logs.contains("Sprite with resource [images/progbar2.png] not created."));
    scene->addChild(loader.get());
    // An atlas that cannot be loaded counts as done all the same: the bar reaches 100 in the first
    // frame and the callback comes in the second.
    loader->addPlists({{"atlases/none.plist", "none"}});
    loader->start();
    stepFrames(2);
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(loader->getPercentage(), 100);
}
