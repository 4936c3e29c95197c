// A battle screen running the fixture level of tests/data/screen (two
// places, one locked; towers costing 50/135, 1500 and an excluded one at 30)
// with a fresh user data and counters, past the camera flight so touches
// reach the map.
#pragma once
#include "battle/BattleEvents.h"
#include "battle/WaveGenerator.h"
#include "battle/score/Achievements.h"
#include "battle/score/ScoreCounter.h"
#include "battle/screen/GameLayer.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/kxMenuItem.h"
#include "framework/kxObjectFactory.h"
#include "progress/model/DataStorage.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/FreshBattle.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"
#include "units/Unit.h"
#include "units/kxUnitInfo.h"

namespace screen_test {

using engine::IntrusivePtr;
using engine::Vec2;

inline const Vec2 kOpenPlace{400, 350};
inline const Vec2 kLockedPlace{800, 350};

class ScreenTest : public sw_test::HeadlessTest {
public:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().setSearchPaths({dataPath("screen"), dataPath("board"), ""});
        sw_test::freshBattle("ini/screen_data.xml");
        registerBattleEvents(kxObjectFactory::shared());
        scene = runEmptyScene();
        layer = GameLayer::create();
        ASSERT_TRUE(layer);
        scene->addChild(layer.get());
        layer->getGameBoard().loadLevel(100, GameMode::normal);
        // The wave icon starts the camera flight; touches reach the map once it lands.
        stepSeconds(1.2f);
    }

    void TearDown() override
    {
        layer->removeFromParent();
        layer.reset();
        sw_test::freshBattle();
        HeadlessTest::TearDown();
    }

    [[nodiscard]] static int money(int id) { return ScoreCounter::shared().getMoney(id); }
    static void setSilver(int value) { ScoreCounter::shared().setMoney(kScoreSilver, value, false); }

    [[nodiscard]] Vec2 screenOf(const Vec2& mapPoint) const
    {
        return layer->convertToWorldSpace(layer->mapToScreen(mapPoint));
    }
    void tapMap(const Vec2& mapPoint)
    {
        sw_test::tap(screenOf(mapPoint));
        stepFrames(1);
    }
    [[nodiscard]] static Vec2 centreOf(const engine::Node* node)
    {
        const engine::Size size = node->getContentSize();
        return node->convertToWorldSpace({size.width / 2, size.height / 2});
    }
    void tapItem(const engine::Node* item)
    {
        ASSERT_NE(item, nullptr);
        sw_test::tap(centreOf(item));
        stepFrames(1);
    }
    // Lets a menu's lock time pass so the next tap is not swallowed by it.
    void settle() { stepSeconds(0.6f); }

    [[nodiscard]] Unit* towerAt(const Vec2& point) const
    {
        for (const auto& unit : layer->getGameBoard().getUnits())
            if (unit->getType() == UnitType::tower && unit->getPosition().distance(point) < 1)
                return unit.get();
        return nullptr;
    }

    // Through the menus, as the player does: place, tower, confirm.
    Unit* buildArrow()
    {
        tapMap(kOpenPlace);
        settle();
        tapItem(layer->getMenuCreateTower()->getTowerItem("s_arrow"));
        tapItem(layer->getMenuCreateTower()->getConfirm());
        settle();
        return towerAt(kOpenPlace);
    }

    engine::Scene* scene = nullptr;
    IntrusivePtr<GameLayer> layer;
};

} // namespace screen_test
