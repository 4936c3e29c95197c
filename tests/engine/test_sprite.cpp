/*
 * Checks the geometry, texture coordinates, colours and draw state that Sprite produces, both
 * straight from buildQuads in the node's own space and as submitted to a renderer in world space.
 * A recording renderer stands in for a real one and keeps a copy of each submission, so whole
 * frames can be compared after they are drawn. The early tests compare with worked-out numbers for
 * an atlas frame, a nine-slice picture and a missing file. The later ones guard the reuse of quads
 * between frames: they draw once, change something, draw again, and compare with freshly built
 * quads or with a second tree. That first draw matters, since without it there would be nothing
 * kept that could go stale.
 */
#include "engine/nodes/Sprite.h"
#include "engine/render/NullRenderer.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Scene.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// Keeps every quad submitted, in world space, with the state it came with.
struct QuadRecorder : NullRenderer {
    // One drawQuads submission; the order of the calls is the order of drawing.
    struct Call {
        DrawState state;
        std::vector<Quad> quads;
    };
    std::vector<Call> calls;
    void drawQuads(const DrawState& state, const Quad* quads, size_t count) override
    {
        // Copies the quads, so the record stays valid whatever the caller does with its array once
        // this returns.
        calls.push_back({state, std::vector<Quad>(quads, quads + count)});
    }
};

// Compares with a tolerance, as positions and coordinates come out of float arithmetic. The 1e-5
// allowed for texture coordinates is far below one texel of the 64-pixel atlas, which is about
// 0.0156. Colour is not looked at here, so callers that care compare it themselves.
void expectVertex(const Vertex& v, Vec2 pos, float u, float vv)
{
    EXPECT_NEAR(v.pos.x, pos.x, 1e-4f);
    EXPECT_NEAR(v.pos.y, pos.y, 1e-4f);
    EXPECT_NEAR(v.u, u, 1e-5f);
    EXPECT_NEAR(v.v, vv, 1e-5f);
}

class SpriteTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. A failed ASSERT in SetUp makes the test body be
        // skipped, so the tests can rely on the atlas frames being loaded.
        HeadlessTest::SetUp();
        ASSERT_TRUE(frames.addSpriteFramesWithFile(dataPath("nodes/atlas.plist")));
    }
    // Each test gets a new fixture object and with it a cache of its own, so frames do not carry
    // over from one test to the next.
    SpriteFrameCache frames;
};

} // namespace

TEST_F(SpriteTest, RotatedTrimmedFrameHasUntrimmedSizeAndTurnedTextureCoordinates)
{
    auto sprite = Sprite::createWithSpriteFrame(frames.getSpriteFrameByName("rot.png").get());
    EXPECT_EQ(sprite->getContentSize(), Size(14, 26));
    EXPECT_TRUE(sprite->isTextureRectRotated());

    std::vector<Quad> quads = sprite->buildQuads();
    // An ASSERT rather than an EXPECT, because indexing an empty vector on the next line would be
    // undefined.
    ASSERT_EQ(quads.size(), 1u);
    const Quad& q = quads[0];
    // The 10x20 picture is centred in 14x26, then moved by the offset (1, -2).
    const float s = 1.f / 64;
    // The left edge is (14 - 10) / 2 + 1 = 3 and the bottom edge (26 - 20) / 2 - 2 = 1. The
    // picture lies turned in the atlas, so its height of 20 runs along u, from 4 to 24, and its
    // width of 10 along v, from 4 to 14. Going from bl to br therefore changes v and leaves u
    // alone.
    expectVertex(q.bl, Vec2(3, 1), 4 * s, 4 * s);
    expectVertex(q.br, Vec2(13, 1), 4 * s, 14 * s);
    expectVertex(q.tl, Vec2(3, 21), 24 * s, 4 * s);
    expectVertex(q.tr, Vec2(13, 21), 24 * s, 14 * s);

    // The picture's top-left pixel is the red marker of the atlas: sample half a texel inside.
    const Image* pixels = sprite->getTexture()->getImage();
    ASSERT_NE(pixels, nullptr);
    // The top-left corner sits at texel position (24, 4), on the border between pixels. Half a
    // texel back in u and forward in v gives (23.5, 4.5), which truncates to pixel (23, 4), inside
    // the picture.
    int x = static_cast<int>(q.tl.u * 64 - 0.5f), y = static_cast<int>(q.tl.v * 64 + 0.5f);
    EXPECT_EQ(pixels->getPixel(x, y), Color4B(255, 0, 0, 255));
}

TEST_F(SpriteTest, DrawsInWorldSpaceWithDisplayedColourAndState)
{
    Scene* scene = runEmptyScene();
    auto parent = Node::create();
    parent->setPosition(100, 50);
    // Cascading is switched on for opacity alone, so the sprite should take the parent's 128 as
    // its alpha while its own colour stays untouched.
    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    scene->addChild(parent.get());
    auto sprite = Sprite::create(dataPath("nodes/pic.png"));
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(32, 16));
    sprite->setScale(2);
    sprite->setColor(Color3B(10, 20, 30));
    sprite->setGlobalZOrder(7);
    auto program = make_intrusive<ShaderProgram>("grayscale", "v", "f");
    sprite->setShaderProgram(program.get());
    parent->addChild(sprite.get());

    QuadRecorder recorder;
    // The visit starts at the scene, so the parent's position and opacity reach the sprite through
    // the tree and are not set on it directly.
    scene->visit(recorder, AffineTransform::identity(), false);
    ASSERT_EQ(recorder.calls.size(), 1u);
    const auto& call = recorder.calls[0];
    EXPECT_EQ(call.state.texture, sprite->getTexture());
    EXPECT_EQ(call.state.program, program.get());
    EXPECT_EQ(call.state.globalZ, 7);
    EXPECT_EQ(call.state.blend, BlendFunc::alphaNonPremultiplied());
    ASSERT_EQ(call.quads.size(), 1u);
    // Anchor in the middle, scale 2: 64x32 centred on (100, 50).
    expectVertex(call.quads[0].bl, Vec2(68, 34), 0, 1);
    expectVertex(call.quads[0].tr, Vec2(132, 66), 1, 0);
    // The colour channels stay at 10, 20, 30 and are not scaled by the alpha, which fits the
    // non-premultiplied blend expected above.
    EXPECT_EQ(call.quads[0].tl.color, Color4B(10, 20, 30, 128));
}

TEST_F(SpriteTest, FlipsMirrorThePictureNotTheNode)
{
    auto frame = frames.getSpriteFrameByName("rot.png");
    auto plain = Sprite::createWithSpriteFrame(frame.get());
    auto flipped = Sprite::createWithSpriteFrame(frame.get());
    flipped->setFlippedX(true);
    flipped->setFlippedY(true);
    // Both quads are in the node's own 14x26 space, so mirroring maps x to 14 - x and y to 26 - y:
    // the right edge at 13 becomes the left edge at 1, and the top at 21 becomes the bottom at 5.
    Quad a = plain->buildQuads()[0], b = flipped->buildQuads()[0];
    // The trimmed offset mirrors with the picture: 3..13 becomes 1..11, 1..21 becomes 5..25.
    EXPECT_EQ(b.bl.pos, Vec2(1, 5));
    EXPECT_EQ(b.tr.pos, Vec2(11, 25));
    // What was drawn at the top right now shows at the bottom left.
    EXPECT_EQ(b.bl.u, a.tr.u);
    EXPECT_EQ(b.bl.v, a.tr.v);
    EXPECT_EQ(b.tr.u, a.bl.u);
    EXPECT_EQ(b.tr.v, a.bl.v);
    // Flipping must not alter the size, or layout and anchoring would shift along with the
    // picture.
    EXPECT_EQ(flipped->getContentSize(), plain->getContentSize());
}

TEST_F(SpriteTest, NineSliceKeepsCornersAndStretchesTheRest)
{
    auto sprite = Sprite::create(dataPath("nodes/nine.png"));
    // The centre is the middle third in each direction, given as fractions of the picture, which
    // leaves a 10-pixel border on each side of a 30x30 picture.
    sprite->setCenterRectNormalized(Rect(1.f / 3, 1.f / 3, 1.f / 3, 1.f / 3));
    ASSERT_TRUE(sprite->isNineSlice());

    struct Case {
        Size size;
        float border; // drawn width of each 10-pixel border
    };
    // The three sizes are larger than the picture, equal to it, and smaller than two borders
    // together. In the last case 10 + 10 does not fit into 10, so each border shrinks to 5.
    for (const Case& c : {Case{Size(90, 60), 10}, Case{Size(30, 30), 10}, Case{Size(10, 10), 5}}) {
        SCOPED_TRACE(c.size.width);
        sprite->setContentSize(c.size);
        std::vector<Quad> quads = sprite->buildQuads();
        float w = c.size.width, h = c.size.height, b = c.border;
        // A border as wide as half the node leaves no centre: those pieces are dropped.
        size_t expected = (w > 2 * b && h > 2 * b) ? 9u : 4u;
        // At 90x60 the centre is 70x40 and nine pieces remain. At 10x10 the borders meet, since 10
        // > 2 * 5 is false, and just the four corners are left.
        ASSERT_EQ(quads.size(), expected);
        // Bottom-left corner: its own 10x10 pixels, drawn b x b.
        expectVertex(quads[0].bl, Vec2(0, 0), 0, 1);
        expectVertex(quads[0].tr, Vec2(b, b), 1.f / 3, 2.f / 3);
        // Top-right corner.
        expectVertex(quads.back().bl, Vec2(w - b, h - b), 2.f / 3, 1.f / 3);
        expectVertex(quads.back().tr, Vec2(w, h), 1, 0);
        // With nine pieces the corners are the first and last entries and the centre is index 4.
        // With four pieces index 4 does not exist, hence the condition.
        if (expected == 9) {
            // The centre piece stretches over what the borders leave.
            expectVertex(quads[4].bl, Vec2(b, b), 1.f / 3, 2.f / 3);
            expectVertex(quads[4].tr, Vec2(w - b, h - b), 2.f / 3, 1.f / 3);
        }
    }

    // Without slicing a new size stretches the one picture.
    sprite->setCenterRectNormalized(Rect(0, 0, 1, 1));
    // The centre rectangle now covers the whole picture, so there are no borders left and one quad
    // spans the new size.
    sprite->setContentSize(Size(60, 15));
    std::vector<Quad> quads = sprite->buildQuads();
    ASSERT_EQ(quads.size(), 1u);
    expectVertex(quads[0].tr, Vec2(60, 15), 1, 0);
}

TEST_F(SpriteTest, MissingPictureIsLoggedAndTheSpriteStillWorks)
{
    // A failed load still yields a usable sprite: no texture, zero size, and a message in the log.
    // Callers that need to know must look at getTexture, as the returned pointer is not null.
    auto sprite = Sprite::create("images/no_such_picture.png");
    ASSERT_TRUE(sprite);
    EXPECT_TRUE(logs.contains("cannot load texture: [images/no_such_picture.png]"));
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size());
    sprite->setContentSize(Size(20, 20));
    sprite->setPosition(5, 5);
    // The anchor is in the middle, so a 20x20 node at (5, 5) starts at 5 - 10 = -5 in both
    // directions. Size and bounds work without a texture.
    EXPECT_EQ(sprite->getBoundingBox(), Rect(-5, -5, 20, 20));
    QuadRecorder recorder;
    sprite->visit(recorder, AffineTransform::identity(), false);
    // With no texture nothing is submitted at all, not even an empty call.
    EXPECT_TRUE(recorder.calls.empty());

    // An unknown frame name is logged and changes nothing.
    logs.clear();
    sprite->setSpriteFrame("nothing.png");
    EXPECT_TRUE(logs.contains("nothing.png"));
    EXPECT_EQ(sprite->getContentSize(), Size(20, 20));

    // A picture given later shows as usual.
    sprite->setTexture(dataPath("nodes/pic.png"));
    EXPECT_NE(sprite->getTexture(), nullptr);
    // Setting a texture replaces the 20x20 size given by hand with the size of the picture.
    EXPECT_EQ(sprite->getContentSize(), Size(32, 16));
}

TEST_F(SpriteTest, FramesSwapAndReportWhatIsShown)
{
    auto rot = frames.getSpriteFrameByName("rot.png");
    auto plain = frames.getSpriteFrameByName("plain.png");
    auto sprite = Sprite::createWithSpriteFrame(rot.get());
    EXPECT_TRUE(sprite->isFrameDisplayed(rot.get()));
    sprite->setSpriteFrame(plain.get());
    EXPECT_EQ(sprite->getSpriteFrame(), plain);
    EXPECT_FALSE(sprite->isFrameDisplayed(rot.get()));
    // The size follows the new frame: 14x26 for rot.png becomes 16x16, and the turned flag is
    // cleared along with it.
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));
    EXPECT_FALSE(sprite->isTextureRectRotated());

    // A sprite made from a bare texture still reports a frame that reproduces it.
    auto fromTexture = Sprite::createWithTexture(rot->getTexture(), Rect(32, 0, 16, 16));
    auto frame = fromTexture->getSpriteFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->getRect(), Rect(32, 0, 16, 16));
    EXPECT_TRUE(fromTexture->isFrameDisplayed(plain.get()));
}

TEST_F(SpriteTest, BlendFollowsTheTextureUntilSet)
{
    Image image;
    // Four bytes for each of the 4x4 pixels, all 255, which is opaque white.
    ASSERT_TRUE(image.initWithRawData(std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4));
    auto premultiplied = make_intrusive<Texture2D>();
    // The second argument marks the pixels as premultiplied, and that is what the sprite's default
    // blend is taken from.
    ASSERT_TRUE(premultiplied->initWithImage(std::move(image), true));

    auto sprite = Sprite::createWithTexture(premultiplied.get());
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::alphaPremultiplied());
    sprite->setOpacity(128);
    // Premultiplied pictures need premultiplied vertex colours too.
    EXPECT_EQ(sprite->vertexColor(), Color4B(128, 128, 128, 128));

    sprite->setBlendFunc(BlendFunc::additive());
    // This texture is not premultiplied. The blend set by hand survives the swap, but the vertex
    // colour still follows the texture: white at opacity 128 goes from (128, 128, 128, 128) to
    // (255, 255, 255, 128).
    sprite->setTexture(dataPath("nodes/pic.png"));
    EXPECT_EQ(sprite->getBlendFunc(), BlendFunc::additive());
    EXPECT_EQ(sprite->vertexColor(), Color4B(255, 255, 255, 128));
}

TEST_F(SpriteTest, WhatIsDrawnFollowsEveryChangeMadeAfterTheFirstFrame)
{
    auto sprite = Sprite::createWithSpriteFrame(frames.getSpriteFrameByName("rot.png").get());
    struct Case {
        const char* what;
        std::function<void(Sprite&)> change;
    };
    const Case cases[] = {
        {"flipped", [](Sprite& s) { s.setFlippedX(true); }},
        {"resized", [](Sprite& s) { s.setContentSize(Size(40, 30)); }},
        {"another rectangle", [](Sprite& s) { s.setTextureRect(Rect(0, 0, 8, 8)); }},
        {"another frame", [&](Sprite& s) { s.setSpriteFrame(frames.getSpriteFrameByName("rot.png").get()); }},
        {"dimmed", [](Sprite& s) { s.setOpacity(100); }},
        {"tinted", [](Sprite& s) { s.setColor(Color3B(10, 20, 30)); }},
    };
    // The one sprite is used for all cases, so changes pile up from case to case. That does no
    // harm, because the expected quads are built anew from its current state each time.
    for (const Case& c : cases) {
        QuadRecorder recorder;
        // Gives the sprite a chance to keep its quads; the second draw then has to show the
        // change. With the identity transform, world space equals node space and the result can be
        // compared with buildQuads directly.
        sprite->draw(recorder, AffineTransform::identity());
        c.change(*sprite);
        sprite->draw(recorder, AffineTransform::identity());
        ASSERT_EQ(recorder.calls.size(), 2u) << c.what;
        std::vector<Quad> expected = sprite->buildQuads();
        ASSERT_EQ(recorder.calls[1].quads.size(), expected.size()) << c.what;
        const Quad& got = recorder.calls[1].quads[0];
        const Quad& want = expected[0];
        // Only the first pair spells out its type; the bare braces after it take the same one.
        for (auto [g, w] : {std::pair{&got.bl, &want.bl}, {&got.br, &want.br}, {&got.tl, &want.tl}, {&got.tr, &want.tr}}) {
            expectVertex(*g, w->pos, w->u, w->v);
            EXPECT_EQ(g->color, w->color) << c.what;
        }
    }
}

// A sprite keeps the quad it placed last frame; whatever moves or recolours it
// from above, or the place the tree is drawn at, must be seen the next frame.
TEST_F(SpriteTest, WhatIsDrawnFollowsEveryChangeAboveTheSprite)
{
    // One sprite below two plain nodes. The transform is the place the whole tree is drawn at, and
    // belongs to no node, so changing it gives the nodes no notice.
    struct Tree {
        IntrusivePtr<Node> root = Node::create(), parent = Node::create();
        IntrusivePtr<Sprite> sprite;
        AffineTransform at = AffineTransform::identity();
    };
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
    };
    const Case cases[] = {
        {"unchanged", [](Tree&) {}},
        {"moved itself", [](Tree& t) { t.sprite->setPosition(Vec2(7, 9)); }},
        {"parent moved", [](Tree& t) { t.parent->setPosition(Vec2(30, -4)); }},
        {"root turned", [](Tree& t) { t.root->setRotation(30); }},
        {"root scaled", [](Tree& t) { t.root->setScale(2); }},
        {"drawn elsewhere", [](Tree& t) { t.at.tx = 50; }},
        {"parent dimmed", [](Tree& t) { t.parent->setCascadeOpacityEnabled(true); t.parent->setOpacity(60); }},
        {"parent tinted", [](Tree& t) { t.parent->setCascadeColorEnabled(true); t.parent->setColor(Color3B(200, 0, 90)); }},
        {"nine-sliced", [](Tree& t) { t.sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f)); }},
    };
    for (const Case& c : cases) {
        // A new tree for each case, so that a change is seen on its own and not on top of earlier
        // ones.
        Tree t;
        t.sprite = Sprite::createWithSpriteFrame(frames.getSpriteFrameByName("rot.png").get());
        t.root->addChild(t.parent);
        t.parent->addChild(t.sprite);
        t.parent->setPosition(Vec2(10, 20));
        QuadRecorder recorder;
        // The first visit fills whatever is kept between frames. Changing the tree before it would
        // prove nothing about reuse.
        t.root->visit(recorder, t.at, false);
        c.change(t);
        t.root->visit(recorder, t.at, false);
        ASSERT_EQ(recorder.calls.size(), 2u) << c.what;
        // The node's transform goes up to the root, and the drawing transform is applied after it.
        // In the case with tx = 50, each vertex must land 50 further right than the node transform
        // alone would put it.
        const AffineTransform world = t.sprite->getNodeToWorldTransform().then(t.at);
        std::vector<Quad> expected = t.sprite->buildQuads();
        const std::vector<Quad>& got = recorder.calls[1].quads;
        // The expected count comes from buildQuads and is not fixed at one, since the nine-sliced
        // case can produce several quads.
        ASSERT_EQ(got.size(), expected.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            const Quad& g = got[i];
            const Quad& w = expected[i];
            for (auto [gv, wv] : {std::pair{&g.bl, &w.bl}, {&g.br, &w.br}, {&g.tl, &w.tl}, {&g.tr, &w.tr}}) {
                expectVertex(*gv, world.apply(wv->pos), wv->u, wv->v);
                EXPECT_EQ(gv->color, wv->color) << c.what;
            }
        }
    }
}

// A parent hands its still sprite leaves' kept quads over frame after frame.
// Whatever a change touches, the next frame must submit exactly what a tree
// built afresh with that change submits on its first frame.
TEST_F(SpriteTest, AChangedTreeDrawsWhatTheSameTreeBuiltAfreshDraws)
{
    // Shared by both trees of a case, so program pointers can be compared directly. Textures made
    // per tree cannot be, and are compared by role instead.
    auto tint = make_intrusive<ShaderProgram>("tint", "v", "f");
    // Both are raw pointers, so the frames must stay alive, through the fixture's cache, for as
    // long as trees are built from them.
    SpriteFrame* rot = frames.getSpriteFrameByName("rot.png").get();
    SpriteFrame* plain = frames.getSpriteFrameByName("plain.png").get();
    // Makes a texture filled with the byte 180. Its content hardly matters, as the test compares
    // coordinates, colours and state and never samples pixels.
    auto pictureOf = [](int w, int h, bool premultiplied = false) {
        Image image;
        image.initWithRawData(std::vector<uint8_t>(static_cast<size_t>(w * h * 4), 180), w, h);
        auto texture = make_intrusive<Texture2D>();
        texture->initWithImage(std::move(image), premultiplied);
        return texture;
    };
    // root > grand > parent > {sprite (atlas frame), pic (own texture), holder (has a child)}, and a
    // second parent beside; grand and parent cascade colour and opacity.
    struct Tree {
        IntrusivePtr<Node> root = Node::create(), grand = Node::create(), parent = Node::create(),
                           other = Node::create();
        IntrusivePtr<Sprite> sprite, pic, holder, held;
        IntrusivePtr<Texture2D> picture, spare;
        AffineTransform at = AffineTransform::identity();
    };
    // Builds a complete tree with nodes and textures of its own, so drawing or changing one tree
    // cannot warm up or disturb the other. Just the atlas frames are shared.
    auto build = [&] {
        Tree t;
        // The two textures differ in shape, 4x4 against 6x2, so swapping one for the other changes
        // the geometry too and not just the texture pointer.
        t.picture = pictureOf(4, 4);
        t.spare = pictureOf(6, 2);
        t.sprite = Sprite::createWithSpriteFrame(rot);
        t.pic = Sprite::createWithTexture(t.picture.get());
        t.holder = Sprite::createWithSpriteFrame(plain);
        t.held = Sprite::createWithSpriteFrame(plain);
        t.root->setPosition(5, 5);
        t.root->addChild(t.grand);
        t.root->addChild(t.other);
        t.grand->setPosition(10, 20);
        t.grand->setCascadeColorEnabled(true);
        t.grand->setCascadeOpacityEnabled(true);
        // The tints are not white and the opacity is not 255, so switching off a cascade further
        // down visibly changes what the sprites receive. With neutral values those cases would
        // pass even if the change were missed.
        t.grand->setColor(Color3B(250, 240, 230));
        t.grand->setOpacity(200);
        t.grand->addChild(t.parent);
        t.parent->setPosition(3, 4);
        t.parent->setScale(1.5f);
        t.parent->setCascadeColorEnabled(true);
        t.parent->setCascadeOpacityEnabled(true);
        t.parent->setColor(Color3B(200, 210, 220));
        t.other->setPosition(40, 2);
        t.sprite->setPosition(7, 9);
        t.pic->setPosition(30, 12);
        t.holder->setPosition(-6, 16);
        t.held->setPosition(2, 2);
        t.parent->addChild(t.sprite);
        t.parent->addChild(t.pic);
        t.parent->addChild(t.holder);
        // A child makes holder a sprite that is not a leaf, beside the two leaves. Removing held
        // turns it into one, which two of the cases do.
        t.holder->addChild(t.held);
        return t;
    };
    struct Case {
        const char* what;
        std::function<void(Tree&)> change;
        // Runs on both trees ahead of the first frame, so the state it sets is already drawn when
        // the change comes. An empty function means there is nothing to prepare.
        std::function<void(Tree&)> before = {}; // for both trees, before the first frame
    };
    // Takes the extra draw of one case below, so that its calls do not mix with those being
    // compared.
    QuadRecorder scratch;
    const Case cases[] = {
        {"nothing", [](Tree&) {}},
        {"moved", [](Tree& t) { t.sprite->setPosition(Vec2(8, 9)); }},
        {"scaled", [](Tree& t) { t.sprite->setScale(2, 0.5f); }},
        {"turned", [](Tree& t) { t.sprite->setRotation(30); }},
        {"skewed across", [](Tree& t) { t.sprite->setSkewX(10); }},
        {"skewed up", [](Tree& t) { t.sprite->setSkewY(10); }},
        {"anchored elsewhere", [](Tree& t) { t.sprite->setAnchorPoint(Vec2(0, 1)); }},
        {"placed by its origin", [](Tree& t) { t.sprite->setIgnoreAnchorPointForPosition(true); }},
        {"resized", [](Tree& t) { t.sprite->setContentSize(Size(40, 30)); }},
        {"tinted", [](Tree& t) { t.sprite->setColor(Color3B(10, 20, 30)); }},
        {"dimmed", [](Tree& t) { t.sprite->setOpacity(90); }},
        {"faded out", [](Tree& t) { t.sprite->setOpacity(0); }},
        {"hidden", [](Tree& t) { t.sprite->setVisible(false); }},
        {"another frame", [&](Tree& t) { t.sprite->setSpriteFrame(plain); }},
        {"another texture", [](Tree& t) { t.pic->setTexture(t.spare.get()); }},
        {"no texture", [](Tree& t) { t.pic->setTexture(static_cast<Texture2D*>(nullptr)); }},
        {"another rectangle", [](Tree& t) { t.pic->setTextureRect(Rect(1, 1, 2, 3)); }},
        {"flipped across", [](Tree& t) { t.sprite->setFlippedX(true); }},
        {"flipped up", [](Tree& t) { t.sprite->setFlippedY(true); }},
        {"blended", [](Tree& t) { t.sprite->setBlendFunc(BlendFunc::additive()); }},
        {"shaded", [&](Tree& t) { t.sprite->setShaderProgram(tint.get()); }},
        {"raised", [](Tree& t) { t.sprite->setGlobalZOrder(3); }},
        {"nine-sliced", [](Tree& t) { t.sprite->setCenterRectNormalized(Rect(0.25f, 0.25f, 0.5f, 0.5f)); }},
        {"given a child", [&](Tree& t) { t.pic->addChild(Sprite::createWithSpriteFrame(plain)); }},
        {"child taken away", [](Tree& t) { t.held->removeFromParent(); }},
        {"child taken away, then moved", [](Tree& t) { t.held->removeFromParent(); t.holder->setPosition(1, 1); }},
        {"texture reloaded larger", [&](Tree& t) {
             // Refills the same Texture2D object, so the sprite still holds an equal pointer and
             // is itself never touched; only the texture can reveal the change. The byte count is
             // 64 before and after, while the size goes from 4x4 to 8x2.
             Image image;
             image.initWithRawData(std::vector<uint8_t>(8 * 2 * 4, 90), 8, 2);
             t.picture->initWithImage(std::move(image));
         }},
        {"texture reloaded premultiplied", [&](Tree& t) {
             // The size stays 4x4 this time. What must be noticed is the premultiplied mark, which
             // both the default blend and the vertex colour depend on.
             Image image;
             image.initWithRawData(std::vector<uint8_t>(4 * 4 * 4, 90), 4, 4);
             t.picture->initWithImage(std::move(image), true);
         }},
        {"parent moved", [](Tree& t) { t.parent->setPosition(Vec2(30, -4)); }},
        {"parent turned", [](Tree& t) { t.parent->setRotation(45); }},
        {"grandparent scaled", [](Tree& t) { t.grand->setScale(2); }},
        {"root skewed", [](Tree& t) { t.root->setSkewX(15); }},
        {"drawn elsewhere", [](Tree& t) { t.at.tx = 50; }},
        {"parent dimmed", [](Tree& t) { t.parent->setOpacity(60); }},
        {"parent tinted", [](Tree& t) { t.parent->setColor(Color3B(200, 0, 90)); }},
        {"grandparent dimmed", [](Tree& t) { t.grand->setOpacity(30); }},
        {"grandparent tinted", [](Tree& t) { t.grand->setColor(Color3B(0, 255, 0)); }},
        {"parent stops passing opacity down", [](Tree& t) { t.parent->setCascadeOpacityEnabled(false); }},
        {"parent stops passing colour down", [](Tree& t) { t.parent->setCascadeColorEnabled(false); }},
        {"grandparent stops passing opacity down", [](Tree& t) { t.grand->setCascadeOpacityEnabled(false); }},
        {"parent hidden", [](Tree& t) { t.parent->setVisible(false); }},
        // Cascading nothing and cascading black or transparent hand down the same colour or opacity.
        {"black parent stops passing colour down", [](Tree& t) { t.parent->setCascadeColorEnabled(false); },
         [](Tree& t) { t.parent->setColor(Color3B(0, 0, 0)); }},
        {"transparent parent stops passing opacity down", [](Tree& t) { t.parent->setCascadeOpacityEnabled(false); },
         [](Tree& t) { t.parent->setOpacity(0); }},
        {"drawn once more somewhere else on its own",
         [&](Tree& t) { t.sprite->visit(scratch, AffineTransform{1, 0, 0, 1, 9, 9}, false); }},
        {"moved to another parent", [](Tree& t) {
             // The sprite keeps its own position of (7, 9) but gets a new chain of parents: it
             // loses the 1.5 scale and the tints and moves with the node at (40, 2).
             IntrusivePtr<Sprite> keep = t.sprite;
             t.sprite->removeFromParent();
             t.other->addChild(keep);
         }},
        {"moved to the grandparent", [](Tree& t) {
             // The sprite leaves the parent's offset, scale and tint behind but still receives the
             // colour and opacity of grand.
             IntrusivePtr<Sprite> keep = t.sprite;
             t.sprite->removeFromParent();
             t.grand->addChild(keep);
         }},
    };

    // Textures by role, as each tree has its own.
    auto draws = [&](Tree& t, QuadRecorder& recorder) {
        // Emptying the recorder first makes the result hold one frame only. The calls are copied
        // out, so a later frame drawn with the same recorder leaves earlier results intact.
        recorder.calls.clear();
        t.root->visit(recorder, t.at, false);
        std::vector<std::pair<std::string, QuadRecorder::Call>> out;
        for (const auto& call : recorder.calls) {
            const Texture2D* texture = call.state.texture;
            std::string role = texture == t.picture.get() ? "picture"
                             : texture == t.spare.get()   ? "spare"
                             : texture == rot->getTexture() ? "atlas"
                                                            : "unknown";
            out.emplace_back(role, call);
        }
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tree kept = build();
        if (c.before)
            c.before(kept);
        QuadRecorder recorder;
        // The result is dropped on purpose: this frame is there to let the tree keep its quads
        // before the change.
        draws(kept, recorder);
        c.change(kept);
        auto got = draws(kept, recorder);

        Tree fresh = build();
        if (c.before)
            c.before(fresh);
        // Here the change comes before the tree's first full frame, so this frame cannot reuse
        // quads from an earlier drawing of the whole tree and serves as the reference.
        c.change(fresh);
        QuadRecorder freshRecorder;
        auto want = draws(fresh, freshRecorder);

        // No ASSERT: one case going wrong must not hide what the others find.
        EXPECT_EQ(got.size(), want.size());
        // Stops at the shorter list, as a count mismatch has only been noted above and indexing
        // further would run past the end. The quads below are handled the same way.
        for (size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
            const auto& [gotRole, g] = got[i];
            const auto& [wantRole, w] = want[i];
            EXPECT_EQ(gotRole, wantRole) << "call " << i;
            EXPECT_EQ(g.state.blend, w.state.blend) << "call " << i;
            EXPECT_EQ(g.state.program, w.state.program) << "call " << i;
            EXPECT_EQ(g.state.globalZ, w.state.globalZ) << "call " << i;
            EXPECT_EQ(g.quads.size(), w.quads.size()) << "call " << i;
            for (size_t q = 0; q < std::min(g.quads.size(), w.quads.size()); ++q) {
                const Quad &gq = g.quads[q], &wq = w.quads[q];
                for (auto [gv, wv] :
                     {std::pair{&gq.bl, &wq.bl}, {&gq.br, &wq.br}, {&gq.tl, &wq.tl}, {&gq.tr, &wq.tr}}) {
                    // Both sides are in world space already, so no transform is applied. Positions
                    // may differ by rounding, but colours must match exactly.
                    expectVertex(*gv, wv->pos, wv->u, wv->v);
                    EXPECT_EQ(gv->color, wv->color) << "call " << i << " quad " << q;
                }
            }
        }
    }
}
