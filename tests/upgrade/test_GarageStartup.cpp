/*
 * Checks that launching the app completes a garage purchase that was paid for but not yet learned,
 * and that the launch registers the garage's node types with the object factory.
 */
#include "UpgradeFixture.h"

#include "app/GameApp.h"

#include <gtest/gtest.h>

namespace {

TEST_F(UpgradeTest, StartUpFinishesACutShortPurchaseAndBooksTheGarage)
{
    setCrystals(10);
    UserData& data = UserData::shared();
    data.write(UpgradePurchase::kPendingUnit, "mortar");
    data.write(UpgradePurchase::kPendingUpgrade, "mortar_cost");
    ScoreCounter::shared().subMoney(kScoreCrystals, 3, true);
    // Stand-ins, so only the launch can put the garage's types back.
    auto& factory = kxObjectFactory::shared();
    factory.book<engine::Node>("upgradelayer");
    factory.book<engine::Node>("garage_button");

    __userdata::reset();
    auto app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
    ASSERT_TRUE(app->applicationDidFinishLaunching());
    EXPECT_TRUE(learned("mortar", "mortar_cost"));
    // The 10 set at the start less the 3 taken before the launch: finishing the purchase must not
    // charge again.
    EXPECT_EQ(crystals(), 7);
    // The pending mark must be emptied once the purchase is done.
    EXPECT_EQ(UserData::shared().get_str(UpgradePurchase::kPendingUnit), "");
    EXPECT_TRUE(factory.build<UpgradeLayer>("upgradelayer"));
    EXPECT_TRUE(factory.build<GarageButton>("garage_button"));
    auto button = xmlLoader::load_node<GarageButton>("ini/upgrade/garage_button.xml");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getParamCollection().get("path_to_notification"), "badge");
}

} // namespace
