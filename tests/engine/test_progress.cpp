/*
 * Checks which part of a picture a progress timer shows, both as a bar growing from a midpoint and
 * as a radial sweep. Most tests set type, midpoint, rate and percentage, then build the geometry
 * and compare its positions, texture coordinates and area with values worked out by hand from a
 * 32x16 picture. Others visit the timer with a recording renderer to see what is sent out in world
 * space. Positions have y going up while v goes down from the top of the picture.
 */
#include "engine/nodes/ProgressTimer.h"
#include "engine/render/NullRenderer.h"
#include "engine/resources/SpriteFrameCache.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// Keeps what was drawn without passing it on. Quads add up over calls, but triangles replace those
// of the call before, so a fresh recorder is needed to see one visit alone.
struct Recorder : NullRenderer {
    std::vector<Quad> quads;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    Texture2D* texture = nullptr;
    void drawQuads(const DrawState& state, const Quad* q, size_t count) override
    {
        texture = state.texture;
        quads.insert(quads.end(), q, q + count);
    }
    void drawTriangles(const DrawState& state, const Vertex* v, size_t vertexCount, const uint16_t* i,
                       size_t indexCount) override
    {
        texture = state.texture;
        vertices.assign(v, v + vertexCount);
        indices.assign(i, i + indexCount);
    }
};

// Starts inside out, so the first vertex sets all four limits. With no vertices it stays that way,
// which is why the tests skip empty geometry before asking for bounds.
struct Bounds {
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
};

Bounds boundsOf(const std::vector<Vertex>& vertices)
{
    Bounds b;
    for (const Vertex& v : vertices) {
        b.minX = std::min(b.minX, v.pos.x);
        b.minY = std::min(b.minY, v.pos.y);
        b.maxX = std::max(b.maxX, v.pos.x);
        b.maxY = std::max(b.maxY, v.pos.y);
    }
    return b;
}

class ProgressTest : public sw_test::HeadlessTest {
protected:
    // Over the 32x16 test picture.
    IntrusivePtr<ProgressTimer> makeTimer(ProgressTimer::Type type)
    {
        // The sprite is a temporary here, so the timer has to keep its own reference to it.
        auto timer = ProgressTimer::create(Sprite::create(dataPath("nodes/pic.png")).get());
        timer->setType(type);
        return timer;
    }
};

} // namespace

TEST_F(ProgressTest, BarShowsTheGrownPartOfThePicture)
{
    struct Case {
        const char* what;
        Vec2 midpoint, rate;
        float percent;
        Rect shown; // node space; empty: nothing drawn
        float u0, u1, vTop, vBottom;
    };
    // Right to left at 25 per cent: a quarter of 32 is 8, held at the right edge by midpoint 1, so
    // x runs from 24 to 32 and u from 0.75 to 1. An axis with rate 0 is shown in full. From the
    // centre at 50 per cent both sides are halved, giving 16x8 placed at (8, 4).
    const Case cases[] = {
        {"left to right, 0", Vec2(0, 0.5f), Vec2(1, 0), 0, Rect(), 0, 0, 0, 0},
        {"left to right, 50", Vec2(0, 0.5f), Vec2(1, 0), 50, Rect(0, 0, 16, 16), 0, 0.5f, 0, 1},
        {"left to right, 100", Vec2(0, 0.5f), Vec2(1, 0), 100, Rect(0, 0, 32, 16), 0, 1, 0, 1},
        {"bottom to top, 50", Vec2(0.5f, 0), Vec2(0, 1), 50, Rect(0, 0, 32, 8), 0, 1, 0.5f, 1},
        {"right to left, 25", Vec2(1, 0.5f), Vec2(1, 0), 25, Rect(24, 0, 8, 16), 0.75f, 1, 0, 1},
        {"from the centre, 50", Vec2(0.5f, 0.5f), Vec2(1, 1), 50, Rect(8, 4, 16, 8), 0.25f, 0.75f, 0.25f, 0.75f},
    };
    // One timer serves all cases, so each sets midpoint, rate and percentage again and nothing
    // carries over.
    auto timer = makeTimer(ProgressTimer::Type::Bar);
    EXPECT_EQ(timer->getContentSize(), Size(32, 16));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        timer->setMidpoint(c.midpoint);
        timer->setBarChangeRate(c.rate);
        timer->setPercentage(c.percent);
        ProgressTimer::Geometry g = timer->buildGeometry();
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(g.indices.empty());
            continue;
        }
        ASSERT_EQ(g.vertices.size(), 4u);
        // Vertex 0 is the bottom left corner and vertex 3 the top right. With v going down, the
        // bottom corner has the larger v.
        const Vertex &bl = g.vertices[0], &tr = g.vertices[3];
        EXPECT_EQ(bl.pos, c.shown.origin);
        EXPECT_EQ(tr.pos, Vec2(c.shown.getMaxX(), c.shown.getMaxY()));
        EXPECT_FLOAT_EQ(bl.u, c.u0);
        EXPECT_FLOAT_EQ(tr.u, c.u1);
        EXPECT_FLOAT_EQ(tr.v, c.vTop);
        EXPECT_FLOAT_EQ(bl.v, c.vBottom);
        EXPECT_FLOAT_EQ(g.area(), c.shown.size.width * c.shown.size.height);
    }
}

TEST_F(ProgressTest, RadialSweepsClockwiseFromTwelve)
{
    struct Case {
        float percent;
        bool reverse;
        float area; // of the 32x16 picture (512)
        Bounds bounds;
    };
    // At 6.25 per cent the shape is a triangle from the centre, 8 high and 16 * tan(22.5) = 6.63
    // wide at the top, so its area is about 26.5. At 12.5 per cent it is 16 * 8 / 2 = 64, and 25
    // per cent fills a quarter of the picture, 128. Reversed sweeps fill the same areas on the
    // left side.
    const Case cases[] = {
        {0, false, 0, {}},
        // The sweep runs in the picture's 0..1 space: 22.5 degrees leaves the
        // top edge at x = 0.5 + 0.5 tan(22.5), 12.5 per cent reaches the corner.
        {6.25f, false, 0.5f * 16 * std::tan(kPi / 8) * 8, {16, 8, 16 + 16 * std::tan(kPi / 8), 16}},
        {12.5f, false, 64, {16, 8, 32, 16}},
        {25, false, 128, {16, 8, 32, 16}},
        {50, false, 256, {16, 0, 32, 16}},
        {75, false, 384, {0, 0, 32, 16}},
        {100, false, 512, {0, 0, 32, 16}},
        {25, true, 128, {0, 8, 16, 16}},
        {50, true, 256, {0, 0, 16, 16}},
    };
    auto timer = makeTimer(ProgressTimer::Type::Radial);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percent << (c.reverse ? " reversed" : ""));
        timer->setReverseDirection(c.reverse);
        timer->setPercentage(c.percent);
        ProgressTimer::Geometry g = timer->buildGeometry();
        EXPECT_NEAR(g.area(), c.area, 1e-2f);
        if (c.area == 0) {
            EXPECT_TRUE(g.indices.empty());
            continue;
        }
        Bounds b = boundsOf(g.vertices);
        EXPECT_NEAR(b.minX, c.bounds.minX, 1e-3f);
        EXPECT_NEAR(b.minY, c.bounds.minY, 1e-3f);
        EXPECT_NEAR(b.maxX, c.bounds.maxX, 1e-3f);
        EXPECT_NEAR(b.maxY, c.bounds.maxY, 1e-3f);
        // Texture coordinates follow the position on the picture (v = 0 at its top).
        for (const Vertex& v : g.vertices) {
            // Holds for the cut points on the edges as well as for the corners, so the picture is
            // not stretched as the sweep moves on.
            EXPECT_NEAR(v.u, v.pos.x / 32, 1e-5f);
            EXPECT_NEAR(v.v, 1 - v.pos.y / 16, 1e-5f);
        }
    }
}

TEST_F(ProgressTest, TrimmedFramesOnlyShowTheirPicture)
{
    SpriteFrameCache frames;
    ASSERT_TRUE(frames.addSpriteFramesWithFile(dataPath("nodes/atlas.plist")));
    auto sprite = Sprite::createWithSpriteFrame(frames.getSpriteFrameByName("rot.png").get());
    auto timer = ProgressTimer::create(sprite.get());
    // The timer takes the full size of the frame, including the trimmed border, so percentages run
    // over the border too.
    EXPECT_EQ(timer->getContentSize(), Size(14, 26));
    // The 10x20 picture covers (3, 1) to (13, 21) of the 14x26 frame.
    timer->setPercentage(100);
    // The whole sweep shows just the 10x20 picture, 200, and not the 14 * 26 = 364 of the frame.
    EXPECT_NEAR(timer->buildGeometry().area(), 200, 1e-3f);
    timer->setType(ProgressTimer::Type::Bar);
    timer->setMidpoint(Vec2(0, 0));
    timer->setBarChangeRate(Vec2(1, 0));
    // Half of the 14 wide frame is 7, but the picture begins at x = 3, so only 4 of its columns
    // are showing.
    timer->setPercentage(50);
    ProgressTimer::Geometry g = timer->buildGeometry();
    EXPECT_NEAR(g.area(), 4 * 20, 1e-3f); // x 3..7 of the 0..7 bar
    // The same corner of the picture keeps the same texture coordinate.
    Quad full = sprite->buildQuads().front();
    // At 50 per cent a bar from the left has not moved the bottom left corner, so it must match
    // the plain sprite in position and texture.
    EXPECT_EQ(g.vertices[0].pos, full.bl.pos);
    EXPECT_FLOAT_EQ(g.vertices[0].u, full.bl.u);
    EXPECT_FLOAT_EQ(g.vertices[0].v, full.bl.v);
}

TEST_F(ProgressTest, DrawsBarsAsQuadsAndSweepsAsTrianglesInWorldSpace)
{
    auto timer = makeTimer(ProgressTimer::Type::Bar);
    timer->setMidpoint(Vec2(0, 0.5f));
    timer->setBarChangeRate(Vec2(1, 0));
    timer->setPercentage(50);
    timer->setPosition(100, 100); // anchor in the middle: the picture spans 84..116 x 92..108
    timer->getSprite()->setOpacity(100);
    Recorder recorder;
    timer->visit(recorder, AffineTransform::identity(), false);
    ASSERT_EQ(recorder.quads.size(), 1u);
    EXPECT_EQ(recorder.texture, timer->getSprite()->getTexture());
    EXPECT_EQ(recorder.quads[0].bl.pos, Vec2(84, 92));
    // Half of the 32 wide picture is 16, so the bar that begins at 84 ends at 100.
    EXPECT_EQ(recorder.quads[0].tr.pos, Vec2(100, 108));
    EXPECT_EQ(recorder.quads[0].bl.color.a, 100);

    timer->setType(ProgressTimer::Type::Radial);
    timer->setMidpoint(Vec2(0.5f, 0.5f));
    // The two opacities multiply as fractions of 255: 100 * 51 / 255 = 20, the alpha expected
    // below.
    timer->setOpacity(51); // multiplies the sprite's 100
    // Starts with an empty recorder, or the quad of the bar would still be there when the test
    // asks for none.
    recorder = Recorder();
    timer->visit(recorder, AffineTransform::identity(), false);
    EXPECT_TRUE(recorder.quads.empty());
    ASSERT_FALSE(recorder.indices.empty());
    Bounds b = boundsOf(recorder.vertices);
    // Half a clockwise sweep covers the right half of the picture, from its centre at 100 to its
    // edge at 116.
    EXPECT_NEAR(b.minX, 100, 1e-3f);
    EXPECT_NEAR(b.maxX, 116, 1e-3f);
    EXPECT_EQ(recorder.vertices[0].color.a, 20);
}

TEST_F(ProgressTest, OutOfRangeValuesAreClamped)
{
    auto timer = makeTimer(ProgressTimer::Type::Radial);
    timer->setPercentage(150);
    EXPECT_EQ(timer->getPercentage(), 100);
    timer->setPercentage(-5);
    EXPECT_EQ(timer->getPercentage(), 0);
    // NaN compares false with any number, so a range check by comparison alone can let it through.
    // It has to end up as 0.
    timer->setPercentage(std::nanf(""));
    EXPECT_EQ(timer->getPercentage(), 0);
    // The axes are clamped separately: 2 comes down to 1 and -1 comes up to 0.
    timer->setMidpoint(Vec2(2, -1));
    EXPECT_EQ(timer->getMidpoint(), Vec2(1, 0));

    // Without a sprite there is nothing to show, and nothing breaks.
    auto empty = ProgressTimer::create(nullptr);
    empty->setPercentage(50);
    EXPECT_TRUE(empty->buildGeometry().indices.empty());
    Recorder recorder;
    empty->visit(recorder, AffineTransform::identity(), false);
    EXPECT_TRUE(recorder.indices.empty());
}
