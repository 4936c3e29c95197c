// Layer blur: a snapshot of the layer, blurred further for ten frames, and
// never drawn from a texture into that same texture.
#include "engine/render/RenderTexture.h"
#include "engine/render/NullRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/LayerBlur.h"
#include "framework/xmlLoader.h"
#include "tests/support/Headless.h"

#include <memory>
#include <vector>

namespace {
using namespace engine;

// Stands for the layer's content. It draws without a texture, which is how contentDraws() tells it
// from blur draws, which read one.
class ContentBox : public Node {
public:
    void draw(Renderer& renderer, const AffineTransform& world) override
    {
        // Two corners are enough, since the recorder keeps the texture and target of a draw, not
        // its geometry.
        Quad q;
        q.bl.pos = world.apply(Vec2(0, 0));
        q.tr.pos = world.apply(Vec2(10, 10));
        renderer.drawQuads(DrawState{}, &q, 1);
    }
};

// Per frame: the offscreen passes, and what each draw read and wrote.
class PassRecorder : public NullRenderer {
public:
    struct Draw {
        Texture2D* read;
        RenderTexture* target; // none: the screen
    };
    struct Pass {
        RenderTexture* target;
        bool cleared;
    };
    // The draw belongs to the innermost open offscreen pass, the last entry of targets; with none
    // open it goes to the screen.
    void drawQuads(const DrawState& state, const Quad* quads, size_t count) override
    {
        NullRenderer::drawQuads(state, quads, count);
        draws.push_back({state.texture, targets.empty() ? nullptr : targets.back()});
    }
    void beginRenderTexture(RenderTexture* target, Color4F clear, bool doClear) override
    {
        targets.push_back(target);
        // A pass counts as cleared only when it clears to transparent black, so any other colour
        // fails the test as well.
        passes.push_back({target, doClear && clear == Color4F(0, 0, 0, 0)});
    }
    void endRenderTexture() override
    {
        // pop_back() on an empty vector is undefined; the assertion records the failure and
        // returns before it.
        ASSERT_FALSE(targets.empty());
        targets.pop_back();
    }
    // Leaves targets alone: it is the stack of open passes, and emptying it would hide a pass that
    // was never ended.
    void clearFrame()
    {
        draws.clear();
        passes.clear();
    }
    std::vector<Draw> draws;
    std::vector<Pass> passes;
    std::vector<RenderTexture*> targets;
};

class LayerBlurTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        auto owned = std::make_unique<PassRecorder>();
        // The director takes ownership on the next line. This pointer only reads the records and
        // is valid until TearDown replaces the renderer.
        recorder = owned.get();
        Director::shared().setRenderer(std::move(owned));
        layer = engine::create<BlurredLayer<Layer>>();
        layer->addChild(make_intrusive<ContentBox>().get());
    }
    void TearDown() override
    {
        Director::shared().setRenderer(nullptr);
        HeadlessTest::TearDown();
    }
    // Visits the layer directly as one frame, so the records hold just what this layer drew. An
    // offscreen pass still open afterwards would swallow later draws to the screen.
    void frame()
    {
        recorder->clearFrame();
        layer->visit(*recorder, AffineTransform::identity(), true);
        EXPECT_TRUE(recorder->targets.empty()) << "offscreen pass left open";
    }
    size_t contentDraws() const
    {
        size_t n = 0;
        for (const auto& d : recorder->draws)
            n += d.read == nullptr;
        return n;
    }

    PassRecorder* recorder = nullptr;
    IntrusivePtr<BlurredLayer<Layer>> layer;
};

TEST_F(LayerBlurTest, OffTheLayerDrawsNormally)
{
    frame();
    EXPECT_TRUE(recorder->passes.empty());
    ASSERT_EQ(recorder->draws.size(), 1u);
    EXPECT_EQ(recorder->draws[0].target, nullptr);
    EXPECT_EQ(layer->getBlurPassCount(), 0);
    EXPECT_EQ(layer->getBlurTexture(), nullptr);
}

// Follows the blur from the snapshot through its last pass and beyond, then switches it off and on
// again.
TEST_F(LayerBlurTest, SnapshotThenTenPassesThatNeverReadTheirOwnTarget)
{
    layer->setIsUseBlur(true);
    // The texture exists as soon as blur is switched on, before a frame is drawn, and the lines
    // below read it.
    ASSERT_NE(layer->getBlurTexture(), nullptr);
    const Size design = Director::shared().getWinSize();
    EXPECT_EQ(layer->getBlurTexture()->getPixelsWide(), static_cast<int>(design.width));
    EXPECT_EQ(layer->getBlurTexture()->getPosition(), Vec2(design.width / 2, design.height / 2));
    EXPECT_NE(layer->getBlurTexture()->getShaderProgram(), nullptr) << "the blur program";

    // Runs past the pass limit: the last frames have no offscreen pass and just show the finished
    // picture.
    for (int f = 0; f < 13; ++f) {
        SCOPED_TRACE(f);
        frame();
        // The content is drawn only into the snapshot of the first frame.
        EXPECT_EQ(contentDraws(), f == 0 ? 1u : 0u);
        EXPECT_EQ(recorder->passes.size(), f < LayerBlur::kPassLimit ? 1u : 0u);
        for (const auto& pass : recorder->passes)
            EXPECT_TRUE(pass.cleared);
        // Screen draws have no target and content has no texture, so neither can read what it
        // writes. For the rest, sampling the texture being written gives undefined results on a
        // GPU, so source and target must differ.
        for (const auto& draw : recorder->draws)
            if (draw.target && draw.read) {
                EXPECT_NE(draw.read, draw.target->getTexture()) << "a pass samples its own target";
            }
        // Each frame ends by showing the current picture on the screen.
        ASSERT_FALSE(recorder->draws.empty());
        const auto& shown = recorder->draws.back();
        EXPECT_EQ(shown.target, nullptr);
        EXPECT_EQ(shown.read, layer->getBlurTexture()->getTexture());
        // What a pass wrote is what the next frame reads.
        if (!recorder->passes.empty()) {
            // Since a pass never reads its own target and its target becomes the current picture,
            // that picture has to move to another texture with each pass. This is why
            // getBlurTexture() is asked anew in every frame.
            EXPECT_EQ(recorder->passes.back().target, layer->getBlurTexture());
        }
        // The count rises by one per frame and then stands still: 1 after frame 0, and with a
        // limit of ten still 10 after frame 12.
        EXPECT_EQ(layer->getBlurPassCount(), std::min(f + 1, LayerBlur::kPassLimit));
    }

    layer->setIsUseBlur(false);
    // Switching off lets go of the picture, so the next frame draws the content straight to the
    // screen again.
    EXPECT_EQ(layer->getBlurTexture(), nullptr);
    frame();
    EXPECT_EQ(contentDraws(), 1u);
    EXPECT_TRUE(recorder->passes.empty());

    // Switched on again: a new snapshot.
    layer->setIsUseBlur(true);
    frame();
    // Had the old count been kept, the limit would already be reached and no content would be
    // drawn.
    EXPECT_EQ(contentDraws(), 1u);
}

TEST_F(LayerBlurTest, HiddenLayerDrawsNothing)
{
    // With blur on, a hidden layer must not even take its snapshot.
    layer->setIsUseBlur(true);
    layer->setVisible(false);
    frame();
    EXPECT_TRUE(recorder->draws.empty());
    EXPECT_TRUE(recorder->passes.empty());
}

TEST_F(LayerBlurTest, UseblurPropertySwitchesItOn)
{
    // Goes through the property setter used for layouts, with "yes" and "no" as text, not through
    // setIsUseBlur().
    xmlLoader::setProperty(layer.get(), "useblur", "yes");
    EXPECT_TRUE(layer->getIsUseBlur());
    xmlLoader::setProperty(layer.get(), "useblur", "no");
    EXPECT_FALSE(layer->getIsUseBlur());
}

} // namespace
