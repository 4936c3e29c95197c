/*
 * Checks the garage through a real launch and through a menu button, instead of building the
 * screen by hand. One test leaves a half-finished purchase in the user data, runs the launch and
 * expects the purchase completed and the garage's types bookable by name. The other loads a map
 * holding the button template, presses the button and looks for the garage among the scene's
 * children.
 */
#include "tests/progress/screen/UpgradeFixture.h"

#include "app/GameApp.h"
#include "framework/SmartScene.h"

#include <gtest/gtest.h>

namespace {

TEST_F(UpgradeTest, StartUpFinishesACutShortPurchaseAndBooksTheGarage)
{
    setCrystals(10);
    UserData& data = UserData::shared();
    data.write(UpgradePurchase::kPendingUnit, "mortar");
    data.write(UpgradePurchase::kPendingUpgrade, "mortar_cost");
    // The record is written first, so the save made with the crystals also holds it; the launch
    // finds both.
    ScoreCounter::shared().subMoney(kScoreCrystals, 3, true);
    // Stand-ins, so only the launch can put the garage's types back.
    auto& factory = kxObjectFactory::shared();
    factory.book<engine::Node>("upgradelayer");
    factory.book<engine::Node>("garage_button");

    __userdata::reset();
    auto app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_TRUE(learned("mortar", "mortar_cost"));
    // 10 - 3 = 7: finishing the purchase must not charge a second time, which would leave 4.
    EXPECT_EQ(crystals(), 7);
    EXPECT_EQ(UserData::shared().get_str(UpgradePurchase::kPendingUnit), "");
    EXPECT_TRUE(factory.build<UpgradeLayer>("upgradelayer"));
    EXPECT_TRUE(factory.build<GarageButton>("garage_button"));
    auto button = xmlLoader::load_node<GarageButton>("ini/upgrade/garage_button.xml");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getParamCollection().get("path_to_notification"), "badge");
}

// As a map puts it in one of its menus.
TEST_F(UpgradeTest, TheGarageButtonFromItsTemplateOpensTheGarage)
{
    pugi::xml_document doc;
    doc.load_string(R"(<map type="layerext"><children><node type="menuext" name="menu"><children>
  <node template="ini/upgrade/garage_button.xml" pos="200x100"/>
</children></node></children></map>)");
    auto map = LayerExt::create();
    map->load(doc.first_child());
    auto scene = SmartScene::create(map.get());
    engine::Director::shared().runWithScene(scene.get());
    stepFrames(1);
    // The map gives the node no name, so "garage" has to come from the template.
    auto* button = dynamic_cast<GarageButton*>(map->getChildByPath("menu/garage"));
    ASSERT_NE(button, nullptr);

    button->activate();
    stepFrames(1);
    UpgradeLayer* garage = nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* layer = dynamic_cast<UpgradeLayer*>(child))
            garage = layer;
    ASSERT_NE(garage, nullptr);
    EXPECT_EQ(garage->selectedUnit(), "scorp");
}

} // namespace
