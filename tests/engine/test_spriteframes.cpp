/*
 * Checks how atlas property lists become named sprite frames, and what a cache keeps, replaces or
 * drops afterwards. The tests build local SpriteFrameCache objects, load small atlases from the
 * test data folder and compare the frames with rectangles and offsets written out by hand. The
 * local caches still meet in the shared TextureCache, so the fixture empties it before and after
 * each test. atlas2.plist and atlas3.plist both define hero.png, and the checks on load order and
 * ownership turn on that shared name.
 */
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {
class SpriteFrameCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FileUtils is a shared object, so the root and search paths are set afresh rather than
        // taken from whatever ran before.
        FileUtils::shared().setResourceRoot(SW_TEST_DATA "/resources");
        FileUtils::shared().setSearchPaths({""});
        TextureCache::shared().removeAll();
    }
    void TearDown() override
    {
        // The tests load into local caches, but the shared one is emptied too so that no frame can
        // leak into the next test.
        SpriteFrameCache::shared().removeSpriteFrames();
        TextureCache::shared().removeAll();
    }
    sw_test::LogCapture logs;
};

// One frame in format 0, with separate number keys instead of rectangle strings. The metadata
// names no texture, so the caller has to supply one. originalHeight is negative on purpose: the
// reader is expected to turn -6 into 6.
constexpr const char* kInlineAtlas = R"(<?xml version="1.0"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>a.png</key><dict>
      <key>x</key><integer>1</integer><key>y</key><integer>2</integer>
      <key>width</key><integer>3</integer><key>height</key><integer>4</integer>
      <key>offsetX</key><real>0.5</real><key>offsetY</key><real>-1</real>
      <key>originalWidth</key><integer>5</integer><key>originalHeight</key><integer>-6</integer>
    </dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>0</integer></dict>
</dict></plist>)";
} // namespace

TEST_F(SpriteFrameCacheTest, AtlasFramesHaveTheirRectanglesOffsetsAndRotation)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas2.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas3.plist"));
    // Both atlases cut their frames from this one picture, so a single texture pointer serves for
    // all the cases below.
    auto texture = TextureCache::shared().getTextureForKey("atlas.png");
    ASSERT_TRUE(texture);

    struct Case {
        const char* name;
        Rect rect;
        bool rotated;
        Vec2 offset;
        Size original;
        // The area the frame covers in the texture. For a rotated frame the width and height swap
        // while the origin stays: arrow.png is 10x20 upright but occupies 20x10 at (24, 2).
        Rect region;
    };
    const Case cases[] = {
        // The later atlas's frame of a shared name wins.
        {"hero.png", Rect(0, 0, 16, 16), false, Vec2(0, 0), Size(16, 16), Rect(0, 0, 16, 16)},
        {"arrow.png", Rect(24, 2, 10, 20), true, Vec2(0, 0), Size(10, 20), Rect(24, 2, 20, 10)},
        {"gem.png", Rect(40, 16, 12, 14), false, Vec2(-1, 2), Size(16, 18), Rect(40, 16, 12, 14)},
        {"jewel.png", Rect(40, 16, 12, 14), false, Vec2(-1, 2), Size(16, 18), Rect(40, 16, 12, 14)},
        {"flag.png", Rect(2, 34, 8, 24), true, Vec2(0, 0), Size(8, 24), Rect(2, 34, 24, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = cache.getSpriteFrameByName(c.name);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->getTexture(), texture.get());
        EXPECT_EQ(frame->getRect(), c.rect);
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getOffset(), c.offset);
        EXPECT_EQ(frame->getOriginalSize(), c.original);
        EXPECT_EQ(frame->getTextureRegion(), c.region);
    }
    // jewel.png is a second name for gem.png, so both lookups must give the same object and not
    // merely equal frames.
    EXPECT_EQ(cache.getSpriteFrameByName("jewel.png"), cache.getSpriteFrameByName("gem.png"));
}

TEST_F(SpriteFrameCacheTest, TrimmedFrameKeepsItsOffsetInTheOriginal)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas2.plist"));
    // 20x30 cut out of a 30x32 picture, its centre 3 right of and 4 below the original's.
    auto hero = cache.getSpriteFrameByName("hero.png");
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->getRect(), Rect(2, 2, 20, 30));
    // Offsets have y pointing up, so 4 below the centre is -4.
    EXPECT_EQ(hero->getOffset(), Vec2(3, -4));
    EXPECT_EQ(hero->getOriginalSize(), Size(30, 32));
    EXPECT_FALSE(hero->isRotated());
}

TEST_F(SpriteFrameCacheTest, MalformedFrameIsSkippedAndNamed)
{
    SpriteFrameCache cache;
    // One bad frame does not fail the load: the call still succeeds, and the log is what tells
    // that something was left out.
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas2.plist"));
    EXPECT_EQ(cache.getSpriteFrameByName("broken.png"), nullptr);
    EXPECT_TRUE(logs.contains("broken.png"));
    // hero.png and arrow.png remain.
    EXPECT_EQ(cache.frames().size(), 2u);
}

TEST_F(SpriteFrameCacheTest, PrivateCachesHoldSameNamedFramesApart)
{
    SpriteFrameCache first, second;
    ASSERT_TRUE(first.addSpriteFramesWithFile("atlas2.plist"));
    ASSERT_TRUE(second.addSpriteFramesWithFile("atlas3.plist"));
    EXPECT_EQ(first.getSpriteFrameByName("hero.png")->getRect(), Rect(2, 2, 20, 30));
    EXPECT_EQ(second.getSpriteFrameByName("hero.png")->getRect(), Rect(0, 0, 16, 16));
    EXPECT_EQ(first.getSpriteFrameByName("gem.png"), nullptr);
    // Loading into a private cache must not register anything in the shared one.
    EXPECT_EQ(SpriteFrameCache::shared().getSpriteFrameByName("hero.png"), nullptr);
    EXPECT_TRUE(first.isLoaded("atlas2.plist"));
    EXPECT_FALSE(first.isLoaded("atlas3.plist"));
}

TEST_F(SpriteFrameCacheTest, TexturePathIsRelativeToTheAtlasFolder)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sub/nested.plist")); // metadata names ../other.png
    ASSERT_TRUE(cache.addSpriteFramesWithFile("sub/plain.plist"));  // no metadata: sub/plain.png
    auto& textures = TextureCache::shared();
    // The folder is part of the key: the picture is registered as sub/plain.png, not plain.png.
    EXPECT_EQ(cache.getSpriteFrameByName("dot.png")->getTexture(), textures.getTextureForKey("sub/plain.png").get());
    // The path sub/../other.png has to be collapsed before it becomes a key. Otherwise the same
    // picture could be cached twice under two spellings.
    EXPECT_NE(textures.getTextureForKey("other.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemovingAFileKeepsFramesThatALaterAtlasReplaced)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas2.plist"));
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas3.plist"));
    // Removal has to go by which file a frame came from, not by name alone. atlas2 also listed
    // hero.png, but atlas3 has replaced it since, so only arrow.png may go.
    cache.removeSpriteFramesFromFile("atlas2.plist");
    EXPECT_EQ(cache.getSpriteFrameByName("arrow.png"), nullptr);
    ASSERT_TRUE(cache.getSpriteFrameByName("hero.png"));
    EXPECT_EQ(cache.getSpriteFrameByName("hero.png")->getRect(), Rect(0, 0, 16, 16));
    EXPECT_FALSE(cache.isLoaded("atlas2.plist"));
    EXPECT_TRUE(cache.isLoaded("atlas3.plist"));

    cache.removeSpriteFramesFromFile("atlas3.plist");
    // An alias must go together with the frame it points to.
    EXPECT_EQ(cache.getSpriteFrameByName("jewel.png"), nullptr);
    EXPECT_TRUE(cache.frames().empty());
}

TEST_F(SpriteFrameCacheTest, LoadingAFileTwiceDoesNothing)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas2.plist"));
    // Holding the frame keeps its object alive, so a reload that built a new one could not land on
    // the same address and pass by chance.
    auto hero = cache.getSpriteFrameByName("hero.png");
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas2.plist"));
    EXPECT_EQ(cache.getSpriteFrameByName("hero.png"), hero);
}

TEST_F(SpriteFrameCacheTest, ContentWithAGivenTextureReadsFormatZero)
{
    SpriteFrameCache cache;
    auto texture = TextureCache::shared().addImage("other.png");
    // The given texture is used as it is. The last argument only labels the content, which is why
    // isLoaded stays false for it below.
    ASSERT_TRUE(cache.addSpriteFramesWithFileContent(kInlineAtlas, texture, "inline.plist"));
    auto frame = cache.getSpriteFrameByName("a.png");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->getTexture(), texture.get());
    EXPECT_EQ(frame->getRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(frame->getOffset(), Vec2(0.5f, -1));
    // The height comes from -6 in the atlas text.
    EXPECT_EQ(frame->getOriginalSize(), Size(5, 6));
    EXPECT_FALSE(cache.isLoaded("inline.plist"));
}

TEST_F(SpriteFrameCacheTest, RemovingUnusedFramesKeepsHeldOnes)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlas3.plist"));
    // This reference is what makes gem.png count as used. flag.png is held by the cache alone and
    // is dropped.
    auto held = cache.getSpriteFrameByName("gem.png");
    cache.removeUnusedSpriteFrames();
    EXPECT_EQ(cache.getSpriteFrameByName("flag.png"), nullptr);
    // The alias survives because the frame behind it is held, although nobody asked for it by this
    // name before the cleanup.
    EXPECT_EQ(cache.getSpriteFrameByName("jewel.png"), held);
}

TEST_F(SpriteFrameCacheTest, BadAtlasesAreLoggedWithTheirName)
{
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"notatlas.plist", "notatlas.plist"},  // a property list, but no frames
        {"font.fnt", "font.fnt"},              // no XML at all
        {"nowhere.plist", "nowhere.plist"},    // missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared so that the message has to come from this load and not from an earlier case.
        logs.clear();
        SpriteFrameCache cache;
        EXPECT_FALSE(cache.addSpriteFramesWithFile(c.file));
        EXPECT_TRUE(logs.contains(c.logged));
        EXPECT_FALSE(cache.isLoaded(c.file));
        EXPECT_TRUE(cache.frames().empty());
    }
    SpriteFrameCache cache;
    logs.clear();
    // The same text loads well when a texture is passed with it, so the null texture is the one
    // reason for this failure.
    EXPECT_FALSE(cache.addSpriteFramesWithFileContent(kInlineAtlas, nullptr, "textureless.plist"));
    EXPECT_TRUE(logs.contains("textureless.plist"));
}

TEST_F(SpriteFrameCacheTest, AtlasWithAMissingTextureLoadsNothing)
{
    SpriteFrameCache cache;
    // The frames entry is there, though empty, so the text still has the shape of an atlas and the
    // load gets as far as looking for gone.png.
    const std::string text = R"(<plist><dict><key>frames</key><dict/>
        <key>metadata</key><dict><key>textureFileName</key><string>gone.png</string></dict></dict></plist>)";
    const std::string path = FileUtils::shared().getWritablePath() + "sw_gone_atlas.plist";
    // The folder has to exist before the file can be written into it.
    FileUtils::shared().createDirectory(FileUtils::shared().getWritablePath());
    ASSERT_TRUE(FileUtils::shared().writeStringToFile(text, path));
    EXPECT_FALSE(cache.addSpriteFramesWithFile(path));
    EXPECT_TRUE(logs.contains("gone.png"));
    // A failed load must not mark the file as loaded, or a later attempt would be skipped as a
    // repeat.
    EXPECT_FALSE(cache.isLoaded(path));
    // The checks above use EXPECT, which does not leave the test, so the file is removed even when
    // one of them fails.
    FileUtils::shared().removeFile(path);
}
