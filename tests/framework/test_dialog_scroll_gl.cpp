// A dialog-like panel holding a clipped scroll menu whose items run past the
// clipping rectangle, drawn by the OpenGL renderer on an offscreen context:
// the items show inside the rectangle and nowhere outside it, also after
// scrolling.
#include "engine/backend/DesktopView.h"
#include "engine/backend/GLRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/Panel.h"
#include "framework/ScrollMenu.h"
#include "framework/kxMenuItem.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/RenderTestNodes.h"
#include "tests/support/Headless.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

namespace {
using namespace engine;
using sw_test::near;
using sw_test::pixelAt;

constexpr Color4B kRed(255, 0, 0, 255), kBlue(0, 0, 255, 255), kBlack(0, 0, 0, 255);
constexpr int kWidth = 400, kHeight = 300;

// Panel 300 x 200 at (50, 50); the menu sits inside its 40 x 30 border and
// clips to 220 x 140, i.e. world (90, 80) to (310, 220). Items are 40 x 40,
// one row every 60 points: centres at world x = 120, 180, 240, 300, 360, 420.
constexpr Rect kClip(90, 80, 220, 140);
constexpr float kRowY = 190;

class DialogScroll : public sw_test::OffscreenGLTest<kWidth, kHeight, kWidth, kHeight> {
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        Scene* scene = runEmptyScene();

        const std::string data = dataPath("scrollmenu/");
        auto panel = Panel::create(data + "panel/", Size(300, 200));
        ASSERT_TRUE(panel);
        panel->setPosition(Vec2(50, 50));
        scene->addChild(panel.get());

        menu = ScrollMenu::create();
        menu->setPosition(Vec2(40, 30));
        menu->setScissorRect(Rect(0, 0, kClip.size.width, kClip.size.height));
        menu->getScissorContainer()->setContentSize(kClip.size);
        menu->setScissorEnabled(true);
        menu->setScrollEnabled(true);
        menu->setAllowScrollByY(false);
        menu->setGrisSize(Size(60, 60));
        menu->setAlignedStartPosition(Vec2(0, 80)); // row centre 110 in the menu
        for (int i = 0; i < 6; ++i) {
            auto item = kxMenuItem::create(data + "item_red.png", [](Ref*) {});
            ASSERT_TRUE(item);
            item->setName("item" + std::to_string(i));
            menu->addItem(item.get());
        }
        menu->align(ScrollMenu::kDefaultColumns);
        panel->addChild(menu.get(), 1);
    }
    void TearDown() override
    {
        OffscreenGLTest::TearDown();
    }

    Image frame()
    {
        stepFrames(1);
        return gl->readPixels();
    }
    static Color4B at(const Image& image, float x, float y)
    {
        return pixelAt(image, static_cast<int>(x), static_cast<int>(y));
    }
    // Every red pixel lies inside the clipping rectangle.
    static void expectNoRedOutsideTheClip(const Image& image)
    {
        int outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inClip = x >= kClip.getMinX() && x < kClip.getMaxX() && y >= kClip.getMinY() &&
                                    y < kClip.getMaxY();
                if (!inClip && near(pixelAt(image, x, y), kRed, 60))
                    ++outside;
            }
        EXPECT_EQ(outside, 0) << "red pixels outside the clipping rectangle";
    }

    IntrusivePtr<ScrollMenu> menu;
};

TEST_F(DialogScroll, ItemsShowInsideTheClipAndNoneOutside)
{
    ASSERT_EQ(menu->getItem(0)->getContentSize(), Size(40, 40));
    Image image = frame();
    ASSERT_EQ(image.getWidth(), kWidth);

    // Whole items and the visible part of the cut one.
    for (float x : {120.f, 180.f, 240.f, 300.f})
        EXPECT_EQ(at(image, x, kRowY), kRed) << "item at " << x;
    // The cut item's right part falls on the panel's border; the next one is past the panel.
    EXPECT_EQ(at(image, 315, kRowY), kBlue);
    EXPECT_EQ(at(image, 360, kRowY), kBlack);
    // Between items and around them: the panel.
    EXPECT_EQ(at(image, 150, kRowY), kBlue);
    EXPECT_EQ(at(image, 60, 60), kBlue);
    EXPECT_EQ(at(image, 20, 20), kBlack);
    expectNoRedOutsideTheClip(image);
}

TEST_F(DialogScroll, ScrolledItemsStayClipped)
{
    menu->scroll(-1, 0); // one cell to the left
    stepSeconds(0.5f);   // the glide
    EXPECT_FLOAT_EQ(menu->getScrollOffset().x, -60);
    Image image = frame();
    // The first item, now at world 60 over the panel's border, is clipped away.
    EXPECT_EQ(at(image, 70, kRowY), kBlue);
    EXPECT_EQ(at(image, 120, kRowY), kRed);
    // The item that was past the panel has come in; the last one is still outside.
    EXPECT_EQ(at(image, 300, kRowY), kRed);
    EXPECT_EQ(at(image, 315, kRowY), kBlue);
    expectNoRedOutsideTheClip(image);
}

} // namespace
