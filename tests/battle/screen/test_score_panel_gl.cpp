// The battle's score panel drawn by the OpenGL renderer on an offscreen
// context with known counter values: the numbers are drawn on their plates,
// and a shorter number leaves part of its plate bare.
#include "battle/score/ScoreCounter.h"
#include "battle/screen/ScoreLayer.h"
#include "engine/backend/DesktopView.h"
#include "engine/backend/GLRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/RenderTestNodes.h"
#include "tests/support/Headless.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

namespace {
using namespace engine;
using sw_test::pixelAt;

// Half the design size keeps the software rasteriser quick; same shape.
constexpr int kWidth = 683, kHeight = 384;
constexpr float kScale = 0.5f;

class ScorePanelRender : public sw_test::OffscreenGLTest<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        __userdata::reset();
        auto& counters = ScoreCounter::shared();
        counters.clear();
        counters.setMoney(kScoreHealth, 20, false);
        counters.setMoney(kScoreSilver, 1250, false);
        counters.setMoney(kScoreGold, 75, false);
        counters.setMoney(kScoreCrystals, 340, false);
        scene = runEmptyScene();
        panel = ScoresNode::create();
        ASSERT_TRUE(panel);
        panel->onWave(3, 12);
        scene->addChild(panel.get());
    }
    void TearDown() override
    {
        panel = nullptr;
        OffscreenGLTest::TearDown();
        __userdata::reset();
    }

    Image frame()
    {
        stepFrames(1);
        return gl->readPixels();
    }

    // Dark, text-coloured pixels in the frame over a label's box.
    static int darkPixelsOver(const Image& image, const Label* label)
    {
        const Size size = label->getContentSize();
        const Vec2 a = label->convertToWorldSpace(Vec2(0, 0)) * kScale;
        const Vec2 b = label->convertToWorldSpace(Vec2(size.width, size.height)) * kScale;
        int dark = 0;
        for (int y = std::max(0, static_cast<int>(a.y)); y < std::min(kHeight, static_cast<int>(b.y) + 1); ++y)
            for (int x = std::max(0, static_cast<int>(a.x)); x < std::min(kWidth, static_cast<int>(b.x) + 1); ++x) {
                const Color4B p = pixelAt(image, x, y);
                if (p.r < 110 && p.g < 100 && p.b < 90)
                    ++dark;
            }
        return dark;
    }

    // Parchment pixels in a strip right of the label's start, where its digits go.
    static int parchmentRightOf(const Image& image, const Label* label, float from, float to)
    {
        const Vec2 origin = label->convertToWorldSpace(Vec2(0, label->getContentSize().height / 2)) * kScale;
        int parchment = 0;
        for (int x = static_cast<int>(origin.x + from * kScale); x < static_cast<int>(origin.x + to * kScale); ++x) {
            const Color4B p = pixelAt(image, x, static_cast<int>(origin.y));
            if (p.r > 220 && p.g > 200 && p.b > 170)
                ++parchment;
        }
        return parchment;
    }

    Scene* scene = nullptr;
    IntrusivePtr<ScoresNode> panel;
};

TEST_F(ScorePanelRender, KnownValuesAreDrawnOnTheirPlates)
{
    Image image = frame();
    if (const char* keep = std::getenv("SW_KEEP_SCREENSHOT"))
        image.saveToPNG(keep);

    EXPECT_EQ(panel->labelOf(kScoreSilver)->getString(), "1250");
    EXPECT_EQ(panel->labelOf(kScoreWaves)->getString(), "3/12");
    for (int id : {kScoreHealth, kScoreSilver, kScoreGold, kScoreWaves, kScoreCrystals}) {
        const Label* label = panel->labelOf(id);
        ASSERT_NE(label, nullptr) << id;
        EXPECT_GT(darkPixelsOver(image, label), 20) << "counter " << id << " shows " << label->getString();
    }
    // The plate itself: parchment where no digit is, inside the wooden rim.
    const Vec2 plate = panel->getChildByName("silver")->convertToWorldSpace(Vec2(60, 0)) * kScale;
    const Color4B parchment = pixelAt(image, static_cast<int>(plate.x), static_cast<int>(plate.y));
    EXPECT_TRUE(sw_test::near(parchment, Color4B(0xf6, 0xe7, 0xc8, 255), 12))
        << int(parchment.r) << "," << int(parchment.g) << "," << int(parchment.b);
}

TEST_F(ScorePanelRender, ShorterNumberLeavesItsPlateBare)
{
    const Label* silver = panel->labelOf(kScoreSilver);
    const int wide = darkPixelsOver(frame(), silver);
    ScoreCounter::shared().setMoney(kScoreSilver, 7, false);
    stepSeconds(0.6f);
    ASSERT_EQ(silver->getString(), "7");
    Image image = frame();
    const int narrow = darkPixelsOver(image, silver);
    EXPECT_GT(narrow, 5);
    EXPECT_LT(narrow * 2, wide);
    // Where "1250" had its last digits, only parchment now.
    EXPECT_GT(parchmentRightOf(image, silver, 30, 70), 10);
}

} // namespace
