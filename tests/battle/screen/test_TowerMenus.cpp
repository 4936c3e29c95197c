// Building, upgrading and selling through the build and tower menus, with
// the money each time, and what the menus refuse.
#include "tests/battle/screen/ScreenFixture.h"

#include "engine/nodes/Label.h"
#include "units/Bullet.h"

namespace screen_test {
namespace {

// Plays the battle screen by tapping map points and menu items, then checks the menus, the
// selection, the money and the towers on the map. Building, upgrading and selling each take two
// taps: the first arms a confirm item, the second carries the order out. Many tests begin by
// building an arrow tower at kOpenPlace; a later tap on that same point then reaches the tower and
// its menu, no longer the place and the build menu. Some tests also call the game board directly,
// to show that it refuses by itself what the menus refuse.
std::string costShown(const kxMenuItem* item)
{
    // A missing item and a missing label both end in the text "<no label>", so a price check fails
    // with a readable message instead of a crash.
    auto* label = item ? dynamic_cast<engine::Label*>(item->getChildByName("cost")) : nullptr;
    return label ? label->getString() : "<no label>";
}

TEST_F(ScreenTest, TapOnAPlaceOpensTheBuildMenuThere)
{
    MenuCreateTower* menu = layer->getMenuCreateTower();
    ASSERT_TRUE(menu->isHidden());
    tapMap(kOpenPlace);
    EXPECT_FALSE(menu->isHidden());
    EXPECT_EQ(layer->getSelectedTowerPlaces(), layer->getTowerPlaceInLocation(kOpenPlace));
    // The menu stands where the finger is, and follows the map.
    const Vec2 at = menu->getParent()->convertToWorldSpace(menu->getPosition());
    // The menu's position is relative to its parent, so it is turned into world space before it is
    // compared, with a tolerance of one unit for rounding.
    EXPECT_LT(at.distance(screenOf(kOpenPlace)), 1.f);

    settle();
    tapMap(kOpenPlace);
    EXPECT_TRUE(menu->isHidden()) << "a second tap on the selected place closes the menu";
    EXPECT_EQ(layer->getSelectedTowerPlaces(), nullptr);
}

TEST_F(ScreenTest, BuildingTakesTwoTapsAndThePrice)
{
    tapMap(kOpenPlace);
    settle();
    MenuCreateTower* menu = layer->getMenuCreateTower();
    kxMenuItem* arrow = menu->getTowerItem("s_arrow");
    tapItem(arrow);
    ASSERT_TRUE(menu->getConfirm()->isVisible());
    EXPECT_EQ(menu->getConfirm()->getPosition(), arrow->getPosition());
    EXPECT_EQ(money(kScoreSilver), 100) << "nothing is paid before the confirm";
    EXPECT_EQ(towerAt(kOpenPlace), nullptr);

    tapItem(menu->getConfirm());
    Unit* tower = towerAt(kOpenPlace);
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->getName(), "s_arrow");
    // The arrow costs 50, which leaves 50 of the 100 silver.
    EXPECT_EQ(money(kScoreSilver), 50);
    EXPECT_TRUE(menu->isHidden());
    EXPECT_EQ(layer->getTowerPlaceInLocation(kOpenPlace), nullptr) << "the place gives way to the tower";
}

TEST_F(ScreenTest, GoldPaysWhatSilverCannot)
{
    setSilver(10);
    ScoreCounter::shared().setMoney(kScoreGold, 100, false);
    ASSERT_NE(buildArrow(), nullptr);
    // Silver goes first and gold covers the rest: of the price of 50, 10 is paid in silver and 40
    // in gold, so 100 gold becomes 60.
    EXPECT_EQ(money(kScoreSilver), 0);
    EXPECT_EQ(money(kScoreGold), 60);
}

TEST_F(ScreenTest, UpgradeThenSellThroughTheTowerMenu)
{
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    setSilver(200);

    tapMap(kOpenPlace);
    MenuTower* menu = layer->getMenuTower();
    ASSERT_FALSE(menu->isHidden());
    EXPECT_EQ(menu->getUnit(), tower);
    EXPECT_EQ(costShown(menu->getItem("upgrade")), "135");
    // The refund is half of the 50 paid for building. After the upgrade it is 67, half of 135
    // without the fraction, so the first 50 no longer counts.
    EXPECT_EQ(costShown(menu->getItem("sell")), "25");
    tapItem(menu->getItem("upgrade"));
    ASSERT_TRUE(menu->getItem("confirm")->isVisible());
    EXPECT_EQ(money(kScoreSilver), 200);
    tapItem(menu->getItem("confirm"));
    // The tower is looked up again, so the test holds whether the upgrade changes the unit or puts
    // another in its place.
    Unit* upgraded = towerAt(kOpenPlace);
    ASSERT_NE(upgraded, nullptr);
    EXPECT_EQ(upgraded->getLevel(), 2u);
    EXPECT_EQ(money(kScoreSilver), 65);
    EXPECT_EQ(UserData::shared().get<int>("towermaxupgrades_arrow", 0), 2);

    settle();
    tapMap(kOpenPlace);
    ASSERT_FALSE(menu->isHidden());
    // The grey twin must be hidden as well, since it stands for an upgrade that exists but cannot
    // be paid.
    EXPECT_FALSE(menu->getItem("upgrade")->isVisible()) << "no upgrade past the last level";
    EXPECT_FALSE(menu->getItem("upgrade_un")->isVisible());
    tapItem(menu->getItem("sell"));
    tapItem(menu->getItem("confirm"));
    EXPECT_EQ(towerAt(kOpenPlace), nullptr);
    EXPECT_EQ(money(kScoreSilver), 65 + 67);
    TowerPlace* place = layer->getTowerPlaceInLocation(kOpenPlace);
    ASSERT_NE(place, nullptr) << "the place comes back";
    EXPECT_TRUE(place->getActive());
}

TEST_F(ScreenTest, PricesTheDataDoesNotHaveAreNeitherPaidNorRefunded)
{
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    GameBoard& board = layer->getGameBoard();
    tower->setLevel(2);
    // The level cap is raised and the silver made plentiful, so the missing price is the one
    // reason left to refuse the upgrade.
    tower->setMaxLevel(5);
    setSilver(10000);
    EXPECT_FALSE(board.upgradeTower(tower)) << "the data has no third level";
    EXPECT_EQ(money(kScoreSilver), 10000);
    // Level 7 is beyond both the data and the cap of 5. The tower can still be removed, but the
    // silver must not move either way.
    tower->setLevel(7);
    EXPECT_TRUE(board.removeTower(tower));
    EXPECT_EQ(money(kScoreSilver), 10000) << "no refund for a level without a price, and nothing taken";
}

TEST_F(ScreenTest, UnaffordableAndExcludedTowersShowTheirGreyLookAndCannotBeBuilt)
{
    setSilver(100);
    tapMap(kOpenPlace);
    settle();
    MenuCreateTower* menu = layer->getMenuCreateTower();
    struct Case {
        const char* tower;
        const char* cost;
    };
    // With 100 silver the cannon at 999 is too dear, while the bomb at 30 is within reach and is
    // grey only because the level excludes it. The menu stays open from one case to the next, so
    // the place is not tapped again.
    for (const Case& c : {Case{"s_cannon", "999"}, Case{"s_bomb", "30"}}) {
        SCOPED_TRACE(c.tower);
        EXPECT_FALSE(menu->getTowerItem(c.tower)->isVisible());
        kxMenuItem* grey = menu->getUnavailableItem(c.tower);
        ASSERT_TRUE(grey->isVisible());
        EXPECT_EQ(costShown(grey), c.cost);
        tapItem(grey);
        EXPECT_FALSE(menu->getConfirm()->isVisible());
        ASSERT_TRUE(menu->getConfirmUn()->isVisible());
        // The grey confirm takes the tap but builds nothing and costs nothing.
        tapItem(menu->getConfirmUn());
        EXPECT_EQ(towerAt(kOpenPlace), nullptr);
        EXPECT_EQ(money(kScoreSilver), 100);
    }
    // The board holds to the list too, whatever a menu shows.
    EXPECT_FALSE(layer->getGameBoard().createTower("s_bomb", layer->getTowerPlaceInLocation(kOpenPlace)->definition()));
    EXPECT_EQ(money(kScoreSilver), 100);
}

TEST_F(ScreenTest, ALockedPlaceOffersNoBuilding)
{
    tapMap(kLockedPlace);
    EXPECT_TRUE(layer->getMenuCreateTower()->isHidden());
    // The tap still selects a locked place, which gives the next check a definition to hand
    // straight to the board.
    ASSERT_NE(layer->getSelectedTowerPlaces(), nullptr);
    EXPECT_FALSE(layer->getGameBoard().createTower("s_arrow", layer->getSelectedTowerPlaces()->definition()));
    EXPECT_EQ(money(kScoreSilver), 100);
}

TEST_F(ScreenTest, TheTowerMenuFollowsTheTappedTower)
{
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    MenuTower* menu = layer->getMenuTower();
    tapMap(kOpenPlace);
    ASSERT_FALSE(menu->isHidden());
    EXPECT_EQ(layer->getSelectedUnit(), tower);
    EXPECT_FALSE(layer->radiusTowerIsHiden()) << "its range is shown";
    tapMap(kOpenPlace);
    EXPECT_TRUE(menu->isHidden()) << "a second tap on the same tower closes it";
    EXPECT_TRUE(layer->radiusTowerIsHiden());
}

TEST_F(ScreenTest, ATowerThatOffersNoUpgradeNeverShowsTheUpgradeButtons)
{
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    tower->getParamCollection()["showmenu_upgrade"] = "no";
    MenuTower* menu = layer->getMenuTower();
    // 500 silver covers the upgrade price of 135 and 10 does not, so the two rounds would
    // otherwise show the normal button and then the grey one.
    for (int silver : {500, 10}) {
        SCOPED_TRACE(silver);
        setSilver(silver);
        // The menu is still open in the second round, and another tap on the same tower would
        // close it.
        if (menu->isHidden())
            tapMap(kOpenPlace);
        ASSERT_FALSE(menu->isHidden());
        EXPECT_FALSE(menu->getItem("upgrade")->isVisible());
        EXPECT_FALSE(menu->getItem("upgrade_un")->isVisible());
        EXPECT_TRUE(menu->getItem("sell")->isVisible());
    }
}

TEST_F(ScreenTest, AShotLeavingTheTowerDoesNotHideItFromTheFinger)
{
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    // Any unit file will do: the type is what makes it a shot.
    IntrusivePtr<Unit> shot = Unit::create("ini/units/towers", "s_arrow1.xml");
    ASSERT_TRUE(shot);
    shot->setType(UnitType::bullet);
    // The tap below lands about 10 from the shot and 12 from the tower's point, so choosing the
    // nearest unit without regard to its type would pick the shot.
    shot->setPosition(kOpenPlace + Vec2(10, 10));
    layer->addObject(shot.get(), 0);

    tapMap(kOpenPlace + Vec2(12, 0));
    EXPECT_FALSE(layer->getMenuTower()->isHidden());
    EXPECT_EQ(layer->getSelectedUnit(), tower);
}

// The wave icon stands where the map's edge holds it, over whatever menu is open there.
TEST_F(ScreenTest, AnOpenTowerMenuIsAboveTheWaveIconAndTakesTheTap)
{
    ASSERT_NE(buildArrow(), nullptr);
    setSilver(500);
    tapMap(kOpenPlace);
    MenuTower* menu = layer->getMenuTower();
    ASSERT_FALSE(menu->isHidden());
    ASSERT_FALSE(layer->getWaveIcons().empty());
    kxMenuItem* upgrade = menu->getItem("upgrade");
    ASSERT_TRUE(upgrade && upgrade->isVisible());
    engine::Node* icon = layer->getWaveIcons().icons().front().node.get();
    icon->setVisible(true);
    // The button's centre is a world point, so it is converted into the space of the icon's parent
    // to put the icon exactly over the button.
    icon->setPosition(icon->getParent()->convertToNodeSpace(centreOf(upgrade)));

    // One tap has two possible takers: the icon would call the wave and empty the list, while the
    // button shows the confirm.
    sw_test::tap(centreOf(upgrade));
    EXPECT_FALSE(layer->getWaveIcons().empty()) << "the wave was called";
    EXPECT_TRUE(menu->getItem("confirm")->isVisible()) << "the upgrade was not armed";
}

// Silver pays first: what the crowns would pay shows on the upgrade before its confirm.
TEST_F(ScreenTest, TheCrownPartOfAnUpgradeShowsBeforeTheConfirm)
{
    ASSERT_NE(buildArrow(), nullptr);
    // The tag is fetched anew on each call, so the checks hold even if a change of money makes the
    // menu replace it.
    auto crowns = [this]() -> const engine::Node* {
        return layer->getMenuTower()->getItem("upgrade")->getChildByName("crowns");
    };
    struct Case {
        int silver, gold;
        const char* shown; // nullptr: no crown tag
    };
    // The fixture's arrow upgrades for 135.
    const Case cases[] = {{200, 500, nullptr}, {135, 500, nullptr}, {100, 500, "35"}, {0, 500, "135"}};
    // The crown part is the price less the silver: 135 - 100 gives 35, and 135 - 0 gives 135.
    // Exactly 135 silver leaves nothing over, so the tag is hidden, as it is with 200.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.silver << " silver, " << c.gold << " gold");
        setSilver(c.silver);
        ScoreCounter::shared().setMoney(kScoreGold, c.gold, false);
        if (layer->getMenuTower()->isHidden())
            tapMap(kOpenPlace);
        ASSERT_FALSE(layer->getMenuTower()->isHidden());
        ASSERT_NE(crowns(), nullptr);
        EXPECT_EQ(crowns()->isVisible(), c.shown != nullptr);
        if (c.shown) {
            auto* amount = dynamic_cast<const engine::Label*>(crowns()->getChildByName("amount"));
            ASSERT_NE(amount, nullptr);
            EXPECT_EQ(amount->getString(), c.shown);
        }
    }
    // Arming the upgrade keeps it in view beside the confirm.
    tapItem(layer->getMenuTower()->getItem("upgrade"));
    // The last case left 0 silver and 500 gold, so this upgrade would be paid wholly in gold and
    // the tag has to stay visible.
    EXPECT_TRUE(layer->getMenuTower()->getItem("confirm")->isVisible());
    EXPECT_TRUE(crowns()->isVisible());
    EXPECT_EQ(money(kScoreGold), 500) << "nothing is paid before the confirm";
}

// A shot takes its tower's type while it bursts: a tap on the burst is no tap on a tower.
TEST_F(ScreenTest, ABurstingShotAwayFromItsTowerOpensNoPanel)
{
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    const Vec2 burst = kOpenPlace + Vec2(0, 300);
    IntrusivePtr<Bullet> shot = Bullet::create("ini/units/towers/s_arrow1.xml", tower, nullptr, 0, burst);
    ASSERT_TRUE(shot);
    // With the type set to tower, the type alone can no longer tell the shot from a real tower.
    // The tap falls exactly on the shot and 300 away from the tower that fired it.
    shot->setType(UnitType::tower);
    layer->addObject(shot.get(), 0);

    tapMap(burst);
    EXPECT_TRUE(layer->getMenuTower()->isHidden());
    EXPECT_EQ(layer->getSelectedUnit(), nullptr);
}

// A place answers a tap on its pad, not one on the road a finger's width beside it.
TEST_F(ScreenTest, APlaceAnswersOnlyTapsOnItsPad)
{
    struct Case {
        Vec2 by;
        bool opens;
    };
    const Case cases[] = {{{0, 0}, true}, {{40, 0}, true}, {{0, 25}, true}, {{0, 80}, false}, {{-80, 0}, false},
                          {{50, 35}, false}};
    // The pad takes taps 40 to the side and 25 up, but not 80 to the left or 80 up. The last case,
    // at (50, 35), is about 61 from the centre and also misses.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.by.x << "," << c.by.y);
        tapMap(kOpenPlace + c.by);
        EXPECT_EQ(!layer->getMenuCreateTower()->isHidden(), c.opens);
        // A menu that opened is closed by a second tap on the place, so the next case starts from
        // a hidden menu and its tap counts as a first one.
        if (!layer->getMenuCreateTower()->isHidden()) {
            settle();
            tapMap(kOpenPlace);
        }
        settle();
        ASSERT_TRUE(layer->getMenuCreateTower()->isHidden());
    }
}

TEST_F(ScreenTest, ATapOnATowerBesideAPlaceOpensTheTowerMenuOnly)
{
    Unit* tower = buildArrow();
    ASSERT_NE(tower, nullptr);
    TowerPlaseDef near;
    near.position = kOpenPlace + Vec2(140, 0);
    layer->addTowerPlace(near);
    // The new place must be findable at its own point; otherwise the empty selection at the end
    // would prove nothing about the tower coming first.
    ASSERT_NE(layer->getTowerPlaceInLocation(near.position), nullptr);

    // Within the tower's reach and within the neighbouring place's.
    tapMap(kOpenPlace + Vec2(45, 0));
    EXPECT_FALSE(layer->getMenuTower()->isHidden());
    EXPECT_EQ(layer->getMenuTower()->getUnit(), tower);
    EXPECT_TRUE(layer->getMenuCreateTower()->isHidden());
    EXPECT_EQ(layer->getSelectedTowerPlaces(), nullptr);
}

} // namespace
} // namespace screen_test
