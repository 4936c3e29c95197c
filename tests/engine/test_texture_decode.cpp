// Pictures decoded on worker threads: a texture of the header's size at once,
// its pixels later, and the next scene held until its pictures are in.
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace engine;

class TextureDecode : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        FileUtils::shared().setResourceRoot(SW_TEST_DATA "/resources");
        FileUtils::shared().setSearchPaths({""});
        // The cache is shared, so a picture left by an earlier test would come back already
        // decoded and never be pending.
        TextureCache::shared().removeAll();
        TextureCache::shared().setDecodeOffThread(true);
    }
    void TearDown() override
    {
        // The switch lives in the shared cache, so it is put back for tests of other fixtures.
        TextureCache::shared().setDecodeOffThread(false);
        Director::shared().reset();
        TextureCache::shared().removeAll();
        HeadlessTest::TearDown();
    }
};

TEST_F(TextureDecode, TheTextureHasTheFilesSizeAtOnceAndItsPixelsLater)
{
    // Decoded directly on this thread, as the reference for size, alpha and pixels.
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageFile("atlas.png"));
    IntrusivePtr<Texture2D> texture = TextureCache::shared().addImage("atlas.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), decoded.getWidth());
    EXPECT_EQ(texture->getPixelsHigh(), decoded.getHeight());
    EXPECT_EQ(texture->hasAlpha(), decoded.hasAlpha());
    EXPECT_TRUE(texture->isPending());
    // Asked again while in flight: the same texture, no second decode.
    EXPECT_EQ(TextureCache::shared().addImage("atlas.png"), texture);
    // Two requests were made, but only one decode may be counted.
    EXPECT_EQ(TextureCache::shared().decodesInFlight(), 1u);

    std::vector<IntrusivePtr<Texture2D>> ready;
    // Polls up to 2000 times with a sleep of 1 ms, so a decode that never finishes fails the test
    // after some seconds and does not hang it.
    for (int i = 0; i < 2000 && ready.empty(); ++i) {
        ready = TextureCache::shared().takeDecoded();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0], texture);
    // The pixels arrive in the texture handed out earlier, so holders of that pointer need not ask
    // again.
    ASSERT_TRUE(texture->getImage());
    EXPECT_EQ(texture->getImage()->getData(), decoded.getData());
    EXPECT_EQ(TextureCache::shared().decodesInFlight(), 0u);
}

TEST_F(TextureDecode, AFileThatIsNoPictureIsRefusedAsBefore)
{
    // The refusal comes from the call itself: it returns null, and no decode is left in flight.
    EXPECT_FALSE(TextureCache::shared().addImage("font.fnt"));
    EXPECT_TRUE(logs.contains("font.fnt"));
    EXPECT_EQ(TextureCache::shared().decodesInFlight(), 0u);
}

TEST_F(TextureDecode, TheNextSceneWaitsUntilItsPicturesAreIn)
{
    Scene* first = runEmptyScene();
    auto next = make_intrusive<Scene>();
    next->init();
    auto sprite = Sprite::create("other.png");
    ASSERT_TRUE(sprite);
    next->addChild(sprite.get());
    // A plain pointer is enough here, as the sprite in the next scene keeps the texture in use.
    Texture2D* texture = sprite->getTexture();
    ASSERT_TRUE(texture);
    Director& director = Director::shared();
    director.replaceScene(next.get());
    int frames = 0;
    while (director.getRunningScene() != next.get() && frames < 2000) {
        // The old scene must go on running while the picture is awaited, with no gap between the
        // scenes.
        EXPECT_EQ(director.getRunningScene(), first);
        stepFrames(1);
        ++frames;
        // Sleeps only while still waiting, so the pending check below directly follows the frame
        // that switched scenes.
        if (director.getRunningScene() != next.get())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(director.getRunningScene(), next.get());
    // The loop may also end by running out of frames; the assertion above rules that out before
    // this check.
    EXPECT_FALSE(texture->isPending()) << "shown before its picture was in";
}

} // namespace
