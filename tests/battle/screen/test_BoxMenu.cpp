// The bonus-item panel on the battle screen, on the fixture level's board:
// choosing an item, dropping it on the road with a tap, and the stock it
// spends only when the board takes it.
#include "tests/battle/screen/ScreenFixture.h"

#include "engine/nodes/Label.h"
#include "framework/LayerExt.h"
#include "framework/MenuItemCooldown.h"
#include "framework/SmartScene.h"

#include <map>

namespace screen_test {
namespace {

const char* const kItems[] = {"bomb", "icebomb", "firebomb"};
// On the fixture level's only road, and well off it.
const Vec2 kOnRoad{600, 700};
const Vec2 kOffRoad{600, 500};

class BoxMenuTest : public ScreenTest {
public:
    void SetUp() override
    {
        ScreenTest::SetUp();
        panel = layer->getBoxMenu();
        ASSERT_NE(panel, nullptr);
        for (const char* item : kItems)
            ASSERT_NE(panel->itemNode(item), nullptr) << item;
    }

    // The first wave's start readies the items; their refill is cut short so the wave is still on.
    void startBattle(int bombs)
    {
        UserData::shared().bonusitem_add("bomb", bombs);
        // As the item shop does when it sells one.
        panel->displayCountItems();
        for (const char* item : kItems)
            panel->itemNode(item)->setDuration(0.5f);
        layer->getWaveIcons().startWave(0);
        stepFrames(1);
        stepSeconds(0.6f);
    }

    [[nodiscard]] std::string countShown(const std::string& item) const
    {
        auto* label = dynamic_cast<engine::Label*>(panel->getChildByPath(item + "/count"));
        return label ? label->getString() : "<no label>";
    }
    // An item goes off as it lands: count the dying ones too.
    [[nodiscard]] int onField(const std::string& item) const
    {
        const GameBoard& board = layer->getGameBoard();
        int count = 0;
        for (const auto* units : {&board.getUnits(), &board.getDyingUnits()})
            for (const auto& unit : *units)
                count += unit->getName() == item;
        return count;
    }
    [[nodiscard]] int bombsOnField() const { return onField("bomb"); }
    [[nodiscard]] Unit* creep() const
    {
        for (const auto& unit : layer->getGameBoard().getUnits())
            if (unit->getType() == UnitType::creep)
                return unit.get();
        return nullptr;
    }

    BoxMenu* panel = nullptr;
};

TEST_F(BoxMenuTest, AKegDroppedOnACreepGoesOffAndSpendsOneOfTheStock)
{
    startBattle(2);
    ASSERT_EQ(panel->getState(), BoxMenu::open) << "a level past the first opens the panel with the first wave";
    EXPECT_EQ(countShown("bomb"), "2");
    tapItem(panel->itemNode("bomb"));
    ASSERT_EQ(panel->getState(), BoxMenu::wait);
    EXPECT_EQ(panel->getChosen(), "bomb");

    IntrusivePtr<Unit> target(creep());
    ASSERT_TRUE(target);
    tapMap(target->getPosition());
    EXPECT_LE(target->getCurrentHealth(), 0.f) << "the keg outweighs the fixture creep";
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1);
    EXPECT_EQ(countShown("bomb"), "1");
    EXPECT_EQ(panel->getState(), BoxMenu::open);
    EXPECT_FALSE(layer->getItemDrop().pending());
    // That was the level's only creep: a tough one keeps the battle on for the second drop.
    ASSERT_TRUE(layer->getGameBoard().createCreep("b_creep", RouteSubType::main, 0, 0, 100.f));

    // Refilling: a tap on it chooses nothing yet.
    EXPECT_EQ(panel->itemNode("bomb")->getStateId(), MenuItemCooldown::state_filling);
    tapItem(panel->itemNode("bomb"));
    EXPECT_EQ(panel->getState(), BoxMenu::open);

    stepSeconds(0.6f);
    tapItem(panel->itemNode("bomb"));
    ASSERT_EQ(panel->getState(), BoxMenu::wait);
    tapMap(kOnRoad);
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 0);
    EXPECT_EQ(countShown("bomb"), "0");
    stepFrames(1);
    EXPECT_FALSE(panel->itemNode("bomb")->isEnabled()) << "no stock left";
    stepSeconds(0.6f);
    tapItem(panel->itemNode("bomb"));
    EXPECT_EQ(panel->getState(), BoxMenu::open) << "an item out of stock cannot be chosen";
}

// Each item, dropped on the road, goes there and spends one of its own stock, none of the others'.
TEST_F(BoxMenuTest, EachItemDroppedOnTheRoadSpendsOneOfItsOwnStock)
{
    UserData::shared().bonusitem_add("icebomb", 2);
    UserData::shared().bonusitem_add("firebomb", 2);
    startBattle(2);
    // Keeps the battle on whatever the drops hit.
    ASSERT_TRUE(layer->getGameBoard().createCreep("b_creep", RouteSubType::main, 0, 0, 100.f));
    std::map<std::string, int> stock{{"bomb", 2}, {"icebomb", 2}, {"firebomb", 2}};
    for (const char* item : kItems) {
        SCOPED_TRACE(item);
        tapItem(panel->itemNode(item));
        ASSERT_EQ(panel->getChosen(), item);
        tapMap(kOnRoad);
        --stock[item];
        EXPECT_EQ(onField(item), 1);
        for (const auto& [name, count] : stock) {
            EXPECT_EQ(UserData::shared().bonusitem_count(name), count) << name;
            EXPECT_EQ(countShown(name), std::to_string(count)) << name;
        }
        EXPECT_EQ(panel->itemNode(item)->getStateId(), MenuItemCooldown::state_filling);
        settle();
    }
}

// A tap the board refuses, or a drag, leaves the stock and the field as they were.
TEST_F(BoxMenuTest, ARefusedPlaceOrADragCostsNothing)
{
    startBattle(1);
    struct Case {
        const char* what;
        Vec2 from, by;
    };
    const Case cases[] = {
        {"a tap off every road", kOffRoad, {0, 0}},
        {"a drag ending on the road", kOnRoad - Vec2(0, 80), {0, 80}},
        {"a drag along the road", kOnRoad, {-80, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tapItem(panel->itemNode("bomb"));
        ASSERT_EQ(panel->getState(), BoxMenu::wait);
        sw_test::Finger finger(screenOf(c.from));
        finger.moveBy(c.by / 2);
        finger.moveBy(c.by / 2);
        finger.up();
        stepFrames(1);
        EXPECT_EQ(bombsOnField(), 0);
        EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1);
        EXPECT_FALSE(layer->getItemDrop().pending());
        EXPECT_EQ(panel->getState(), BoxMenu::open);
        settle();
    }
    EXPECT_FALSE(logs.contains("has no count")) << "the board knows the item: it refused the place";
}

TEST_F(BoxMenuTest, AnItemAskedForByATouchAMenuTookIsNotDroppedByTheNextTap)
{
    startBattle(1);
    tapMap(kOpenPlace);
    settle();
    panel->choose("bomb");
    // The panel asks for the item, but the build menu takes the touch: the map never sees it.
    tapItem(layer->getMenuCreateTower()->getTowerItem("s_arrow"));
    tapMap(kOnRoad);
    EXPECT_EQ(bombsOnField(), 0);
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1);
}

// A button of the panel is no place on the map, even while it is off: the chosen item keeps waiting.
TEST_F(BoxMenuTest, ATouchOnAnItemThatIsOffDropsNothing)
{
    startBattle(1);
    tapItem(panel->itemNode("bomb"));
    ASSERT_EQ(panel->getState(), BoxMenu::wait);
    ASSERT_FALSE(panel->itemNode("icebomb")->isEnabled()) << "none in stock";
    tapItem(panel->itemNode("icebomb"));
    EXPECT_EQ(panel->getState(), BoxMenu::wait);
    EXPECT_EQ(panel->getChosen(), "bomb");
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1);
    tapMap(kOnRoad);
    EXPECT_EQ(bombsOnField(), 1);
}

// The tap that aims an item is only that, on a free place as on a tower.
TEST_F(BoxMenuTest, TheTapThatAimsAnItemOpensNoMenu)
{
    startBattle(3);
    ASSERT_TRUE(layer->getGameBoard().createCreep("b_creep", RouteSubType::main, 0, 0, 100.f));
    tapItem(panel->itemNode("bomb"));
    ASSERT_EQ(panel->getState(), BoxMenu::wait);
    tapMap(kOpenPlace);
    EXPECT_FALSE(layer->getItemDrop().pending());
    EXPECT_TRUE(layer->getMenuCreateTower()->isHidden());
    EXPECT_EQ(layer->getSelectedTowerPlaces(), nullptr);

    settle();
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    stepSeconds(0.6f);
    tapItem(panel->itemNode("bomb"));
    ASSERT_EQ(panel->getState(), BoxMenu::wait);
    tapMap(kOpenPlace);
    EXPECT_TRUE(layer->getMenuTower()->isHidden());
    EXPECT_EQ(layer->getSelectedUnit(), nullptr);
    settle();
    tapMap(kOpenPlace);
    EXPECT_FALSE(layer->getMenuTower()->isHidden()) << "the next tap is the map's again";
}

TEST_F(BoxMenuTest, ChoosingTheChosenItemAgainPutsItBack)
{
    startBattle(1);
    tapItem(panel->itemNode("bomb"));
    EXPECT_EQ(panel->getChosen(), "bomb");
    tapItem(panel->itemNode("bomb"));
    EXPECT_EQ(panel->getState(), BoxMenu::open);
    EXPECT_TRUE(panel->getChosen().empty());
    tapMap(kOnRoad);
    EXPECT_EQ(bombsOnField(), 0);
    panel->closePanel();
    EXPECT_EQ(panel->getState(), BoxMenu::close);
}

// A player who has never won a level owns nothing: every item shows 0 and stays off.
TEST_F(BoxMenuTest, ANewPlayersPanelShowsEveryItemAtZeroAndOff)
{
    startBattle(0);
    ASSERT_EQ(panel->getState(), BoxMenu::open);
    for (const char* item : kItems) {
        SCOPED_TRACE(item);
        EXPECT_EQ(countShown(item), "0");
        EXPECT_TRUE(panel->itemNode(item)->isVisible());
        EXPECT_FALSE(panel->itemNode(item)->isEnabled());
        tapItem(panel->itemNode(item));
        EXPECT_EQ(panel->getState(), BoxMenu::open);
    }
}

// The panel's shop button: the player short of an item buys it without leaving the battle.
TEST_F(BoxMenuTest, ItsShopButtonOpensTheItemShopOverTheBattle)
{
    auto base = LayerExt::create();
    auto battle = SmartScene::create(base.get());
    engine::Director::shared().replaceScene(battle.get());
    stepFrames(1);
    const kxCallback open = panel->get_callback_by_description("itemshop");
    ASSERT_TRUE(open);
    open(panel);
    stepFrames(1);
    EXPECT_NE(battle->getChildByName("itemshop"), nullptr);
}

// A panel that closes itself: after a drop, and on a touch beside it while open.
// Its item is not consumable: it is always there and spends no stock.
TEST_F(BoxMenuTest, AnAutoClosingPanelClosesAfterADropAndOnATouchBesideIt)
{
    IntrusivePtr<BoxMenu> own = BoxMenu::create("ini/gamescene/autoclosepanel.xml");
    ASSERT_TRUE(own);
    std::vector<std::string> asked;
    own->setListener([&](BoxMenu*, const std::string& name, const Vec2&) { asked.push_back(name); });
    own->setStarted([] { return true; });
    layer->addChild(own.get(), 10);
    own->itemNode("bomb")->setDuration(0.1f);
    settle();
    own->activate();
    settle();

    own->openPanel();
    sw_test::tap(screenOf(kOffRoad));
    stepFrames(1);
    EXPECT_EQ(own->getState(), BoxMenu::close) << "a touch beside the open panel";
    EXPECT_TRUE(asked.empty());

    settle();
    own->openPanel();
    tapItem(own->itemNode("bomb"));
    ASSERT_EQ(own->getState(), BoxMenu::wait);
    tapMap(kOnRoad);
    EXPECT_EQ(asked, std::vector<std::string>{"bomb"});
    EXPECT_EQ(own->getState(), BoxMenu::close) << "closed after the drop, not back to open";
    EXPECT_TRUE(own->getChosen().empty());
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 0);
    own->removeFromParent();
}

TEST_F(BoxMenuTest, AnItemWithoutAButtonIsNamedInTheLog)
{
    IntrusivePtr<BoxMenu> own = BoxMenu::create("ini/gamescene/brokenpanel.xml");
    ASSERT_TRUE(own) << "the panel still comes up with the items it has";
    EXPECT_NE(own->itemNode("bomb"), nullptr);
    EXPECT_TRUE(logs.contains("brokenpanel.xml")) << "the file is named";
    EXPECT_TRUE(logs.contains("[ghost]")) << "and the item";
    EXPECT_FALSE(logs.contains("[bomb]"));
}

} // namespace
} // namespace screen_test
