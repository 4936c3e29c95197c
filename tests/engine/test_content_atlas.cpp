// The bundled title atlas and loose UI pictures, read the way the game reads them.
// tools/make-art regenerates them; these checks catch a packer or export fault.
#include "engine/resources/FileUtils.h"
#include "engine/resources/Image.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "tests/support/Headless.h"
#include "tests/support/Rects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {
// Checks that the title atlas and the loose pictures have the names, sizes and pixels the game
// code relies on. The fixture points the shared FileUtils at the content directory and empties the
// shared TextureCache before and after a test, so no texture is carried over from one test to the
// next. One test walks the frame table for names, geometry and the common texture, another
// compares atlas regions with loose files pixel by pixel, and the last two look at loose files
// alone. Each test loads what it needs, so their order does not matter.
class ContentAtlasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FileUtils::shared().setResourceRoot(SW_CONTENT_DIR);
        FileUtils::shared().setSearchPaths({""});
        TextureCache::shared().removeAll();
    }
    void TearDown() override { TextureCache::shared().removeAll(); }
    sw_test::LogCapture logs;
};

// Expected name and untrimmed pixel size of a frame. Rows of the table below must stay in the
// order in which the cache iterates its frames, since the two name lists are compared position by
// position.
struct FrameCase {
    const char* name;
    int width;
    int height;
};

// Game code and node files name these frames as "title::" + name.
constexpr FrameCase kTitleFrames[] = {
    {"button.png", 160, 72},      {"button_close.png", 80, 80}, {"button_round.png", 96, 96},
    {"logo.png", 800, 280},       {"panel.png", 128, 128},      {"progbar1.png", 560, 56},
    {"progbar2.png", 560, 56},
};

// Scans the half-open pixel range of the region row by row and stops at the first hit. Only alpha
// 255 counts, so a region with nothing but translucent pixels, or one of zero size, gives false.
bool hasOpaquePixel(const Image& image, const Rect& region)
{
    const int x0 = static_cast<int>(region.origin.x);
    const int y0 = static_cast<int>(region.origin.y);
    for (int y = y0; y < y0 + static_cast<int>(region.size.height); ++y)
        for (int x = x0; x < x0 + static_cast<int>(region.size.width); ++x)
            if (image.getPixel(x, y).a == 255)
                return true;
    return false;
}

using sw_test::overlaps;
} // namespace

TEST_F(ContentAtlasTest, TitleAtlasHasEveryFrameUntrimmedInsideItsTexture)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlases/title.plist"));
    EXPECT_FALSE(logs.contains("SpriteFrameCache"));

    std::vector<std::string> names;
    for (const auto& entry : cache.frames())
        names.push_back(entry.first);
    std::vector<std::string> expected;
    for (const FrameCase& c : kTitleFrames)
        expected.emplace_back(c.name);
    // Vector equality catches a missing frame, an extra one and a changed order alike; the loop
    // over the table below could not notice an extra frame.
    EXPECT_EQ(names, expected);

    const Texture2D* texture = nullptr;
    std::vector<Rect> regions;
    for (const FrameCase& c : kTitleFrames) {
        SCOPED_TRACE(c.name);
        auto frame = cache.getSpriteFrameByName(c.name);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(frame->getTexture());
        // The first frame's texture becomes the reference for the later frames, and its size
        // bounds their regions.
        if (!texture)
            texture = frame->getTexture();
        EXPECT_EQ(frame->getTexture(), texture) << "every frame shares the one texture";

        const Size size(static_cast<float>(c.width), static_cast<float>(c.height));
        EXPECT_EQ(frame->getRect().size, size);
        EXPECT_EQ(frame->getOriginalSize(), size);
        EXPECT_EQ(frame->getOffset(), Vec2(0, 0));
        EXPECT_FALSE(frame->isRotated());

        const Rect region = frame->getTextureRegion();
        EXPECT_GE(region.origin.x, 0);
        EXPECT_GE(region.origin.y, 0);
        EXPECT_LE(region.origin.x + region.size.width, static_cast<float>(texture->getPixelsWide()));
        EXPECT_LE(region.origin.y + region.size.height, static_cast<float>(texture->getPixelsHigh()));
        // Comparing with earlier regions only still covers each pair once: 7 frames make 21
        // checks.
        for (const Rect& other : regions)
            EXPECT_FALSE(overlaps(region, other));
        regions.push_back(region);

        // A frame placed where the packer did not copy its picture shows as empty.
        ASSERT_TRUE(texture->getImage());
        EXPECT_TRUE(hasOpaquePixel(*texture->getImage(), region));
    }
}

TEST_F(ContentAtlasTest, AtlasFramesCarryTheirPicturesPixelForPixel)
{
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile("atlases/title.plist"));
    // The loading bar's loose copies come from the same export as the atlas.
    for (const char* name : {"progbar1.png", "progbar2.png"}) {
        SCOPED_TRACE(name);
        auto frame = cache.getSpriteFrameByName(name);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(frame->getTexture() && frame->getTexture()->getImage());
        const Image& atlas = *frame->getTexture()->getImage();
        Image loose;
        ASSERT_TRUE(loose.initWithImageFile(std::string("images/") + name));
        const Rect region = frame->getTextureRegion();
        // Sizes must match before the scan, because the loop takes its bounds from the loose
        // picture and uses them to index the atlas.
        ASSERT_EQ(loose.getSize(), region.size);
        // Mismatches are counted, so a wrong picture gives one failure with a total instead of up
        // to 560 * 56 = 31360 messages.
        int differing = 0;
        for (int y = 0; y < loose.getHeight(); ++y)
            for (int x = 0; x < loose.getWidth(); ++x)
                if (!(atlas.getPixel(static_cast<int>(region.origin.x) + x, static_cast<int>(region.origin.y) + y) ==
                      loose.getPixel(x, y)))
                    ++differing;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(ContentAtlasTest, LoosePicturesHaveTheirDesignSizes)
{
    struct Case {
        const char* path;
        int width;
        int height;
    };
    // The loading bar is drawn before any atlas is loaded, so it also exists as loose files.
    const Case cases[] = {
        {"images/title/background.png", 1366, 768},
        {"images/progbar1.png", 560, 56},
        {"images/progbar2.png", 560, 56},
        {"images/square.png", 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Image image;
        ASSERT_TRUE(image.initWithImageFile(c.path));
        EXPECT_EQ(image.getWidth(), c.width);
        EXPECT_EQ(image.getHeight(), c.height);
    }
}

TEST_F(ContentAtlasTest, ShadowSquareIsPlainOpaqueWhiteSoItCanBeTinted)
{
    Image image;
    ASSERT_TRUE(image.initWithImageFile("images/square.png"));
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            EXPECT_EQ(image.getPixel(x, y), Color4B(255, 255, 255, 255)) << x << "," << y;
}
