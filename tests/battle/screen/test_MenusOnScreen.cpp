// Every tower place of every shipped level, on the screens the game is played
// on, with the map scrolled to either end: the build menu with a tower's
// description open, and for a tower built there its menu with the upgrade's
// description, stay whole on the screen and clear of the top panel.
#include "app/GameApp.h"
#include "battle/WaveGenerator.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/GameLayer.h"
#include "battle/screen/GameScene.h"
#include "battle/screen/MenuCreateTower.h"
#include "battle/screen/MenuTower.h"
#include "battle/screen/ScoreLayer.h"
#include "battle/screen/Scroller.h"
#include "battle/screen/TowerPlace.h"
#include "engine/nodes/Label.h"
#include "engine/nodes/MenuItem.h"
#include "engine/nodes/Sprite.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "framework/kxMenuItem.h"
#include "progress/model/DataStorage.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/FreshBattle.h"
#include "tests/support/Headless.h"
#include "tests/support/Rects.h"
#include "units/Unit.h"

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

struct Part {
    std::string name;
    Rect box;
};

// Builds the path upwards, leaving the root out: the panel picture in a menu's description gives
// "desc/panel", and the root itself gives an empty string. The description check filters on these
// names.
std::string pathOf(const Node* node, const Node* root)
{
    std::string path;
    for (const Node* n = node; n && n != root; n = n->getParent())
        path = n->getName() + (path.empty() ? "" : "/" + path);
    return path;
}

// Converts two opposite corners; min and abs keep the size positive when a mirrored node swaps
// them.
Rect worldBox(const Node* node)
{
    const Size size = node->getContentSize();
    const Vec2 a = node->convertToWorldSpace({0, 0}), b = node->convertToWorldSpace({size.width, size.height});
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// The pictures, texts and buttons the player sees under the node.
void collectShown(const Node* node, const Node* root, std::vector<Part>& out)
{
    // Returning here drops the whole subtree, so the children of a hidden or fully transparent
    // node are not reported either.
    if (!node->isVisible() || node->getOpacity() == 0)
        return;
    const Size size = node->getContentSize();
    const bool drawn = dynamic_cast<const engine::Sprite*>(node) || dynamic_cast<const engine::Label*>(node) ||
                       dynamic_cast<const engine::MenuItem*>(node);
    if (drawn && size.width > 0 && size.height > 0)
        out.push_back({pathOf(node, root), worldBox(node)});
    for (const auto& child : node->getChildren())
        collectShown(child.get(), root, out);
}

// Starts each test from a fresh battle with the listed towers at upgrade level 1, and holds the
// three layout checks the test runs on a menu once it is open. They work on boxes in world
// coordinates, so a menu and the score panel can be compared directly.
class MenusOnScreen : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        sw_test::freshBattle(DataStorage::kFile);
        // Every tower open and affordable: the buttons show their own look.
        for (const char* tower : {"scorp", "cannon", "mortar", "freeze", "tesla"})
            UserData::shared().tower_upgradeLevel(tower, 1);
    }
    void TearDown() override
    {
        // The test resets the director after each level, but a failed ASSERT returns early; this
        // takes down the scene it left behind.
        engine::Director::shared().reset();
        sw_test::freshBattle();
        HeadlessTest::TearDown();
    }

    // A description's text, however many lines it takes, stays off its title and figures.
    static void expectTextClearOfItsNeighbours(const Node* desc, const std::string& what)
    {
        ASSERT_NE(desc, nullptr) << what;
        const Node* text = desc->getChildByName("text");
        ASSERT_NE(text, nullptr) << what;
        // Captions a description lacks, or whose text is empty, are passed over, so one list
        // serves both menus.
        for (const char* other : {"name", "dmg_caption", "rng_caption", "spd_caption", "dmg", "rng", "spd"})
            if (const Node* node = desc->getChildByName(other); node && node->getContentSize().width > 0) {
                EXPECT_FALSE(overlaps(worldBox(text), worldBox(node))) << what << ": the text runs over " << other;
            }
    }

    // The description covers no button of its menu, nor a button's price.
    static void expectDescriptionClearOfTheButtons(const Node* menu, const std::string& what)
    {
        const Node* desc = menu->getChildByName("desc");
        ASSERT_NE(desc, nullptr) << what;
        // Both lists are collected relative to the menu, so a part has the same name in each and
        // the description's own parts can be told apart by theirs.
        std::vector<Part> descParts, all;
        collectShown(desc, menu, descParts);
        collectShown(menu, menu, all);
        for (const Part& part : all) {
            // Calling rfind from position 0 is a starts-with test: parts under the description do
            // not count as covered by it.
            if (part.name.rfind("desc", 0) == 0)
                continue;
            for (const Part& d : descParts) {
                // The panel picture alone stands for the area the description takes; its texts are
                // checked separately.
                if (d.name != "desc/panel")
                    continue;
                EXPECT_FALSE(overlaps(d.box, part.box)) << what << ": the description covers " << part.name;
            }
        }
    }

    // What of the node leaves the screen or touches the top panel.
    void expectOnScreen(const Node* menu, const std::vector<Part>& panel, const Size& visible, const std::string& what)
    {
        std::vector<Part> parts;
        collectShown(menu, menu, parts);
        // With no parts the loop below would pass without checking anything.
        ASSERT_FALSE(parts.empty()) << what << " shows nothing";
        const Rect screen(0, 0, visible.width, visible.height);
        for (const Part& part : parts) {
            const Rect& r = part.box;
            // Half a unit of slack absorbs rounding: on a 1366 wide screen an edge at 1366.4
            // passes and one at 1367 fails.
            EXPECT_TRUE(r.getMinX() >= screen.getMinX() - 0.5f && r.getMaxX() <= screen.getMaxX() + 0.5f &&
                        r.getMinY() >= screen.getMinY() - 0.5f && r.getMaxY() <= screen.getMaxY() + 0.5f)
                << what << ": " << part.name << " at " << text(r) << " leaves the screen";
            for (const Part& top : panel)
                EXPECT_FALSE(overlaps(r, top.box))
                    << what << ": " << part.name << " at " << text(r) << " touches " << top.name << " at "
                    << text(top.box);
        }
    }
};

// Walks the screens, levels, scroll ends and places. At each place that is on the screen it opens
// the build menu and chooses each visible tower in turn, then puts up a cannon, opens its menu,
// and removes it so the place is free for the next round.
TEST_F(MenusOnScreen, EveryPlacesMenusAndDescriptionsStayWholeOnTheScreenAndClearOfTheTopPanel)
{
    struct Screen {
        const char* name;
        Size frame;
    };
    const Screen screens[] = {{"1366x768", {1366, 768}}, {"1280x720", {1280, 720}}, {"960x1280", {960, 1280}}};
    int levels = 0;
    // Counts files from map0.xml up to the first missing number, so a level added at the end is
    // covered without a change here.
    while (engine::FileUtils::shared().isFileExist("ini/maps/map" + std::to_string(levels) + ".xml"))
        ++levels;
    ASSERT_GT(levels, 0);
    for (const Screen& screen : screens) {
        // The design size goes in before the scene is made and the visible size is read after it,
        // so both belong to this screen.
        const Size design = GameApp::designSizeFor(screen.frame);
        engine::Director::shared().getView()->setDesignResolutionSize(design.width, design.height);
        const Size visible = engine::Director::shared().getVisibleSize();
        for (int level = 0; level < levels; ++level) {
            // Messages count levels and places from one: level 1 is index 0.
            const std::string where = std::string(screen.name) + ", level " + std::to_string(level + 1);
            // Both singletons outlive a scene, so the last level's counters and waves are cleared
            // before the next is built.
            ScoreCounter::shared().clear();
            WaveGenerator::shared().clear();
            auto scene = GameScene::create(level, GameMode::normal);
            ASSERT_TRUE(scene);
            engine::Director::shared().runWithScene(scene.get());
            stepSeconds(2.5f); // past the camera flight
            GameLayer* layer = scene->getGameLayer();
            ASSERT_NE(layer, nullptr);
            ScoreCounter::shared().setMoney(kScoreSilver, 100000, false);

            std::vector<Part> panel;
            ASSERT_TRUE(scene->getScorePanel());
            collectShown(scene->getScorePanel(), scene->getScorePanel(), panel);
            ASSERT_FALSE(panel.empty());

            Scroller* scroller = layer->getMapLayer();
            // A tower takes its place's node and a sale gives a new one: places are known by where they are.
            std::vector<Vec2> places;
            for (const auto& place : layer->getTowerPlaces())
                places.push_back(place->getPosition());
            // Exact comparison works because the points were copied from the places themselves.
            // The parent check passes over a place that has been taken off the map.
            auto placeAt = [layer](Vec2 point) -> TowerPlace* {
                for (const auto& place : layer->getTowerPlaces())
                    if (place->getPosition() == point && place->getParent())
                        return place.get();
                return nullptr;
            };
            // Requests far beyond the map are pulled back by allowedPosition, which gives the two
            // opposite corners of the scroll range without working out the map's size here.
            for (const Vec2 end : {Vec2{-1e6f, -1e6f}, Vec2{1e6f, 1e6f}}) {
                scroller->setScrollPosition(scroller->allowedPosition(end));
                scroller->apply();
                stepFrames(1);
                for (size_t p = 0; p < places.size(); ++p) {
                    TowerPlace* place = placeAt(places[p]);
                    ASSERT_NE(place, nullptr) << where << ", place " << p + 1;
                    const Vec2 at = place->getParent()->convertToWorldSpace(place->getPosition());
                    if (at.x < 0 || at.y < 0 || at.x > visible.width || at.y > visible.height)
                        continue; // off the screen at this scroll
                    const std::string what = where + ", place " + std::to_string(p + 1) + " at " +
                                             std::to_string(int(at.x)) + "x" + std::to_string(int(at.y));
                    MenuCreateTower* build = layer->getMenuCreateTower();
                    // Opens the menu without a touch, then gives it 0.4 seconds to appear before
                    // anything is measured.
                    layer->markTowerPlaceOnLocation(place->getPosition());
                    stepSeconds(0.4f);
                    ASSERT_FALSE(build->isHidden()) << what;
                    for (const std::string& tower : build->getTowerNames()) {
                        kxMenuItem* item = build->getTowerItem(tower);
                        if (!item || !item->isVisible())
                            continue;
                        item->activate();
                        stepFrames(1);
                        expectOnScreen(build, panel, visible, what + ", build menu, " + tower + " chosen");
                        expectTextClearOfItsNeighbours(build->getChildByName("desc"), what + ", " + tower);
                        expectDescriptionClearOfTheButtons(build, what + ", " + tower);
                    }
                    build->unlock();
                    build->disappearance();
                    stepSeconds(0.3f);

                    // Built through the board, not through the menu. The tower takes over the
                    // place's node, so the place pointer must not be used below this line.
                    GameBoard::UnitPtr tower = layer->getGameBoard().createTower("cannon", place->definition());
                    ASSERT_TRUE(tower) << what;
                    stepFrames(1);
                    layer->onClickByObject(tower.get());
                    stepSeconds(0.4f);
                    MenuTower* menu = layer->getMenuTower();
                    ASSERT_FALSE(menu->isHidden()) << what;
                    expectOnScreen(menu, panel, visible, what + ", tower menu");
                    expectTextClearOfItsNeighbours(menu->getChildByName("desc"), what + ", tower menu");
                    expectDescriptionClearOfTheButtons(menu, what + ", tower menu");
                    menu->disappearance();
                    // Removing the tower gives the spot a new place at the same position, which
                    // placeAt finds at the second scroll end.
                    layer->getGameBoard().removeTower(tower.get());
                    stepSeconds(0.3f);
                }
            }
            engine::Director::shared().reset();
        }
    }
}

} // namespace
