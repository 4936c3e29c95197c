// The bonus-item panel on the battle screen: choosing an item, dropping it
// on the map with a tap, and the stock it spends only when the map takes it.
#include "tests/screen/ScreenFixture.h"

#include "engine/nodes/Label.h"
#include "framework/MenuItemCooldown.h"

namespace screen_test {
namespace {

// Runs the bonus-item panel inside a started level with one bomb in stock and checks when that
// stock is spent. The set-up starts the first wave and replaces the creation of items by a hook,
// which keeps each request in asked and answers with accept. A test chooses the item, touches the
// map or a menu, and then compares the panel's state, the requests kept and the count in the user
// data.
class BoxMenuTest : public ScreenTest {
public:
    void SetUp() override
    {
        ScreenTest::SetUp();
        UserData::shared().bonusitem_add("bomb", 1);
        panel = layer->getBoxMenu();
        ASSERT_NE(panel, nullptr);
        // The hook reads accept at the moment of the request, so a test can change the map's
        // answer between two taps.
        GameLayer::CreateBonusItemHook = [this](GameBoard&, const Vec2& point, const std::string& name) {
            asked.push_back({name, point});
            return accept;
        };
        // The first wave's start readies the items.
        layer->startWave(0);
        stepFrames(1);
        stepSeconds(0.6f);
        panel->displayCountItems();
    }
    void TearDown() override
    {
        // The hook is static and holds this fixture's pointer, so it has to go before the fixture
        // does.
        GameLayer::CreateBonusItemHook = nullptr;
        ScreenTest::TearDown();
    }

    [[nodiscard]] std::string countShown() const
    {
        auto* label = dynamic_cast<engine::Label*>(panel->getChildByPath("bomb/count"));
        return label ? label->getString() : "<no label>";
    }

    struct Ask {
        std::string name;
        Vec2 point;
    };
    BoxMenu* panel = nullptr;
    std::vector<Ask> asked;
    bool accept = true;
};

TEST_F(BoxMenuTest, AnItemTheMapTakesSpendsItsStock)
{
    ASSERT_EQ(panel->getState(), BoxMenu::open) << "a level past the first opens the panel with the first wave";
    EXPECT_EQ(countShown(), "1");
    panel->choose("bomb");
    ASSERT_EQ(panel->getState(), BoxMenu::wait);
    tapMap({600, 500});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].name, "bomb");
    EXPECT_LT(asked[0].point.distance({600, 500}), 1.f) << "asked at the map point of the tap";
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 0);
    EXPECT_EQ(countShown(), "0");
    EXPECT_FALSE(panel->itemNode("bomb")->isEnabled()) << "no stock left";
    EXPECT_EQ(panel->getState(), BoxMenu::open);
}

TEST_F(BoxMenuTest, AnItemTheMapRefusesOrADragDropsCostsNothing)
{
    accept = false;
    panel->choose("bomb");
    tapMap({600, 500});
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1);

    accept = true;
    panel->choose("bomb");
    // With accept true again, an unchanged stock can only mean that nobody asked. The finger
    // travels 80 in two moves before it lifts, which makes the touch a scroll instead of a tap.
    sw_test::Finger finger(screenOf({600, 500}));
    finger.moveBy({0, 40});
    finger.moveBy({0, 40});
    finger.up();
    stepFrames(1);
    EXPECT_EQ(asked.size(), 1u) << "a scroll asks for nothing";
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1);
    EXPECT_FALSE(layer->hasPendingBonusItem());
}

TEST_F(BoxMenuTest, AnItemAskedForByATouchAMenuTookIsNotDroppedByTheNextTap)
{
    // The build menu must be open before the item is chosen, so that the next touch lands on its
    // tower button.
    tapMap(kOpenPlace);
    settle();
    panel->choose("bomb");
    // The panel asks for the item, but the build menu takes the touch: the map never sees it.
    tapItem(layer->getMenuCreateTower()->getTowerItem("s_arrow"));
    tapMap({600, 500});
    EXPECT_TRUE(asked.empty()) << "asked at " << (asked.empty() ? Vec2() : asked[0].point).x;
    EXPECT_EQ(UserData::shared().bonusitem_count("bomb"), 1);
}

TEST_F(BoxMenuTest, ChoosingTheChosenItemAgainPutsItBack)
{
    panel->choose("bomb");
    EXPECT_EQ(panel->getChosen(), "bomb");
    panel->choose("bomb");
    EXPECT_EQ(panel->getState(), BoxMenu::open);
    EXPECT_TRUE(panel->getChosen().empty());
    panel->closePanel();
    EXPECT_EQ(panel->getState(), BoxMenu::close);
}

} // namespace
} // namespace screen_test
