/*
 * Covers pictures from file to GPU handle: Image decodes, edits and saves RGBA pixels, and
 * TextureCache wraps images in shared textures that can be found under several keys. Lifetime is
 * by reference count, so the cache tests control precisely who holds a texture and then check what
 * survives a cleanup. The last tests follow a texture past upload, when its pixels may go, and to
 * its end, when its GL name is passed to the release hook.
 */
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrame.h"
#include "engine/resources/TextureCache.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;

namespace {
// One fixture serves both suites through the aliases below. The shared cache is emptied on both
// sides of a test because the tests check exact texture counts.
class ResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::shared().setResourceRoot(SW_TEST_DATA "/resources");
        FileUtils::shared().setSearchPaths({""});
        TextureCache::shared().removeAll();
    }
    void TearDown() override { TextureCache::shared().removeAll(); }
    sw_test::LogCapture logs;
};
using ImageTest = ResourceTest;
using TextureCacheTest = ResourceTest;
} // namespace

TEST_F(ImageTest, DecodesPngPixelsFromTheTopRow)
{
    Image image;
    ASSERT_TRUE(image.initWithImageFile("atlas.png"));
    EXPECT_EQ(image.getWidth(), 64);
    EXPECT_EQ(image.getHeight(), 64);
    EXPECT_TRUE(image.hasAlpha());
    // This pixel fixes the row order: read upside down, (5, 3) would come from row 60 of the 64.
    EXPECT_EQ(image.getPixel(5, 3), Color4B(0, 255, 0, 255));
    EXPECT_EQ(image.getPixel(0, 0), Color4B(255, 0, 0, 255));
    EXPECT_EQ(image.getPixel(40, 10).a, 0);
    // Outside the picture reads as transparent rather than out of bounds.
    EXPECT_EQ(image.getPixel(-1, 0), Color4B(0, 0, 0, 0));
    // Valid columns run from 0 to 63, so 64 is the first one outside.
    EXPECT_EQ(image.getPixel(64, 63), Color4B(0, 0, 0, 0));
}

TEST_F(ImageTest, SavedPngReadsBackTheSame)
{
    std::vector<uint8_t> rgba(3 * 2 * 4, 0);
    Image image;
    ASSERT_TRUE(image.initWithRawData(rgba, 3, 2));
    // The marked pixel is in the last column and row, so a flip or swapped dimensions would move
    // it. Its low alpha of 40 shows that saving keeps colours unmultiplied: a premultiplied 10
    // would come back as about 2.
    image.setPixel(2, 1, Color4B(10, 20, 30, 40));
    const std::string path = (std::filesystem::temp_directory_path() / "sw_image_roundtrip.png").string();
    ASSERT_TRUE(image.saveToPNG(path));

    Image back;
    ASSERT_TRUE(back.initWithImageFile(path));
    EXPECT_EQ(back.getWidth(), 3);
    EXPECT_EQ(back.getHeight(), 2);
    EXPECT_EQ(back.getPixel(2, 1), Color4B(10, 20, 30, 40));
    EXPECT_EQ(back.getPixel(0, 0), Color4B(0, 0, 0, 0));
    std::filesystem::remove(path);
}

TEST_F(ImageTest, PremultiplyScalesColourByAlpha)
{
    Image image;
    ASSERT_TRUE(image.initWithRawData({200, 100, 50, 128}, 1, 1));
    image.premultiplyAlpha();
    // Each colour is scaled by 128/255: 200 gives 100.4, stored as 100, then 50 and 25 follow.
    // Alpha itself stays the same.
    EXPECT_EQ(image.getPixel(0, 0), Color4B(100, 50, 25, 128));
}

TEST_F(ImageTest, BadInputIsLoggedWithTheFileName)
{
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"truncated.png", "truncated.png"},
        {"atlas2.plist", "atlas2.plist"}, // exists, but is no picture
        {"missing.png", "missing.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        logs.clear();
        Image image;
        EXPECT_FALSE(image.initWithImageFile(c.file));
        EXPECT_TRUE(image.isEmpty());
        EXPECT_TRUE(logs.contains(c.logged));
        // The cache must report the failure as null too, and not hand out an empty texture.
        EXPECT_EQ(TextureCache::shared().addImage(c.file), nullptr);
    }
}

TEST_F(ImageTest, RawDataOfTheWrongLengthIsRefused)
{
    Image image;
    // A 2 by 2 picture needs 2 * 2 * 4 = 16 bytes, so 15 is one short. The 0 by 0 picture below
    // has a matching length of zero and is still refused.
    EXPECT_FALSE(image.initWithRawData(std::vector<uint8_t>(15), 2, 2));
    EXPECT_FALSE(image.initWithRawData({}, 0, 0));
    EXPECT_TRUE(image.isEmpty());
}

TEST_F(TextureCacheTest, FileIsLoadedOnceUnderItsNameAndFullPath)
{
    auto texture = TextureCache::shared().addImage("atlas.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsWide(), 64);
    EXPECT_EQ(texture->getContentSize(), Size(64, 64));
    ASSERT_NE(texture->getImage(), nullptr);
    EXPECT_EQ(texture->getImage()->getPixel(5, 3), Color4B(0, 255, 0, 255));

    const std::string full = FileUtils::shared().fullPathForFilename("atlas.png");
    // Full path and detour both lead to the same file, so they return the same object, and the
    // count of 1 is of textures, not of keys.
    EXPECT_EQ(TextureCache::shared().addImage(full), texture);
    EXPECT_EQ(TextureCache::shared().addImage("sub/../atlas.png"), texture);
    EXPECT_EQ(TextureCache::shared().getTextureForKey("atlas.png"), texture);
    EXPECT_EQ(TextureCache::shared().getTextureForKey(full), texture);
    EXPECT_EQ(TextureCache::shared().textureCount(), 1u);
}

TEST_F(TextureCacheTest, ImageFromMemoryIsFoundByItsKey)
{
    Image image;
    ASSERT_TRUE(image.initWithRawData(std::vector<uint8_t>(8 * 4 * 4, 255), 8, 4));
    // The image is moved in, so the local one should not be used afterwards.
    auto texture = TextureCache::shared().addImage(std::move(image), "generated/thing.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getPixelsHigh(), 4);
    EXPECT_EQ(TextureCache::shared().getTextureForKey("generated/thing.png"), texture);
    // No file stands behind the key, so loading "by file" finds the memory texture.
    EXPECT_EQ(TextureCache::shared().addImage("generated/thing.png"), texture);
}

TEST_F(TextureCacheTest, RemovingUnusedTexturesFreesExactlyTheUnusedOnes)
{
    auto& cache = TextureCache::shared();
    // atlas.png stands under two keys, so the cache alone holds it twice.
    IntrusivePtr<SpriteFrame> frame = create<SpriteFrame>(cache.addImage("atlas.png"));
    ASSERT_TRUE(frame);
    cache.addImage(FileUtils::shared().fullPathForFilename("atlas.png"));
    // A raw pointer holds no reference, so only the cache keeps other.png alive. It is good for
    // the null check alone, since the cleanup below destroys the texture.
    Texture2D* other = cache.addImage("other.png").get();
    ASSERT_NE(other, nullptr);
    IntrusivePtr<Texture2D> font = cache.addImage("font.png");
    ASSERT_EQ(cache.textureCount(), 3u);

    // The frame holds atlas.png and the local pointer holds font.png, so of the three textures
    // only other.png goes. Judging by a count of one would miss textures that the cache holds
    // under two keys.
    cache.removeUnusedTextures();

    EXPECT_EQ(cache.textureCount(), 2u);
    EXPECT_EQ(cache.getTextureForKey("other.png"), nullptr);
    EXPECT_EQ(cache.getTextureForKey("atlas.png").get(), frame->getTexture());
    EXPECT_EQ(cache.getTextureForKey("font.png"), font);

    // With both outside holders gone, the second cleanup must also free atlas.png despite its two
    // keys.
    frame = nullptr;
    font = nullptr;
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.textureCount(), 0u);
}

TEST_F(TextureCacheTest, RemoveTextureDropsEveryKeyOfIt)
{
    auto& cache = TextureCache::shared();
    // Holding a reference keeps the old texture alive after its removal, so its address cannot be
    // reused and the final comparison with a newly loaded texture means something.
    IntrusivePtr<Texture2D> texture = cache.addImage("atlas.png");
    cache.addImage(FileUtils::shared().fullPathForFilename("atlas.png"));
    cache.removeTexture(texture.get());
    EXPECT_EQ(cache.textureCount(), 0u);
    // Only the local pointer is left, which shows that the references of both keys were released.
    EXPECT_EQ(texture->referenceCount(), 1u);
    // A later load makes a new texture.
    EXPECT_NE(cache.addImage("atlas.png"), texture);
}

TEST_F(TextureCacheTest, PixelsGoAfterUploadUnlessKept)
{
    auto texture = TextureCache::shared().addImage("atlas.png");
    texture->discardPixels();
    // Only the pixels are dropped; the size is stored apart from them and stays readable.
    EXPECT_EQ(texture->getImage(), nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 64);

    auto kept = TextureCache::shared().addImage("other.png");
    kept->setKeepPixels(true);
    kept->discardPixels();
    EXPECT_NE(kept->getImage(), nullptr);
}

TEST_F(TextureCacheTest, DyingTextureHandsItsGpuNameToTheHook)
{
    std::vector<uint32_t> released;
    // The hook is static and captures a local vector by reference, so it is replaced with an empty
    // one below, before the vector goes out of scope.
    Texture2D::setReleaseHook([&](uint32_t name) { released.push_back(name); });
    {
        auto texture = make_intrusive<Texture2D>();
        ASSERT_TRUE(texture->initWithSize(4, 4));
        texture->setGLName(7);
        // This texture never gets a GL name, so its death must not reach the hook: the list holds
        // 7 alone, with no 0 beside it.
        auto never = make_intrusive<Texture2D>();
        ASSERT_TRUE(never->initWithSize(4, 4));
    }
    Texture2D::setReleaseHook({});
    EXPECT_EQ(released, std::vector<uint32_t>{7});
}
