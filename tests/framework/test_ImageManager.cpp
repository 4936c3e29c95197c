/*
 * Checks how ImageManager loads atlases into a stack of scopes, finds frames by "atlas::frame"
 * names and lets textures go when a scope is popped. SetUp points file lookup at the language test
 * data, requires a stack of just the bottom scope and pushes one more; the tests load into that or
 * higher scopes and TearDown pops it, so atlases of one test are gone before the next. The later
 * tests turn to protected copies of atlases and to the places a sprite can come from.
 */
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "framework/ImageManager.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

namespace {

// Fixtures in tests/data/language: atlases map1 (frames map1.jpg 16x8, icon.png
// 8x8) and title (button.png 8x8, icon.png 4x4); secret exists only as
// protected copies under generated/.
class ImageManagerTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().setResourceRoot(std::string(SW_TEST_DATA) + "/language");
        ImageManager::shared();
        // A count above one means an earlier test left a scope behind, and its atlases could
        // answer the lookups made here.
        ASSERT_EQ(ImageManager::shared().scopeCount(), 1u);
        // Every test loads into a scope of its own.
        ImageManager::shared().push();
    }
    void TearDown() override
    {
        ImageManager::shared().pop();
        HeadlessTest::TearDown();
    }

    // Width of the frame's rectangle, or -1 when the lookup gives null, so a missing frame fails
    // the comparison with a readable number instead of crashing the test.
    static float frameWidth(std::string_view name)
    {
        auto frame = ImageManager::shared().spriteFrame(name);
        return frame ? frame->getRect().size.width : -1.f;
    }
    // The texture cache is asked for plain pictures by full path; the protected one in
    // ProtectedCopiesArePreferred is asked for by the path as passed.
    static std::string fullPath(std::string_view path) { return engine::FileUtils::shared().fullPathForFilename(path); }
};

} // namespace

TEST_F(ImageManagerTest, AtlasFramesResolveUnderTheAtlasName)
{
    ImageManager& images = ImageManager::shared();
    images.load_plist("atlases/map1.plist", "map1");
    images.load_plist("atlases/title.plist", "title");

    EXPECT_EQ(frameWidth("map1::map1.jpg"), 16);
    // Equal frame names of different atlases stay apart.
    EXPECT_EQ(frameWidth("map1::icon.png"), 8);
    EXPECT_EQ(frameWidth("title::icon.png"), 4);
    // Both atlases hold an icon.png, yet the bare name finds neither: the atlas prefix is part of
    // the name.
    EXPECT_EQ(images.spriteFrame("icon.png"), nullptr);
    EXPECT_EQ(images.spriteFrame("map1::nothing.png"), nullptr);

    auto sprite = images.sprite("map1::map1.jpg");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), engine::Size(16, 8));

    // The scope keeps two maps, from name to plist path and from plist path to texture, so getting
    // from a name to its texture takes two steps.
    EXPECT_EQ(images.top().atlases.at("map1"), "atlases/map1.plist");
    ASSERT_TRUE(images.top().textures.count("atlases/map1.plist"));
    EXPECT_EQ(images.top().textures.at("atlases/map1.plist")->getPixelsWide(), 16);
}

TEST_F(ImageManagerTest, EmptyNameUsesThePathAndASecondLoadOfANameDoesNothing)
{
    ImageManager& images = ImageManager::shared();
    images.load_plist("atlases/title.plist");
    // No name was given, so the plist path itself stands before the "::".
    EXPECT_EQ(frameWidth("atlases/title.plist::button.png"), 8);

    images.load_plist("atlases/map1.plist", "map1");
    // The name is taken in this scope, so this call changes neither the frames nor the recorded
    // path. button.png exists only in title, so finding it under map1 would mean the second load
    // got through.
    images.load_plist("atlases/title.plist", "map1");
    EXPECT_EQ(frameWidth("map1::map1.jpg"), 16);
    EXPECT_EQ(images.spriteFrame("map1::button.png"), nullptr);
    EXPECT_EQ(images.top().atlases.at("map1"), "atlases/map1.plist");
}

TEST_F(ImageManagerTest, PopDropsTheScopeAndItsTextures)
{
    ImageManager& images = ImageManager::shared();
    images.load_plist("atlases/title.plist", "shared"); // in this test's scope, below the battle's
    images.push();
    images.load_plist("atlases/map1.plist", "map1");
    // The same name in a higher scope, for another atlas: icon.png is 8 wide in map1 and 4 in
    // title, so the width below tells which one answers.
    images.load_plist("atlases/map1.plist", "shared");
    // The bottom scope, the one from SetUp and the one pushed above.
    ASSERT_EQ(images.scopeCount(), 3u);

    EXPECT_EQ(frameWidth("map1::map1.jpg"), 16);
    // The lowest scope that has a name wins.
    EXPECT_EQ(frameWidth("shared::icon.png"), 4);
    // The texture must be seen in the cache first, or its absence after the pop would prove
    // nothing.
    ASSERT_NE(engine::TextureCache::shared().getTextureForKey(fullPath("atlases/map1.png")), nullptr);

    images.pop();
    EXPECT_EQ(images.scopeCount(), 2u);
    EXPECT_EQ(images.spriteFrame("map1::map1.jpg"), nullptr);
    EXPECT_EQ(images.sprite("map1::map1.jpg"), nullptr);
    EXPECT_TRUE(logs.contains("Sprite with resource [map1::map1.jpg] not created."));
    EXPECT_EQ(frameWidth("shared::icon.png"), 4);
    // Only the popped scope used map1.png, so it leaves the cache. title.png stays, since the
    // scope below still uses it.
    EXPECT_EQ(engine::TextureCache::shared().getTextureForKey(fullPath("atlases/map1.png")), nullptr);
    EXPECT_NE(engine::TextureCache::shared().getTextureForKey(fullPath("atlases/title.png")), nullptr);
}

TEST_F(ImageManagerTest, TheBottomScopeIsNeverPopped)
{
    ImageManager& images = ImageManager::shared();
    images.pop(); // this test's own scope
    // Just the bottom scope is left now, so this call logs a message and the count stays at one.
    images.pop();
    EXPECT_EQ(images.scopeCount(), 1u);
    EXPECT_TRUE(logs.contains("pop() without a matching push()"));
    images.push(); // for TearDown
}

TEST_F(ImageManagerTest, ProtectedCopiesArePreferred)
{
    // There is no plain secret.plist, so finding gem.png shows that the text came out of the
    // protected copy. map1.plist has no such copy and gives an empty string.
    EXPECT_NE(loadPlistDataFromCryptoFile("atlases/secret.plist").find("gem.png"), std::string::npos);
    EXPECT_EQ(loadPlistDataFromCryptoFile("atlases/map1.plist"), "");

    struct Case {
        const char* plist;
        const char* texture;
    };
    // The rows differ in how the extension is chosen: .png when the picture exists, plain or
    // protected, and .jpg for none, which has no .png.
    const Case cases[] = {
        {"atlases/map1.plist", "atlases/map1.png"},
        {"atlases/secret.plist", "atlases/secret.png"}, // only the protected picture exists
        {"atlases/none.plist", "atlases/none.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(atlasTextureFile(c.plist), c.texture) << c.plist;

    auto texture = loadTextureFromCryptoFile("atlases/secret.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 8);
    EXPECT_EQ(engine::TextureCache::shared().getTextureForKey("atlases/secret.png"), texture);
    // Gives up the reference held here, so this test no longer keeps the picture alive when the
    // atlas below loads it.
    texture = nullptr;

    ImageManager& images = ImageManager::shared();
    images.load_plist("atlases/secret.plist", "secret");
    auto gem = images.spriteFrame("secret::gem.png");
    ASSERT_NE(gem, nullptr);
    EXPECT_EQ(gem->getTexture()->getPixelsWide(), 8);

    // Something in the protected folder that is no container is not trusted.
    images.load_plist("atlases/odd.plist", "odd");
    EXPECT_TRUE(logs.contains("[generated/atlases/odd.plist] is no protected file"));
    // The refusal is only logged: the plain atlas is read instead and its frame, 2 wide, is there.
    EXPECT_EQ(frameWidth("odd::odd.png"), 2);
}

TEST_F(ImageManagerTest, SpritesComeFromScopesTheSharedCacheOrFiles)
{
    ImageManager& images = ImageManager::shared();
    auto texture = images.texture("atlases/title.png");
    ASSERT_NE(texture, nullptr);
    // A 3x2 piece of title.png under a name without "::". No atlas frame used here has that size,
    // so a 3x2 sprite must come from the shared cache.
    auto frame = engine::make_intrusive<engine::SpriteFrame>();
    frame->init(texture, engine::Rect(0, 0, 3, 2));
    engine::SpriteFrameCache::shared().addSpriteFrame(frame, "test_shared_frame.png");

    auto fromShared = images.sprite("test_shared_frame.png");
    ASSERT_NE(fromShared, nullptr);
    EXPECT_EQ(fromShared->getContentSize(), engine::Size(3, 2));

    // Neither a scope nor the shared cache knows this name, so it is read as a picture file and
    // the sprite takes the whole 20x4 picture.
    auto fromFile = images.sprite("images/progbar1.png");
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getContentSize(), engine::Size(20, 4));

    EXPECT_EQ(images.sprite("images/nothing.png"), nullptr);
    EXPECT_TRUE(logs.contains("Sprite with resource [images/nothing.png] not created."));
    EXPECT_EQ(images.sprite(""), nullptr);
    // Popping the test's scope does not touch the shared frame cache, so the frame has to be taken
    // out by hand.
    engine::SpriteFrameCache::shared().removeSpriteFrameByName("test_shared_frame.png");
}
