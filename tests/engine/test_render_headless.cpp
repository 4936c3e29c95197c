// What the render layer does without a window: programs are sources by name,
// render textures keep their bookkeeping, and the null renderer counts.
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/ShaderCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/RenderTestNodes.h"
#include "tests/support/Headless.h"

namespace {
using namespace engine;

class RenderHeadless : public sw_test::HeadlessTest {};

TEST_F(RenderHeadless, BuiltInProgramsExistWithoutAContext)
{
    auto& cache = ShaderCache::shared();
    for (std::string_view name : {ShaderCache::kDefault, ShaderCache::kGrayscale}) {
        ShaderProgram* program = cache.getProgram(name);
        // A null program ends the test here, because the checks below dereference the pointer.
        ASSERT_NE(program, nullptr) << name;
        EXPECT_EQ(program->getName(), name);
        EXPECT_FALSE(program->vertexSource().empty());
        EXPECT_FALSE(program->fragmentSource().empty());
    }
    EXPECT_EQ(cache.getProgram("no such program"), nullptr);
}

TEST_F(RenderHeadless, ProgramsLoadFromFilesAndMissingFilesAreNamed)
{
    auto& cache = ShaderCache::shared();
    ShaderProgram* flat = cache.loadProgram("flat", dataPath("render/flat.vsh"), dataPath("render/flat.fsh"));
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(flat->fragmentSource().find("gl_FragColor"), std::string::npos);
    // The second call passes different paths and must still return the first program: once a name
    // is taken, the paths no longer matter.
    EXPECT_EQ(cache.loadProgram("flat", "ignored.vsh", "ignored.fsh"), flat) << "cached by name";

    // The vertex file already loaded above, so the fragment path is the only part of this call
    // that can fail, and the log must name it.
    EXPECT_EQ(cache.loadProgram("lost", dataPath("render/flat.vsh"), "shaders/missing.fsh"), nullptr);
    EXPECT_TRUE(logs.contains("shaders/missing.fsh"));
    // A failed load must leave no half-built entry under its name.
    EXPECT_EQ(cache.getProgram("lost"), nullptr);

    // The cache is shared, so this also keeps "flat" from reaching tests that run later.
    cache.removeLoadedPrograms();
    EXPECT_EQ(cache.getProgram("flat"), nullptr);
    EXPECT_NE(cache.getProgram(ShaderCache::kGrayscale), nullptr) << "built-ins stay";
}

TEST_F(RenderHeadless, RenderTextureKeepsBookkeepingWithoutPixels)
{
    // Width and height differ, so swapping them would show in the checks below.
    auto rt = RenderTexture::create(128, 64);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getPixelsWide(), 128);
    EXPECT_EQ(rt->getContentSize(), Size(128, 64));
    ASSERT_NE(rt->getTexture(), nullptr);
    EXPECT_EQ(rt->getTexture()->getPixelsHigh(), 64);

    auto quad = sw_test::QuadNode::make(Rect(0, 0, 10, 10), Color4B(255, 0, 0, 255));
    Renderer& renderer = Director::shared().getRenderer();
    // This renderer belongs to the shared Director and may have counted earlier work, so the test
    // compares against a starting value and not against zero.
    size_t before = renderer.primitivesSubmitted();
    rt->beginWithClear(0.f, 0.5f, 1.f, 1.f);
    EXPECT_TRUE(rt->isDrawing());
    quad->visit(renderer, AffineTransform::identity(), false);
    rt->end();
    EXPECT_FALSE(rt->isDrawing());
    EXPECT_EQ(renderer.primitivesSubmitted(), before + 1);
    // The draw count goes up once per finished begin/end pass, not per primitive; the unpaired
    // test below reaches 1 without drawing a thing.
    EXPECT_EQ(rt->getDrawCount(), 1u);
    EXPECT_EQ(rt->getClearColor(), Color4F(0.f, 0.5f, 1.f, 1.f));

    // A clear outside begin and end counts as a pass of its own, taking the count from 1 to 2.
    rt->clear(1, 1, 1, 1);
    EXPECT_EQ(rt->getDrawCount(), 2u);
    EXPECT_EQ(rt->glFramebuffer, 0u);
}

TEST_F(RenderHeadless, UnpairedBeginAndEndAreReported)
{
    auto rt = RenderTexture::create(8, 8);
    // The stray end is only logged and leaves the texture usable for the begin that follows.
    rt->end();
    EXPECT_TRUE(logs.contains("end called without begin"));
    rt->begin();
    // The second begin does not nest: a single end closes the drawing, and one pass is counted.
    rt->begin();
    EXPECT_TRUE(logs.contains("begin called twice"));
    rt->end();
    EXPECT_FALSE(rt->isDrawing());
    EXPECT_EQ(rt->getDrawCount(), 1u);
}

TEST_F(RenderHeadless, BadRenderTextureSizesAreRefused)
{
    // The height of 16 is valid, so the refusal must come from the width: zero, negative, or one
    // past the limit.
    for (int size : {0, -5, Image::kMaxDimension + 1})
        EXPECT_EQ(RenderTexture::create(size, 16), nullptr) << size;
}


TEST_F(RenderHeadless, NullRendererCountsTheDrawCallsABatchingRendererWouldMake)
{
    auto atlas = make_intrusive<Texture2D>(), other = make_intrusive<Texture2D>();
    const DrawState a(atlas.get(), BlendFunc::alphaNonPremultiplied(), nullptr, 0);
    // Differs from a only in the last argument, which must not split a batch: the first case mixes
    // both states and expects one call.
    const DrawState aHigher(atlas.get(), BlendFunc::alphaNonPremultiplied(), nullptr, 5);
    const DrawState b(other.get(), BlendFunc::alphaNonPremultiplied(), nullptr, 0);
    const DrawState aAdditive(atlas.get(), BlendFunc::additive(), nullptr, 0);
    enum Step { A, AHigher, B, AAdditive, Scissor, Nothing };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        uint32_t calls;
    };
    // A batch can only grow at its end. In A, B, A the last A cannot join the first one without
    // changing the drawing order, so three calls are expected.
    const Case cases[] = {
        {"one atlas", {A, A, AHigher, A}, 1},
        {"texture changes", {A, B, A}, 3},
        {"blend changes", {A, AAdditive}, 2},
        {"clipping breaks the batch", {A, Scissor, A}, 2},
        {"empty submissions draw nothing", {Nothing, Nothing}, 0},
    };
    // One zeroed quad serves all submissions, since only counts are checked.
    Quad q{};
    for (const Case& c : cases) {
        // Each case gets a new renderer, so neither its counts nor a scissor left pushed can
        // affect the next case.
        NullRenderer renderer;
        renderer.beginFrame(Size(100, 100), Rect(0, 0, 100, 100), Size(100, 100));
        for (Step step : c.steps) {
            switch (step) {
            case A: renderer.drawQuads(a, &q, 1); break;
            case AHigher: renderer.drawQuads(aHigher, &q, 1); break;
            case B: renderer.drawQuads(b, &q, 1); break;
            case AAdditive: renderer.drawQuads(aAdditive, &q, 1); break;
            case Scissor: renderer.pushScissor(Rect(0, 0, 10, 10), 0); break;
            // The state and pointer are valid but the quad count is 0, which must not open a
            // batch.
            case Nothing: renderer.drawQuads(a, &q, 0); break;
            }
        }
        renderer.endFrame();
        // The count is read after endFrame because it describes the last finished frame.
        EXPECT_EQ(renderer.drawCallsLastFrame(), c.calls) << c.what;
    }
}

} // namespace
