// The battle of the first shipped level drawn by the OpenGL renderer on an
// offscreen context, once with the build menu open over a place and once
// with the tower menu open over the tower built there: the menus' buttons
// are drawn around the finger. Both frames are written to the build folder.
#include "battle/WaveGenerator.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/GameLayer.h"
#include "engine/backend/DesktopView.h"
#include "engine/backend/GLRenderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/kxMenuItem.h"
#include "progress/model/DataStorage.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/FreshBattle.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/RenderTestNodes.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"
#include "units/Unit.h"

#include <algorithm>
#include <string>

namespace {
using namespace engine;
using sw_test::pixelAt;

constexpr int kWidth = 683, kHeight = 384;
constexpr float kScale = 0.5f;

class BattleScreenRender : public sw_test::OffscreenGLTest<kWidth, kHeight> {
protected:
    void SetUp() override
    {
        OffscreenGLTest::SetUp();
        if (HasFatalFailure())
            return;
        sw_test::freshBattle(DataStorage::kFile);
        scene = runEmptyScene();
        layer = GameLayer::create();
        ASSERT_TRUE(layer);
        scene->addChild(layer.get());
        layer->getGameBoard().loadLevel(0, GameMode::normal);
        stepSeconds(1.2f);
        ASSERT_FALSE(layer->getTowerPlaces().empty());
    }
    void TearDown() override
    {
        layer->removeFromParent();
        layer = nullptr;
        OffscreenGLTest::TearDown();
        sw_test::freshBattle();
    }

    Image frame(const char* file)
    {
        stepFrames(1);
        Image image = gl->readPixels();
        image.saveToPNG(std::string(SW_BINARY_DIR) + "/" + file);
        return image;
    }

    static Vec2 centreOf(const Node* node)
    {
        const Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    void tapAt(const Vec2& world)
    {
        sw_test::tap(world);
        stepSeconds(0.6f);
    }

    // Pixels of a button's face (bright, saturated) in a box around a design point.
    static int buttonPixelsAround(const Image& image, const Vec2& world, float half)
    {
        int count = 0;
        const Vec2 c = world * kScale;
        const int r = static_cast<int>(half * kScale);
        for (int y = std::max(0, static_cast<int>(c.y) - r); y < std::min(kHeight, static_cast<int>(c.y) + r); ++y)
            for (int x = std::max(0, static_cast<int>(c.x) - r); x < std::min(kWidth, static_cast<int>(c.x) + r); ++x) {
                const Color4B p = pixelAt(image, x, y);
                const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
                if (hi > 150 && hi - lo > 80)
                    ++count;
            }
        return count;
    }

    Scene* scene = nullptr;
    IntrusivePtr<GameLayer> layer;
};

TEST_F(BattleScreenRender, BuildMenuOpensAroundTheTappedPlaceThenTheTowerMenuAroundItsTower)
{
    TowerPlace* place = layer->getTowerPlaces().front().get();
    const Vec2 placePoint = place->getPosition();
    const Vec2 finger = layer->convertToWorldSpace(layer->mapToScreen(placePoint));
    tapAt(finger);
    MenuCreateTower* build = layer->getMenuCreateTower();
    ASSERT_FALSE(build->isHidden());
    kxMenuItem* scorp = build->getTowerItem("scorp");
    ASSERT_NE(scorp, nullptr);
    Image buildFrame = frame("battle_build_menu.png");
    // Each tower button is drawn, within a button's reach of the finger.
    for (const char* tower : {"scorp", "cannon"}) {
        kxMenuItem* item = build->getTowerItem(tower);
        ASSERT_NE(item, nullptr) << tower;
        const Vec2 at = centreOf(item);
        EXPECT_LT(at.distance(finger), 160.f) << tower;
        EXPECT_GT(buttonPixelsAround(buildFrame, at, 40), 300) << tower;
    }

    tapAt(centreOf(scorp));
    tapAt(centreOf(build->getConfirm()));
    ASSERT_TRUE(build->isHidden());
    tapAt(finger);
    MenuTower* menu = layer->getMenuTower();
    ASSERT_FALSE(menu->isHidden());
    ASSERT_NE(menu->getUnit(), nullptr);
    Image towerFrame = frame("battle_tower_menu.png");
    const Vec2 tower = layer->convertToWorldSpace(layer->mapToScreen(menu->getUnit()->getPosition()));
    // The first level keeps its towers: no sell button.
    ASSERT_NE(menu->getItem("sell"), nullptr);
    EXPECT_FALSE(menu->getItem("sell")->isVisible());
    for (const char* button : {"upgrade"}) {
        kxMenuItem* item = menu->getItem(button);
        ASSERT_NE(item, nullptr) << button;
        ASSERT_TRUE(item->isVisible()) << button;
        const Vec2 at = centreOf(item);
        EXPECT_LT(at.distance(tower), 160.f) << button;
        EXPECT_GT(buttonPixelsAround(towerFrame, at, 40), 300) << button;
    }
}

} // namespace
