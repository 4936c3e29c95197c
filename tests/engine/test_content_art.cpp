// The battle art: unit, map, decoration and icon atlases as the game reads them.
// tools/make-unit-art and tools/make-map-art regenerate them; these checks catch a
// frame the unit and level files name going missing, a canvas changing size under
// its anchors, and a trimmed frame drawn away from where its picture was.
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Reads the game's own content directory in place of the test data, so the tests fail when the
// shipped atlases and the names or sizes listed here drift apart.
class ContentArtTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        FileUtils::shared().setResourceRoot(SW_CONTENT_DIR);
        FileUtils::shared().setSearchPaths({""});
    }
    void TearDown() override
    {
        // The texture cache is shared by the whole process, so the large atlas textures are
        // dropped before the next test.
        TextureCache::shared().removeAll();
        HeadlessTest::TearDown();
    }
    sw_test::LogCapture logs;
};

// The rectangle a sprite of the frame draws its pixels in, in the sprite's own space.
Rect drawnRect(const IntrusivePtr<SpriteFrame>& frame)
{
    auto sprite = Sprite::createWithSpriteFrame(frame.get());
    std::vector<Quad> quads = sprite->buildQuads();
    // A plain frame gives exactly one quad. Otherwise the empty rectangle returned here fails the
    // checks in every test that calls this.
    if (quads.size() != 1)
        return Rect();
    return Rect(quads[0].bl.pos.x, quads[0].bl.pos.y, quads[0].tr.pos.x - quads[0].bl.pos.x,
                quads[0].tr.pos.y - quads[0].bl.pos.y);
}

// Frames of one atlas that share a canvas size. An atlas with pictures of several sizes appears in
// several groups.
struct Group {
    std::string atlas;
    std::vector<std::string> frames;
    // The size before trimming, which the frame has to report as its original size.
    Size canvas;
};

// Both ends are included and numbers aren't padded: "scorp_hit_" from 1 to 4 gives scorp_hit_1 up
// to scorp_hit_4.
std::vector<std::string> numbered(const std::string& prefix, int first, int last, const std::string& suffix = "")
{
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i)
        names.push_back(prefix + std::to_string(i) + suffix);
    return names;
}

// Builds the full list of expected frames, by atlas and canvas size. Names carry no extension; the
// test adds ".png". A new tower, creep or effect has to be added here to be checked.
std::vector<Group> unitGroups()
{
    const int angles8[] = {0, 45, 90, 135, 180, 225, 270, 315};
    std::vector<Group> groups;
    for (const char* line : {"scorp", "cannon", "mortar", "freeze", "tesla"}) {
        const std::string l = line;
        // Four base levels and four ruin frames share the larger canvas, eight frames for each
        // tower.
        Group body{l, {}, Size(128, 150)};
        for (int level = 1; level <= 4; ++level)
            body.frames.push_back(l + "_base_" + std::to_string(level));
        for (const auto& name : numbered(l + "_ruin_", 1, 4))
            body.frames.push_back(name);
        groups.push_back(body);

        Group top{l, {}, Size(100, 100)};
        // Scorp, cannon and mortar have a head for each of 4 levels and 8 angles, such as
        // scorp_head_2_45. Freeze and tesla don't turn and have four numbered top frames per level
        // instead, such as tesla_top_2_3.
        const bool turns = l != "freeze" && l != "tesla";
        for (int level = 1; level <= 4; ++level) {
            if (turns)
                for (int a : angles8)
                    top.frames.push_back(l + "_head_" + std::to_string(level) + "_" + std::to_string(a));
            else
                for (const auto& name : numbered(l + "_top_" + std::to_string(level) + "_", 1, 4))
                    top.frames.push_back(name);
        }
        // Turning towers also need a set of heads without a level, such as scorp_head_45, which
        // makes 32 + 8 = 40 frames in this group.
        if (turns)
            for (int a : angles8)
                top.frames.push_back(l + "_head_" + std::to_string(a));
        groups.push_back(top);
    }
    const struct {
        const char* name;
        float width, height;
    } creeps[] = {{"imp", 48, 58},   {"ghoul", 64, 72},  {"crawler", 80, 52}, {"hexer", 60, 92},
                  {"brute", 92, 100}, {"golem", 104, 110}, {"wisp", 64, 92},   {"bat", 84, 72}};
    for (const auto& c : creeps) {
        // Four directions with four steps each and four dying frames make 20 frames per creep, all
        // on one canvas, so an animation doesn't shift the creep around its anchor.
        Group g{c.name, {}, Size(c.width, c.height)};
        for (int a : {0, 90, 180, 270})
            for (const auto& name : numbered(std::string(c.name) + "_move_" + std::to_string(a) + "_", 1, 4))
                g.frames.push_back(name);
        for (const auto& name : numbered(std::string(c.name) + "_die_", 1, 4))
            g.frames.push_back(name);
        groups.push_back(g);
    }
    groups.push_back({"scorp", {"scorp_bolt"}, Size(32, 11)});
    groups.push_back({"scorp", numbered("scorp_hit_", 1, 4), Size(64, 48)});
    groups.push_back({"cannon", {"cannon_ball"}, Size(18, 18)});
    groups.push_back({"cannon", numbered("cannon_boom_", 1, 5), Size(96, 80)});
    groups.push_back({"mortar", {"mortar_ball"}, Size(24, 24)});
    groups.push_back({"mortar", numbered("mortar_splash_", 1, 4), Size(128, 96)});
    groups.push_back({"freeze", {"freeze_shard"}, Size(32, 12)});
    groups.push_back({"freeze", numbered("freeze_hit_", 1, 4), Size(64, 64)});
    groups.push_back({"tesla", numbered("tesla_arc_", 1, 4), Size(128, 28)});
    groups.push_back({"tesla", numbered("tesla_flash_", 1, 4), Size(64, 64)});
    // Written out because these numbers are padded to four digits, which numbered() doesn't do.
    groups.push_back({"splash", {"splash1_0001", "splash1_0002", "splash1_0003", "splash1_0004", "splash1_0005",
                                 "splash1_0006", "splash1_0007", "splash1_0008", "splash1_0009", "splash1_0010",
                                 "splash1_0011"},
                      Size(64, 48)});
    groups.push_back({"effects2", numbered("ice", 1, 3), Size(72, 36)});
    groups.push_back({"uniticons",
                      {"scorp", "cannon", "mortar", "freeze", "tesla", "imp", "ghoul", "crawler", "hexer", "brute",
                       "golem", "wisp", "bat"},
                      Size(80, 80)});
    groups.push_back({"decor", {"tree_oak_1", "tree_autumn"}, Size(96, 120)});
    groups.push_back({"decor", {"house_1"}, Size(120, 108)});
    groups.push_back({"decor", {"fence_h"}, Size(100, 50)});
    return groups;
}

} // namespace

TEST_F(ContentArtTest, TrimmedFrameDrawsWhereItsPictureWas)
{
    // tools/pack-atlas --trim of a 16x12 picture whose only pixels are a 3x2 block
    // at column 11, row 2 (rows from the top).
    SpriteFrameCache cache;
    ASSERT_TRUE(cache.addSpriteFramesWithFile(dataPath("art/trimmed.plist")));
    auto frame = cache.getSpriteFrameByName("corner.png");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->getOriginalSize(), Size(16, 12));
    // The stored rectangle covers only the 3x2 block; the original size above still describes the
    // whole picture. The sprite needs both to place the block.
    EXPECT_EQ(frame->getRect().size, Size(3, 2));
    // y up: rows 2..3 from the top of 12 are 8..10 from the bottom.
    EXPECT_EQ(drawnRect(frame), Rect(11, 8, 3, 2));
}

TEST_F(ContentArtTest, UnitFramesKeepTheirCanvasAndStayInsideIt)
{
    for (const Group& group : unitGroups()) {
        SCOPED_TRACE(group.atlas);
        // A new cache for each group, so a frame can't be found by way of an atlas loaded earlier.
        SpriteFrameCache cache;
        ASSERT_TRUE(cache.addSpriteFramesWithFile("atlases/" + group.atlas + ".plist"));
        for (const std::string& name : group.frames) {
            SCOPED_TRACE(name);
            auto frame = cache.getSpriteFrameByName(name + ".png");
            // Ends the whole test at the first missing frame; the traces above name the atlas and
            // the frame.
            ASSERT_TRUE(frame);
            // The unit files anchor sprites by fractions of the canvas.
            EXPECT_EQ(frame->getOriginalSize(), group.canvas);
            const Rect drawn = drawnRect(frame);
            // An empty rectangle would pass the four bounds below, so the width is checked first.
            EXPECT_GT(drawn.size.width, 0);
            EXPECT_GE(drawn.origin.x, 0);
            EXPECT_GE(drawn.origin.y, 0);
            EXPECT_LE(drawn.origin.x + drawn.size.width, group.canvas.width);
            EXPECT_LE(drawn.origin.y + drawn.size.height, group.canvas.height);
        }
    }
    EXPECT_FALSE(logs.contains("SpriteFrameCache"));
}

TEST_F(ContentArtTest, CreepsAndTowersStandOnTheirFeet)
{
    // Creeps are anchored at 0.5x0.1 and tower bodies at 0.5x0.08: the shadow under
    // the foot is the lowest thing drawn, just below the anchor, and centred on it.
    struct Case {
        const char* atlas;
        const char* frame;
        // Height of the anchor above the bottom of the canvas, in pixels. The imp's canvas is 58
        // high, so 0.1 x 58 = 5.8; a tower body gives 0.08 x 150 = 12. A change of canvas height
        // or anchor has to be carried over here.
        float foot;
    };
    const Case cases[] = {
        {"imp", "imp_move_90_1", 5.8f},         {"ghoul", "ghoul_move_0_2", 7.2f},
        {"crawler", "crawler_move_270_3", 5.2f}, {"hexer", "hexer_move_180_4", 9.2f},
        {"brute", "brute_move_90_1", 10},     {"golem", "golem_move_0_1", 11},
        {"wisp", "wisp_move_90_1", 9.2f},          {"bat", "bat_move_270_2", 7.2f},
        {"scorp", "scorp_base_1", 12},          {"cannon", "cannon_base_4", 12},
        {"mortar", "mortar_base_2", 12},        {"freeze", "freeze_base_3", 12},
        {"tesla", "tesla_base_1", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        SpriteFrameCache cache;
        ASSERT_TRUE(cache.addSpriteFramesWithFile(std::string("atlases/") + c.atlas + ".plist"));
        auto frame = cache.getSpriteFrameByName(std::string(c.frame) + ".png");
        ASSERT_TRUE(frame);
        const Rect drawn = drawnRect(frame);
        EXPECT_LT(drawn.origin.y, c.foot);
        // The lowest pixel may lie at most 12 below the anchor. For a tower, with its foot at 12,
        // it has to be at least 0 and less than 12.
        EXPECT_GE(drawn.origin.y, c.foot - 12);
        const float middle = frame->getOriginalSize().width / 2;
        // The middle of the drawn part may be off by 35 % of half the canvas width. For a 128 wide
        // tower that is 64 x 0.35 = 22.4 pixels to either side, which leaves room for lopsided
        // pictures.
        EXPECT_NEAR(drawn.origin.x + drawn.size.width / 2, middle, middle * 0.35f);
    }
}

TEST_F(ContentArtTest, EveryMapHasItsBackgroundAtTheDesignHeight)
{
    // Indexed by map number less one: maps 1 to 5 are 1366 wide, 6 and 7 are 1536 and map 8 is
    // 1792.
    const float widths[] = {1366, 1366, 1366, 1366, 1366, 1536, 1536, 1792};
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "map" + std::to_string(i);
        SCOPED_TRACE(name);
        SpriteFrameCache cache;
        ASSERT_TRUE(cache.addSpriteFramesWithFile("atlases/" + name + ".plist"));
        // The battle asks for the frame "mapN.jpg" whatever the texture's format.
        auto frame = cache.getSpriteFrameByName(name + ".jpg");
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->getOriginalSize(), Size(widths[i - 1], 768));
        // The picture has to fill its canvas from corner to corner. A trimmed edge would pass the
        // size check above but leave a gap here.
        EXPECT_EQ(drawnRect(frame), Rect(0, 0, widths[i - 1], 768));
        ASSERT_TRUE(frame->getTexture());
        // The texture is exactly as high as the picture, so the background is neither scaled down
        // nor stored with extra rows.
        EXPECT_EQ(frame->getTexture()->getPixelsHigh(), 768);
    }
}
