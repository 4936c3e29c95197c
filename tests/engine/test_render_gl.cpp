// Pixel tests of the OpenGL renderer on a real context (SDL's offscreen
// driver with Mesa's software rasteriser: no display needed).
#include "engine/backend/DesktopView.h"
#include "engine/backend/GLRenderer.h"
#include "engine/nodes/Sprite.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/RenderTestNodes.h"
#include "tests/support/Headless.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace {
using namespace engine;
using sw_test::ClipNode;
using sw_test::near;
using sw_test::pixelAt;
using sw_test::QuadNode;

// All are opaque, so a drawn quad replaces what is under it and pixels can be compared exactly.
// Black is what the tests expect wherever nothing was drawn, letter box bars included.
constexpr Color4B kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kWhite(255, 255, 255, 255),
    kBlack(0, 0, 0, 255);

// SDL hands out GL entry points as plain pointers, hence the cast to the renderer's loader type.
// It is used when a renderer is created and again after a context was rebuilt.
auto loader() { return reinterpret_cast<GLRenderer::ProcLoader>(SDL_GL_GetProcAddress); }

// The suite shares one GL context, while each test gets its own renderer and scene. Textures and
// programs therefore have to be uploaded anew by the renderer of each test.
class GLRender : public sw_test::HeadlessTest {
protected:
    // The 400x300 window is as large as the widest and the tallest frame that the tests set.
    static void SetUpTestSuite() { ASSERT_TRUE(s_gl.open("gl test", 400, 300)) << s_gl.error; }
    static void TearDownTestSuite() { s_gl.close(); }

    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Stops the test here when the suite could not open its context, before any GL call is
        // made.
        ASSERT_NE(s_gl.context, nullptr);
        auto renderer = GLRenderer::create(loader());
        ASSERT_NE(renderer, nullptr);
        // Taken before the move below, which gives the renderer to the director. The plain pointer
        // is valid until TearDown sets the renderer to null.
        gl = renderer.get();
        Director::shared().setRenderer(std::move(renderer));
        // Frame and design size are equal, so one design unit is one pixel unless a test calls
        // setFrame again.
        setFrame(Size(200, 100), Size(200, 100));
        scene = runEmptyScene();
    }
    void TearDown() override
    {
        HeadlessTest::TearDown();
        // The renderer frees its objects in the context, so before the context goes.
        Director::shared().setRenderer(nullptr);
    }

    // The frame is in pixels and the design size in units of the scene; their ratio gives the
    // scale and any bars.
    static void setFrame(Size frame, Size design)
    {
        View* view = Director::shared().getView();
        view->setFrameSize(frame);
        view->setDesignResolutionSize(design.width, design.height);
    }
    // Runs one frame and then reads the result back. Uploads and shader compiles happen in that
    // frame, so tests check their effects only after calling this.
    Image frame()
    {
        stepFrames(1);
        return gl->readPixels();
    }
    // The returned pointer does not own the node; the parent keeps it alive. It must not be used
    // after the node is removed. Without a parent the quad goes straight into the scene.
    QuadNode* add(Rect rect, Color4B color, Node* parent = nullptr)
    {
        auto node = QuadNode::make(rect, color);
        (parent ? parent : scene)->addChild(node.get());
        return node.get();
    }

    // Static because the context outlives the single tests. The tests that rebuild the context
    // store the new one here, so that later tests and the final close use it.
    static inline sw_test::OffscreenGL s_gl;
    GLRenderer* gl = nullptr;
    Scene* scene = nullptr;
};

TEST_F(GLRender, SolidQuadHasItsColourAtTheCentreAndNothingAround)
{
    add(Rect(50, 25, 100, 50), Color4B(200, 100, 50, 255));
    Image image = frame();
    ASSERT_EQ(image.getWidth(), 200);
    ASSERT_EQ(image.getHeight(), 100);
    // The quad covers 50 to 150 across and 25 to 75 up. The helper counts y from the bottom of the
    // picture, as the scene does.
    EXPECT_EQ(pixelAt(image, 100, 50), Color4B(200, 100, 50, 255));
    EXPECT_EQ(pixelAt(image, 10, 10), kBlack);
    EXPECT_EQ(pixelAt(image, 100, 90), kBlack);
}

TEST_F(GLRender, OtherAspectRatiosAreLetterBoxed)
{
    struct Case {
        Size frame;
        Vec2 bar, inside;
    } cases[] = {
        {Size(400, 100), Vec2(50, 50), Vec2(200, 50)},   // wider: bars left and right
        {Size(200, 300), Vec2(100, 20), Vec2(100, 150)}, // taller: bars top and bottom
        {Size(400, 200), Vec2(-1, -1), Vec2(390, 190)},  // same aspect, scaled: no bars
    };
    // Fills the whole design area, so any black pixel must come from a bar.
    add(Rect(0, 0, 200, 100), kWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width << "x" << c.frame.height);
        // The smaller of the two ratios sets the scale. For 400x100 that is 1, so the 200 wide
        // picture leaves 100 on each side; for 200x300 it is 1 again, with 100 above and below.
        setFrame(c.frame, Size(200, 100));
        Image image = frame();
        ASSERT_EQ(image.getWidth(), static_cast<int>(c.frame.width));
        // A negative x marks the case that has no bars to sample.
        if (c.bar.x >= 0) {
            EXPECT_EQ(pixelAt(image, static_cast<int>(c.bar.x), static_cast<int>(c.bar.y)), kBlack);
            // The mirror-image bar on the other side.
            EXPECT_EQ(pixelAt(image, static_cast<int>(c.frame.width - 1 - c.bar.x),
                              static_cast<int>(c.frame.height - 1 - c.bar.y)),
                      kBlack);
        }
        EXPECT_EQ(pixelAt(image, static_cast<int>(c.inside.x), static_cast<int>(c.inside.y)), kWhite);
    }
}

TEST_F(GLRender, ScissorLeavesTheClippedRegionEmptyAndNestedOnesIntersect)
{
    // Design 200x100 shown at twice the size: scissor rectangles must be scaled too.
    setFrame(Size(400, 200), Size(200, 100));
    auto outer = ClipNode::make(Rect(20, 20, 80, 60)); // 20..100 x 20..80
    scene->addChild(outer.get());
    // Far larger than the clip, so the green edges on screen are those of the clip and not of the
    // quad.
    add(Rect(-20, -20, 300, 300), kGreen, outer.get());
    auto inner = ClipNode::make(Rect(60, 0, 100, 100)); // world 80..180, cut by outer to 80..100
    outer->addChild(inner.get());
    add(Rect(-100, -100, 400, 400), kRed, inner.get());
    add(Rect(150, 0, 50, 100), kBlue); // after the clips: not clipped

    Image image = frame();
    // The factor 2 turns design units into pixels of the 400x200 frame. An unscaled scissor would
    // cut at 20 to 100 pixels and leave the green and red samples black.
    EXPECT_EQ(pixelAt(image, 2 * 10, 2 * 50), kBlack) << "left of the outer clip";
    EXPECT_EQ(pixelAt(image, 2 * 50, 2 * 90), kBlack) << "above the outer clip";
    EXPECT_EQ(pixelAt(image, 2 * 50, 2 * 50), kGreen);
    EXPECT_EQ(pixelAt(image, 2 * 90, 2 * 50), kRed) << "inside both clips";
    EXPECT_EQ(pixelAt(image, 2 * 120, 2 * 50), kBlack) << "inside the inner clip only";
    EXPECT_EQ(pixelAt(image, 2 * 175, 2 * 50), kBlue);
}

TEST_F(GLRender, GrayscaleProgramMakesGrey)
{
    QuadNode* quad = add(Rect(0, 0, 100, 100), kRed);
    // Only the left quad gets the program. The right one is drawn after it and shows that the
    // renderer switches back.
    quad->setShaderProgram(ShaderCache::shared().getProgram(ShaderCache::kGrayscale));
    add(Rect(100, 0, 100, 100), kRed);
    Image image = frame();
    Color4B grey = pixelAt(image, 50, 50);
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_NEAR(grey.r, 76, 2); // 0.299 * 255
    EXPECT_EQ(pixelAt(image, 150, 50), kRed) << "the default program is untouched";
    EXPECT_EQ(GLRenderer::grayscaleProgram(), ShaderCache::shared().getProgram("grayscale"));
}

TEST_F(GLRender, QuadsSharingATextureAreOneDrawCall)
{
    // Two textures with the same content but separate objects: it is the texture, not its picture,
    // that splits a batch.
    auto a = sw_test::makeTexture(1, 1, {kWhite});
    auto b = sw_test::makeTexture(1, 1, {kWhite});
    struct Case {
        const char* name;
        bool alternate;    // textures a, b, a, b, ...
        bool zSeparates;   // b quads get a higher global z
        uint32_t expected; // draw calls
    } cases[] = {
        {"one texture", false, false, 1},
        {"two textures interleaved", true, false, 1000},
        {"two textures sorted apart by z", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        for (int i = 0; i < 1000; ++i) {
            bool useB = c.alternate && i % 2 == 1;
            // Lays the quads out as 100 columns by 10 rows without overlap. Number 257, for
            // example, is in column 57 and row 2, at (114, 20).
            QuadNode* q = add(Rect(static_cast<float>(i % 100) * 2, static_cast<float>(i / 100) * 10, 2, 10), kWhite);
            q->texture = useB ? b : a;
            // With a higher z the 500 quads of b sort behind the 500 of a, so the texture changes
            // once and two calls are enough. Without it each quad differs from its neighbour and
            // all 1000 need their own call.
            if (useB && c.zSeparates)
                q->setGlobalZOrder(1);
        }
        stepFrames(1);
        EXPECT_EQ(gl->drawCallsLastFrame(), c.expected);
    }
}

TEST_F(GLRender, GlobalZOrderSortsStably)
{
    QuadNode* front = add(Rect(0, 0, 100, 100), kRed);
    // Added first but given the higher z, so red must cover blue where they overlap, between 50
    // and 100.
    front->setGlobalZOrder(1);
    add(Rect(50, 0, 100, 100), kBlue); // later in the walk but lower z: below the red
    add(Rect(120, 0, 80, 100), kGreen);
    add(Rect(150, 0, 50, 100), kWhite); // equal z: the walk's order, white on top
    Image image = frame();
    EXPECT_EQ(pixelAt(image, 75, 50), kRed);
    // Red ends at 100 and green starts at 120, so blue shows here. At 130 green lies over blue
    // because it was added later at the same z.
    EXPECT_EQ(pixelAt(image, 110, 50), kBlue);
    EXPECT_EQ(pixelAt(image, 130, 50), kGreen);
    EXPECT_EQ(pixelAt(image, 175, 50), kWhite);
}

TEST_F(GLRender, BlendModes)
{
    // An alpha of 128 is about 0.502. Additive gives 255 * 0.502 = 128 red on top of the full
    // blue; non-premultiplied also scales the blue by 0.498 to 127. Premultiplied adds the red
    // unscaled, and disable drops the blue.
    struct Case {
        const char* name;
        BlendFunc blend;
        Color4B expected; // half-transparent red over blue
    } cases[] = {
        {"additive", BlendFunc::additive(), Color4B(128, 0, 255, 255)},
        {"disable", BlendFunc::disable(), Color4B(255, 0, 0, 255)},
        {"premultiplied", BlendFunc::alphaPremultiplied(), Color4B(255, 0, 127, 255)},
        {"non-premultiplied", BlendFunc::alphaNonPremultiplied(), Color4B(128, 0, 127, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        add(Rect(0, 0, 200, 100), kBlue);
        add(Rect(50, 25, 100, 50), Color4B(255, 0, 0, 128))->blend = c.blend;
        Image image = frame();
        Color4B got = pixelAt(image, 100, 50);
        // Compared with a tolerance, because blending may round a channel either way.
        EXPECT_TRUE(near(got, c.expected)) << got << " expected " << c.expected;
    }
}

TEST_F(GLRender, TexturesShowTheirTopRowAtTheTop)
{
    // Pixels are listed row by row from the top: red and green above, blue and white below. A
    // flipped upload would swap the two pairs.
    auto texture = sw_test::makeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    add(Rect(0, 0, 100, 100), kWhite)->texture = texture;
    Image image = frame();
    // Near the corners, where linear filtering cannot mix in the neighbours.
    EXPECT_EQ(pixelAt(image, 10, 90), kRed);
    EXPECT_EQ(pixelAt(image, 90, 90), kGreen);
    EXPECT_EQ(pixelAt(image, 10, 10), kBlue);
    EXPECT_EQ(pixelAt(image, 90, 10), kWhite);
    // The handle is created by the upload, which the frame above caused.
    EXPECT_NE(texture->getGLName(), 0u);
}

TEST_F(GLRender, PixelsOutliveTheUploadOnlyWhereSomethingNeedsThem)
{
    struct Case {
        const char* what;
        bool contextCanBeLost, keepPixels, kept;
    } cases[] = {
        {"desktop: the GPU's copy is the only one", false, false, false},
        {"a texture that asks to keep them", false, true, true},
        {"a context that can be lost", true, false, true},
    };
    for (const Case& c : cases) {
        // Set before the frame below, since the decision to keep or drop the pixels falls when the
        // texture is uploaded.
        gl->setContextCanBeLost(c.contextCanBeLost);
        auto texture = sw_test::makeTexture(1, 1, {kGreen});
        texture->setKeepPixels(c.keepPixels);
        QuadNode* quad = add(Rect(0, 0, 200, 100), kWhite);
        quad->texture = texture;
        EXPECT_EQ(pixelAt(frame(), 100, 50), kGreen) << c.what;
        // A null image means that the pixels were let go after the upload. Either flag alone is
        // enough to keep them.
        EXPECT_EQ(texture->getImage() != nullptr, c.kept) << c.what;
        quad->removeFromParent();
    }
}

TEST_F(GLRender, SpritesShowTheirPictureUpright)
{
    // Rows from the top: red over blue.
    auto texture = sw_test::makeTexture(2, 2, {kRed, kRed, kBlue, kBlue});
    auto sprite = Sprite::createWithTexture(texture.get());
    ASSERT_NE(sprite, nullptr);
    sprite->setScale(50); // 100x100 on screen
    // Centred on the point, the sprite covers 50 to 150 across and the full height, so the samples
    // at 95 and 5 lie in its top and bottom rows.
    sprite->setPosition(100, 50);
    scene->addChild(sprite.get());
    Image image = frame();
    EXPECT_EQ(pixelAt(image, 100, 95), kRed);
    EXPECT_EQ(pixelAt(image, 100, 5), kBlue);
    EXPECT_EQ(pixelAt(image, 20, 50), kBlack);
}

TEST_F(GLRender, RenderTextureKeepsWhatWasDrawnIntoIt)
{
    auto rt = RenderTexture::create(64, 64);
    ASSERT_NE(rt, nullptr);
    // Covers the upper half only, in coordinates with y pointing up, so that a flipped target
    // would be noticed.
    auto top = QuadNode::make(Rect(0, 32, 64, 32), kRed);
    rt->beginWithClear(0, 0, 1, 1);
    // Visited by hand between begin and end. The quad never joins the scene, so it can reach the
    // screen only through the render texture.
    top->visit(*gl, AffineTransform::identity(), false);
    rt->end();
    EXPECT_EQ(rt->getDrawCount(), 1u);

    Image pixels = gl->readPixels(rt.get());
    ASSERT_EQ(pixels.getWidth(), 64);
    // Unlike the screen helper, getPixel counts rows from the top: row 5 is in the red half and
    // row 60 in the blue one.
    EXPECT_EQ(pixels.getPixel(10, 5), kRed) << "the top rows hold the top half";
    EXPECT_EQ(pixels.getPixel(10, 60), kBlue) << "the clear colour below";

    // Shown on screen, the picture keeps its orientation.
    rt->setPosition(100, 50);
    scene->addChild(rt.get());
    Image image = frame();
    // The 64x64 picture is centred at (100, 50) and covers 18 to 82 upwards, with the colours
    // meeting at 50.
    EXPECT_EQ(pixelAt(image, 100, 70), kRed);
    EXPECT_EQ(pixelAt(image, 100, 30), kBlue);
    EXPECT_EQ(pixelAt(image, 20, 50), kBlack);
}

TEST_F(GLRender, ShaderProgramsReadTimeAndTheirUniforms)
{
    // The same shader in two dialects, one with a version line and one with varying and
    // gl_FragColor. Both are paired with the same default vertex source, so the renderer has to
    // make either one link with it.
    struct Case {
        const char* name;
        const char* fragment;
    } cases[] = {
        {"glsl 330", R"(#version 330 core
uniform float u_time;
uniform float u_level;
in vec4 v_color;
out vec4 colour;
void main() { colour = vec4(u_time, u_level, v_color.b, 1.0); })"},
        {"older glsl", R"(uniform float u_time;
uniform float u_level;
varying vec4 v_color;
void main() { gl_FragColor = vec4(u_time, u_level, v_color.b, 1.0); })"},
    };
    // A fixed clock makes the red channel predictable: 0.5 * 255 rounds to 128. The level of 0.25
    // gives 64, and the full blue comes from the quad's own colour.
    gl->setTimeSource([] { return 0.5f; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->removeAllChildren();
        auto program = make_intrusive<ShaderProgram>(c.name, ShaderCache::defaultVertexSource(), c.fragment);
        // Set before the first draw, when the program has not been compiled yet, so the value must
        // be stored and applied later.
        program->setUniformFloat("u_level", 0.25f);
        add(Rect(0, 0, 200, 100), kBlue)->setShaderProgram(program.get());
        Image image = frame();
        Color4B got = pixelAt(image, 100, 50);
        EXPECT_TRUE(near(got, Color4B(128, 64, 255, 255))) << got;
        EXPECT_NE(program->glProgram, 0u);
    }
}

TEST_F(GLRender, BrokenShaderIsReportedAndFallsBackToTheDefault)
{
    auto program = make_intrusive<ShaderProgram>("broken", ShaderCache::defaultVertexSource(), "void main() { nonsense }");
    add(Rect(0, 0, 200, 100), kGreen)->setShaderProgram(program.get());
    Image image = frame();
    EXPECT_TRUE(logs.contains("program 'broken' does not compile"));
    // The quad still appears in its own colour, so a broken shader costs the effect but not the
    // node.
    EXPECT_EQ(pixelAt(image, 100, 50), kGreen);
    // Emptied so that the next check sees only what the second frame logs.
    logs.clear();
    frame();
    EXPECT_FALSE(logs.contains("does not compile")) << "compiled once, not every frame";
}

TEST_F(GLRender, ShaderFileThatDoesNotCompileIsNamed)
{
    std::string vsh = writableDir() + "tint.vsh", fsh = writableDir() + "tint.fsh";
    ASSERT_TRUE(FileUtils::shared().writeStringToFile(ShaderCache::defaultVertexSource(), vsh));
    ASSERT_TRUE(FileUtils::shared().writeStringToFile("void main() { nonsense }", fsh));
    ShaderProgram* program = ShaderCache::shared().loadProgram("tint", vsh, fsh);
    // Loading reads the sources without compiling them, so a program comes back even though its
    // fragment shader is broken. The error appears with the first draw.
    ASSERT_NE(program, nullptr);
    add(Rect(0, 0, 200, 100), kGreen)->setShaderProgram(program);
    Image image = frame();
    EXPECT_TRUE(logs.contains("program 'tint' does not compile [" + fsh + "]"));
    EXPECT_EQ(pixelAt(image, 100, 50), kGreen);
    // The cache is shared by all tests, so the broken program is taken out again.
    ShaderCache::shared().removeLoadedPrograms();
}

TEST_F(GLRender, NewSourcesAreCompiledOnNextUse)
{
    auto program = make_intrusive<ShaderProgram>("swap", ShaderCache::defaultVertexSource(),
                                                 "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1, 0, 0, 1); }");
    // The quad is white while the shaders write red, blue and green. White on screen can therefore
    // only mean that the default program drew it.
    add(Rect(0, 0, 200, 100), kWhite)->setShaderProgram(program.get());
    ASSERT_EQ(pixelAt(frame(), 100, 50), kRed);
    program->setSources(ShaderCache::defaultVertexSource(),
                        "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0, 0, 1, 1); }");
    EXPECT_EQ(pixelAt(frame(), 100, 50), kBlue);
    EXPECT_NE(program->glProgram, 0u);

    // A broken program that gets fixed sources is tried again.
    program->setSources(ShaderCache::defaultVertexSource(), "void main() { nonsense }");
    EXPECT_EQ(pixelAt(frame(), 100, 50), kWhite) << "the default program stands in";
    // The earlier failure must not stick to the program: new sources clear it, and the next frame
    // compiles again.
    program->setSources(ShaderCache::defaultVertexSource(),
                        "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(0, 1, 0, 1); }");
    EXPECT_EQ(pixelAt(frame(), 100, 50), kGreen);
}

TEST_F(GLRender, TexturesBeyondTheGpuLimitAreScaledDownAndTargetsRefused)
{
    // As a small phone GPU would have it.
    const int maxSize = 64;
    // Lowers the limit for this renderer only, so a picture of 65x1 is already too large and the
    // test needs no huge one.
    gl->limitTextureSize(maxSize);
    // One row too wide: left half green, right half blue.
    int w = maxSize + 1;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * 4);
    for (int x = 0; x < w; ++x) {
        // With w at 65 the split is at 32: pixels 0 to 31 are green and 32 to 64 are blue.
        Color4B c = x < w / 2 ? kGreen : kBlue;
        // Copies the four channels in one go, which relies on r, g, b and a lying next to each
        // other as single bytes in that order.
        std::copy_n(&c.r, 4, rgba.data() + static_cast<size_t>(x) * 4);
    }
    Image picture;
    ASSERT_TRUE(picture.initWithRawData(std::move(rgba), w, 1));
    auto texture = make_intrusive<Texture2D>();
    ASSERT_TRUE(texture->initWithImage(std::move(picture)));
    texture->setPath("wide.png");
    add(Rect(0, 0, 200, 100), kWhite)->texture = texture;
    Image image = frame();
    // Sampled at a quarter and three quarters of the width, well away from the middle where
    // scaling mixes the two colours.
    EXPECT_EQ(pixelAt(image, 50, 50), kGreen);
    EXPECT_EQ(pixelAt(image, 150, 50), kBlue);
    EXPECT_TRUE(logs.contains("texture [wide.png] is " + std::to_string(w) + "x1"));

    auto rt = RenderTexture::create(w, 1);
    // A target over the limit still yields an object, and begin and end can be called on it; the
    // refusal shows up as a log message.
    ASSERT_NE(rt, nullptr);
    rt->beginWithClear(1, 0, 0, 1);
    rt->end();
    EXPECT_TRUE(logs.contains("render texture " + std::to_string(w) + "x1 is larger than"));
}

TEST_F(GLRender, TrianglesWithBadIndicesAreSkipped)
{
    const Vertex v[] = {{Vec2(0, 0), kRed}, {Vec2(200, 0), kRed}, {Vec2(0, 100), kRed}};
    // The bad list differs only in its last index, 7, where the vertices end at 2.
    const uint16_t good[] = {0, 1, 2}, bad[] = {0, 1, 7};
    // Holds plain pointers to the arrays above, so those must live as long as frames are drawn
    // with this node.
    struct Tri : Node {
        const Vertex* v;
        const uint16_t* idx;
        void draw(Renderer& r, const AffineTransform&) override { r.drawTriangles(DrawState{}, v, 3, idx, 3); }
    };
    auto tri = make_intrusive<Tri>();
    tri->v = v;
    tri->idx = bad;
    scene->addChild(tri.get());
    Image image = frame();
    // One bad index drops the whole triangle, and the renderer stays usable: the next frame draws
    // the good list.
    EXPECT_EQ(pixelAt(image, 20, 20), kBlack);
    EXPECT_TRUE(logs.contains("beyond the 3 vertices"));
    tri->idx = good;
    image = frame();
    // The slanted edge is where x/200 + y/100 reaches 1. This point gives 0.3 and is inside; (190,
    // 90) gives 1.85 and is outside.
    EXPECT_EQ(pixelAt(image, 20, 20), kRed);
    EXPECT_EQ(pixelAt(image, 190, 90), kBlack) << "outside the triangle";
}

TEST_F(GLRender, RebuiltContextRestoresTexturesAndAnnouncesIt)
{
    // Has to come before the first frame, or the upload would drop the pixels that the rebuild
    // needs.
    gl->setContextCanBeLost(true);
    auto texture = sw_test::makeTexture(1, 1, {kGreen});
    add(Rect(0, 0, 200, 100), kWhite)->texture = texture;
    ASSERT_EQ(pixelAt(frame(), 100, 50), kGreen);

    int announced = 0;
    Director::shared().getEventDispatcher().addCustomEventListener(GLRenderer::kRecreatedEvent,
                                                                   [&](EventCustom*) { ++announced; });
    // Deleting the context takes its textures and programs with it, so the handles the renderer
    // holds mean nothing in the new one.
    SDL_GL_DeleteContext(s_gl.context);
    s_gl.context = SDL_GL_CreateContext(s_gl.window);
    ASSERT_NE(s_gl.context, nullptr) << SDL_GetError();
    // Called once the new context exists, with the loader passed again so that the entry points
    // are fetched for it.
    ASSERT_TRUE(gl->contextRecreated(loader()));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(texture->getGLName(), 0u) << "old handles are forgotten";
    // The handle stays 0 until this frame, which uploads the texture again from the pixels it
    // kept.
    EXPECT_EQ(pixelAt(frame(), 100, 50), kGreen);
    EXPECT_NE(texture->getGLName(), 0u);
}

TEST_F(GLRender, ADesktopContextRebuiltAnywayRereadsFileTexturesWhosePixelsWent)
{
    // Written as a file first, so that the texture is a file texture.
    const std::string path = writableDir() + "blue.png";
    ASSERT_TRUE(sw_test::makeTexture(1, 1, {kBlue})->getImage()->saveToPNG(path));
    IntrusivePtr<Texture2D> texture = TextureCache::shared().addImage(path);
    ASSERT_NE(texture, nullptr);
    add(Rect(0, 0, 200, 100), kWhite)->texture = texture;
    ASSERT_EQ(pixelAt(frame(), 100, 50), kBlue);
    // Confirms that no copy is left in memory, so the blue after the rebuild can come only from
    // the file.
    ASSERT_EQ(texture->getImage(), nullptr);

    SDL_GL_DeleteContext(s_gl.context);
    s_gl.context = SDL_GL_CreateContext(s_gl.window);
    ASSERT_NE(s_gl.context, nullptr) << SDL_GetError();
    ASSERT_TRUE(gl->contextRecreated(loader()));
    EXPECT_EQ(pixelAt(frame(), 100, 50), kBlue);
    EXPECT_EQ(texture->getImage(), nullptr) << "read for the upload only";
    // The texture cache is shared between tests, so the entry is removed before the next one runs.
    TextureCache::shared().removeTexture(texture.get());
}

TEST_F(GLRender, ScreenshotSurvivesThePngRoundTrip)
{
    // The 200 wide design is shown at scale 1 in a 300 wide frame, with bars of 50. Red then
    // covers 50 to 150 and blue 150 to 250, so all three samples land in different areas.
    setFrame(Size(300, 100), Size(200, 100));
    add(Rect(0, 0, 100, 100), kRed);
    add(Rect(100, 0, 100, 100), kBlue);
    Image image = frame();
    std::string path = writableDir() + "frame.png";
    ASSERT_TRUE(image.saveToPNG(path));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(path));
    ASSERT_EQ(back.getWidth(), 300);
    EXPECT_EQ(pixelAt(back, 10, 50), kBlack);
    EXPECT_EQ(pixelAt(back, 100, 50), kRed);
    EXPECT_EQ(pixelAt(back, 200, 50), kBlue);
    // With this variable set, the frame is also saved under the path it names, for looking at by
    // eye. The result of the test does not depend on it.
    if (const char* keep = std::getenv("SW_KEEP_SCREENSHOT"))
        image.saveToPNG(keep);
}

// Stands outside the fixture because it needs a window and a view of its own instead of the
// headless ones.
TEST(DesktopViewTest, TitleAndSizeGoToTheWindowAndTheFrameFollows)
{
    // The final 0 keeps a driver already chosen in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("first", 0, 0, 320, 200, SDL_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    {
        // The inner scope lets go of the view before the window it uses is destroyed.
        auto view = make_intrusive<DesktopView>(window);
        EXPECT_FALSE(view->isHeadless());
        EXPECT_EQ(view->getTitle(), "first");
        EXPECT_EQ(view->getFrameSize(), Size(320, 200));

        view->setTitle("Stonewatch");
        EXPECT_STREQ(SDL_GetWindowTitle(window), "Stonewatch");

        view->setDesignResolutionSize(160, 100);
        // Must resize the real window too, which is why the size is read back from SDL as well as
        // from the view.
        view->setFrameSize(Size(640, 200));
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(view->getFrameSize(), Size(640, 200));
        // 160x100 shown at scale 2 in the middle: 160 px bars on each side.
        EXPECT_EQ(view->getViewport().origin.x, 160);
        // Frame points count y downwards and design points upwards. The frame's (160, 200) is the
        // lower left corner of the picture, and (480, 0) becomes (480 - 160) / 2 = 160 and (200 -
        // 0) / 2 = 100.
        EXPECT_TRUE(view->frameToDesign(Vec2(160, 200)).fuzzyEquals(Vec2(0, 0)));
        EXPECT_TRUE(view->frameToDesign(Vec2(480, 0)).fuzzyEquals(Vec2(160, 100)));
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
