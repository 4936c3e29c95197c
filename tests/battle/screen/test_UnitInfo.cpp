// Icons of units met for the first time: one a unit name, stacked down the
// right edge, closing up when one is opened.
#include "tests/battle/screen/ScreenFixture.h"

namespace screen_test {
namespace {

TEST_F(ScreenTest, EachNewUnitGetsOneIconDownTheRightEdge)
{
    auto creep = Unit::create("ini/units", "b_creep.xml");
    auto tower = Unit::create("ini/units/towers", "s_arrow1.xml");
    ASSERT_TRUE(creep && tower);
    layer->onCreateUnit(creep.get());
    layer->onCreateUnit(creep.get());
    layer->onCreateUnit(tower.get());
    stepSeconds(1);
    std::vector<engine::Node*> icons = layer->getUnitInfoIcons();
    ASSERT_EQ(icons.size(), 2u) << "one icon a unit name";
    const float x = engine::Director::shared().getVisibleSize().width - 50;
    EXPECT_EQ(icons[0]->getPosition(), Vec2(x, 550));
    EXPECT_EQ(icons[1]->getPosition(), Vec2(x, 475));
    EXPECT_EQ(UserData::shared().get_str("createdunits"), "b_creep,s_arrow");
    EXPECT_TRUE(UserData::shared().get<bool>("showunitinfo_b_creep", false));

    // Opening the first lets the second take its place.
    tapItem(icons[0]->getChildByName("icon"));
    stepSeconds(1.6f);
    icons = layer->getUnitInfoIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_LT(icons[0]->getPosition().distance(Vec2(x, 550)), 0.5f);
}

TEST_F(ScreenTest, AUnitWithoutAPageGetsNoIcon)
{
    auto tower = Unit::create("ini/units/towers", "s_cannon1.xml");
    ASSERT_TRUE(tower);
    layer->onCreateUnit(tower.get());
    EXPECT_TRUE(layer->getUnitInfoIcons().empty());
    EXPECT_EQ(UserData::shared().get_str("createdunits"), "");
}

} // namespace
} // namespace screen_test
