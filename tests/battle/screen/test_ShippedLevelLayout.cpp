// The shipped levels on the screens the game is played on: wherever the player
// scrolls the map at the battle's opening scale, no tower place slides under the
// score panel, the bonus bag with its items, or the speed and pause buttons;
// each road comes in from a side edge clear of them; and a place's build menu
// keeps its buttons on the screen.
#include "app/GameApp.h"
#include "battle/WaveGenerator.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/GameLayer.h"
#include "battle/screen/GameScene.h"
#include "battle/screen/Scroller.h"
#include "battle/screen/TowerPlace.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/MenuItem.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "progress/model/DataStorage.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/FreshBattle.h"
#include "tests/support/Headless.h"
#include "tests/support/Rects.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;
using sw_test::overlaps;
using sw_test::text;

// A road is this wide, with its rim; the tallest creeps stand this high above its middle.
constexpr float kRoadHalfWidth = 37;
constexpr float kCreepHeight = 90;
// The build menu's buttons reach this far to either side of the place.
constexpr float kMenuReach = 132 + 46;

Rect boxOf(const Node* from, const Node* to, const Rect& r)
{
    auto at = [&](float x, float y) {
        const Vec2 world = from->convertToWorldSpace({x, y});
        return to ? to->convertToNodeSpace(world) : world;
    };
    const Vec2 a = at(r.getMinX(), r.getMinY()), b = at(r.getMaxX(), r.getMaxY());
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Every picture, text and button under the node, shown or not: the bag's items are
// hidden until its panel opens.
void collectInterface(const Node* node, std::vector<Rect>& out)
{
    const Size size = node->getContentSize();
    const bool drawn = dynamic_cast<const engine::Sprite*>(node) || dynamic_cast<const engine::Label*>(node) ||
                       dynamic_cast<const engine::MenuItem*>(node);
    if (drawn && size.width > 0 && size.height > 0)
        out.push_back(boxOf(node, nullptr, Rect(0, 0, size.width, size.height)));
    for (const auto& child : node->getChildren())
        collectInterface(child.get(), out);
}

class ShippedLevelLayout : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        sw_test::freshBattle(DataStorage::kFile);
    }
    void TearDown() override
    {
        engine::Director::shared().reset();
        sw_test::freshBattle();
        HeadlessTest::TearDown();
    }
};

TEST_F(ShippedLevelLayout, PlacesAndRoadEntriesStayClearOfTheInterfaceWhereverTheMapIsScrolled)
{
    struct Screen {
        const char* name;
        Size frame;
    };
    const Screen screens[] = {{"1366x768", {1366, 768}}, {"1280x720", {1280, 720}}, {"960x1280", {960, 1280}}};
    int levels = 0;
    while (engine::FileUtils::shared().isFileExist("ini/maps/map" + std::to_string(levels) + ".xml"))
        ++levels;
    ASSERT_GT(levels, 0);
    for (const Screen& screen : screens) {
        const Size design = GameApp::designSizeFor(screen.frame);
        engine::Director::shared().getView()->setDesignResolutionSize(design.width, design.height);
        for (int level = 0; level < levels; ++level) {
            SCOPED_TRACE(std::string(screen.name) + ", level " + std::to_string(level));
            ScoreCounter::shared().clear();
            WaveGenerator::shared().clear();
            auto scene = GameScene::create(level, GameMode::normal);
            ASSERT_TRUE(scene);
            engine::Director::shared().runWithScene(scene.get());
            stepFrames(2);
            GameLayer* layer = scene->getGameLayer();
            ASSERT_NE(layer, nullptr);

            std::vector<Rect> interface;
            for (const auto& child : scene->getChildren())
                if (child.get() != layer)
                    collectInterface(child.get(), interface); // the score panel
            for (const char* name : {"buttons"})
                if (const Node* node = layer->getChildByName(name))
                    collectInterface(node, interface);
            if (layer->getBoxMenu())
                collectInterface(layer->getBoxMenu(), interface);
            ASSERT_GE(interface.size(), 8u) << "the panel, the bag with its items and the buttons";

            // The map's corner positions at the opening scale bound every view of it.
            Scroller* scroller = layer->getMapLayer();
            const float zoom = scroller->getZoom();
            const Vec2 low = scroller->allowedPosition({-1e6f, -1e6f});
            const Vec2 high = scroller->allowedPosition({1e6f, 1e6f});
            const Size map = layer->getGameArea();
            // Everything a map rectangle covers on the screen over all those views.
            auto swept = [&](const Rect& r) {
                return Rect(low.x + zoom * r.getMinX(), low.y + zoom * r.getMinY(),
                            high.x - low.x + zoom * r.size.width, high.y - low.y + zoom * r.size.height);
            };

            ASSERT_FALSE(layer->getTowerPlaces().empty());
            for (const auto& place : layer->getTowerPlaces()) {
                const Size size = place->getContentSize();
                const Rect pad = boxOf(place.get(), scroller, Rect(0, 0, size.width, size.height));
                const Rect sweep = swept(pad);
                for (const Rect& part : interface)
                    EXPECT_FALSE(overlaps(sweep, part)) << "the place at " << text(pad) << " goes under " << text(part);
                const Vec2 at = place->getPosition();
                EXPECT_GE(at.x, kMenuReach) << "its build menu leaves the screen on the left";
                EXPECT_LE(at.x, map.width - kMenuReach) << "its build menu leaves the screen on the right";
            }

            const auto& routes = layer->getGameBoard().getCreepsRoutes();
            for (size_t r = 0; r < routes.size(); ++r) {
                if (routes[r].layer != UnitLayer::earth || routes[r].main.empty())
                    continue;
                const Vec2 first = routes[r].main.front().position;
                EXPECT_TRUE(first.x < 0 || first.x > map.width) << "road " << r << " comes in from a side edge";
                const float edge = std::clamp(first.x, 0.f, map.width);
                const Rect entry(edge - kRoadHalfWidth, first.y - kRoadHalfWidth, 2 * kRoadHalfWidth,
                                 kRoadHalfWidth + kCreepHeight);
                const Rect sweep = swept(entry);
                for (const Rect& part : interface)
                    EXPECT_FALSE(overlaps(sweep, part)) << "road " << r << " enters under " << text(part);
            }
        }
    }
}

} // namespace
