#include "engine/nodes/Label.h"
#include "engine/render/NullRenderer.h"
#include "tests/support/Headless.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct QuadRecorder : NullRenderer {
    struct Call {
        DrawState state;
        std::vector<Quad> quads;
    };
    std::vector<Call> calls;
    bool headless = true;
    void drawQuads(const DrawState& state, const Quad* quads, size_t count) override
    {
        calls.push_back({state, std::vector<Quad>(quads, quads + count)});
    }
    [[nodiscard]] bool isHeadless() const override { return headless; }
};

class LabelTest : public sw_test::HeadlessTest {
protected:
    // The test font: "A" and "B" advance 10, a space 4, and "AB" kerns by -2; lines are 16 high.
    std::string font = dataPath("nodes/font.fnt");
};

} // namespace

TEST_F(LabelTest, BitmapTextSizeFollowsWrappingAndTheBox)
{
    struct Case {
        const char* text;
        float maxLineWidth;
        Size box;
        Size size;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"AB", 0, {}, Size(18, 16), {"AB"}},
        {"AB AB AB", 0, {}, Size(62, 16), {"AB AB AB"}},
        {"AB AB AB", 40, {}, Size(40, 32), {"AB AB", "AB"}},
        {"AB AB AB", 39, {}, Size(18, 48), {"AB", "AB", "AB"}},
        {"AB\n\nA", 0, {}, Size(18, 48), {"AB", "", "A"}},
        // A box wraps at its width and is as large as the box.
        {"AB AB AB", 0, Size(50, 0), Size(50, 32), {"AB AB", "AB"}},
        {"AB AB AB", 0, Size(50, 80), Size(50, 80), {"AB AB", "AB"}},
        // A word longer than the line breaks inside.
        {"ABABAB", 25, {}, Size(18, 48), {"AB", "AB", "AB"}},
        {"", 0, {}, Size(0, 0), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto label = Label::createWithBMFont(font, c.text, TextHAlignment::Left, c.maxLineWidth);
        ASSERT_EQ(label->getFontKind(), Label::FontKind::Bitmap);
        label->setDimensions(c.box.width, c.box.height);
        EXPECT_EQ(label->getContentSize(), c.size);
        std::vector<std::string> lines;
        for (const TextLine& line : label->getLayout().lines)
            lines.push_back(line.text);
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(LabelTest, GlyphQuadsAreAlignedAndKerned)
{
    auto label = Label::createWithBMFont(font, "AB AB AB", TextHAlignment::Center);
    label->setDimensions(50, 64);
    label->setVerticalAlignment(TextVAlignment::Center);
    // Two lines (32 high) centred in 64: the first line's top is at 48.
    auto pages = label->buildGlyphQuads(Vec2(), Color4B(255, 255, 255, 255));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].quads.size(), 6u); // spaces have no picture
    const Quad& firstA = pages[0].quads[0];
    // "AB AB" is 40 wide: it starts at 5; A sits 1 right and 2 down of the pen.
    EXPECT_EQ(firstA.tl.pos, Vec2(6, 46));
    EXPECT_EQ(firstA.br.pos, Vec2(14, 34));
    // B follows after A's advance, pulled back by the kerning.
    EXPECT_EQ(pages[0].quads[1].tl.pos, Vec2(13, 46));
    // The second line "AB" (18 wide) is centred too: starts at 16, A at 17; 16 lower.
    EXPECT_EQ(pages[0].quads[4].tl.pos, Vec2(17, 30));
    // Texture coordinates of B's rectangle (10, 0, 8, 12) on the 32x32 page.
    EXPECT_FLOAT_EQ(pages[0].quads[1].tl.u, 10.f / 32);
    EXPECT_FLOAT_EQ(pages[0].quads[1].br.u, 18.f / 32);
    EXPECT_FLOAT_EQ(pages[0].quads[1].br.v, 12.f / 32);

    label->setHorizontalAlignment(TextHAlignment::Right);
    pages = label->buildGlyphQuads(Vec2(), Color4B());
    EXPECT_EQ(pages[0].quads[4].tl.pos.x, 50 - 18 + 1);
}

TEST_F(LabelTest, BitmapShadowIsDrawnFirstAndOffset)
{
    auto label = Label::createWithBMFont(font, "A");
    label->setAnchorPoint(Vec2());
    label->setPosition(100, 100);
    label->setOpacity(128);
    label->enableShadow(Color4B(0, 0, 0, 255), Size(3, -3), 0);
    QuadRecorder recorder;
    label->visit(recorder, AffineTransform::identity(), false);
    ASSERT_EQ(recorder.calls.size(), 2u);
    EXPECT_EQ(recorder.calls[0].state.texture, label->getBitmapFont()->getPageTexture(0));
    EXPECT_EQ(recorder.calls[0].quads[0].tl.pos, recorder.calls[1].quads[0].tl.pos + Vec2(3, -3));
    EXPECT_EQ(recorder.calls[0].quads[0].tl.color, Color4B(0, 0, 0, 128));
    EXPECT_EQ(recorder.calls[1].quads[0].tl.color, Color4B(255, 255, 255, 128));

    label->disableEffect(LabelEffect::Shadow);
    recorder.calls.clear();
    label->visit(recorder, AffineTransform::identity(), false);
    EXPECT_EQ(recorder.calls.size(), 1u);
}

TEST_F(LabelTest, TrueTypeSizeComesFromTheFontMetrics)
{
    auto label = Label::createWithSystemFont("Defend the bridge", "Arial", 24);
    ASSERT_EQ(label->getFontKind(), Label::FontKind::System);
    TrueTypeFont* ttf = label->getTrueTypeFont();
    ASSERT_NE(ttf, nullptr);
    const float line = ttf->getLineHeight();
    ASSERT_GT(line, 0);
    EXPECT_EQ(label->getContentSize(), Size(ttf->getTextWidth("Defend the bridge"), line));

    // Narrower than the text but wider than "Defend the": two lines.
    label->setMaxLineWidth(ttf->getTextWidth("Defend the") + 1);
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getContentSize(),
              Size(std::max(ttf->getTextWidth("Defend the"), ttf->getTextWidth("bridge")), 2 * line));

    // Changing the size reloads the font.
    label->setFontSize(48);
    EXPECT_GT(label->getLineHeight(), line * 1.5f);
}

TEST_F(LabelTest, UnknownFontsAreLoggedAndFallBackToTheDefault)
{
    auto reference = Label::createWithSystemFont("AB", Label::kDefaultSystemFont, 20);
    struct Case {
        const char* what;
        IntrusivePtr<Label> label;
    };
    const Case cases[] = {
        {"no_such_font.fnt", Label::createWithBMFont("fonts/no_such_font.fnt", "AB")},
        {"no_such_font.ttf", Label::createWithTTF("AB", "fonts/no_such_font.ttf", 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(logs.contains(c.what));
        ASSERT_TRUE(c.label);
        EXPECT_EQ(c.label->getFontKind(), Label::FontKind::System);
        EXPECT_EQ(c.label->getString(), "AB");
        EXPECT_GT(c.label->getContentSize().width, 0);
    }
    // The TrueType fallback keeps the size asked for.
    EXPECT_EQ(cases[1].label->getContentSize(), reference->getContentSize());
}

TEST_F(LabelTest, TrueTypeTextIsRenderedOnlyForARealRendererAndCached)
{
    auto label = Label::createWithTTF("Hi", TrueTypeFont::systemFontPath("Arial"), 32);
    ASSERT_EQ(label->getFontKind(), Label::FontKind::TrueType);
    label->setAnchorPoint(Vec2());
    label->enableOutline(Color4B(255, 0, 0, 255), 3);

    QuadRecorder headless;
    label->visit(headless, AffineTransform::identity(), false);
    EXPECT_TRUE(headless.calls.empty());
    EXPECT_EQ(label->getRenderedTexture(), nullptr);

    QuadRecorder real;
    real.headless = false;
    label->visit(real, AffineTransform::identity(), false);
    ASSERT_EQ(real.calls.size(), 1u);
    Texture2D* texture = label->getRenderedTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(real.calls[0].state.texture, texture);
    // The picture overhangs the text box by the outline on every side.
    Size size = label->getContentSize();
    EXPECT_EQ(real.calls[0].quads[0].bl.pos, Vec2(-3, -3));
    EXPECT_EQ(texture->getPixelsWide(), static_cast<int>(std::ceil(size.width)) + 6);
    EXPECT_EQ(texture->getPixelsHigh(), static_cast<int>(std::ceil(size.height)) + 6);

    // Both the white glyphs and the red outline are in the picture.
    const Image* image = texture->getImage();
    ASSERT_NE(image, nullptr);
    bool white = false, red = false;
    for (int y = 0; y < image->getHeight(); ++y)
        for (int x = 0; x < image->getWidth(); ++x) {
            Color4B p = image->getPixel(x, y);
            white = white || p == Color4B(255, 255, 255, 255);
            red = red || p == Color4B(255, 0, 0, 255);
        }
    EXPECT_TRUE(white);
    EXPECT_TRUE(red);

    // Drawn again: the same picture. Changed text: a new one.
    label->visit(real, AffineTransform::identity(), false);
    EXPECT_EQ(real.calls[1].state.texture, texture);
    IntrusivePtr<Texture2D> old(texture);
    label->setString("Hello");
    label->visit(real, AffineTransform::identity(), false);
    EXPECT_NE(real.calls[2].state.texture, old.get());
}
