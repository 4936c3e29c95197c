// A board in its plainest screen, with the small units and levels of
// tests/data/board searched before the content, a fresh user data and
// counters, and every statistic event a test unit runs recorded by name.
#pragma once
#include "battle/BattleEvents.h"
#include "battle/ObjectsLayer.h"
#include "battle/WaveGenerator.h"
#include "battle/score/Achievements.h"
#include "battle/score/ScoreCounter.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/Events.h"
#include "framework/kxObjectFactory.h"
#include "progress/model/DataStorage.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/FreshBattle.h"
#include "tests/support/Headless.h"
#include "units/Unit.h"
#include "units/kxUnitInfo.h"

#include <set>
#include <string>
#include <vector>

namespace board_test {

using engine::IntrusivePtr;
using engine::Vec2;

// Records what the board shows.
class RecordingLayer : public ObjectsLayer {
public:
    // One call of createAddMoneyNode, kept without its position, so tests can compare amounts and
    // the onMap flag but not the place.
    struct Money {
        int silver;
        int gold;
        bool onMap;
    };
    void createAddMoneyNode(int silver, int gold, const Vec2& position, bool onMap) override
    {
        money.push_back({silver, gold, onMap});
    }
    // The base method is not called, so in tests the count is the sole effect of this override.
    void onPlayerDamaged() override { ++playerDamaged; }
    void onWaveFinished() override
    {
        ++wavesFinished;
        // Unlike the other overrides, this one passes the call on, so the layer's own handling of
        // a finished wave still runs.
        ObjectsLayer::onWaveFinished();
    }
    // Keeps the name and not the pointer, so the record stays readable after the unit is gone.
    void onCreateUnit(Unit* unit) override { created.push_back(unit->getName()); }

    std::vector<Money> money;
    std::vector<std::string> created;
    int playerDamaged = 0;
    int wavesFinished = 0;
};

class BoardTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().setSearchPaths({dataPath("board"), ""});
        sw_test::freshBattle("ini/board_data.xml");
        registerBattleEvents(kxObjectFactory::shared());
        // Captures this fixture in a static hook, which is why TearDown has to clear it. Repeated
        // events stay in the list in the order they ran.
        EventStatisticAccumulate::Accumulate = [this](const std::string& name, const ParamCollection&, bool) {
            events.push_back(name);
        };
        scene = runEmptyScene();
        layer = engine::make_intrusive<RecordingLayer>();
        scene->addChild(layer.get());
    }

    void TearDown() override
    {
        layer->removeFromParent();
        layer.reset();
        // Must happen before the fixture is destroyed, or a later event would push into a dead
        // vector.
        EventStatisticAccumulate::Accumulate = nullptr;
        sw_test::freshBattle();
        HeadlessTest::TearDown();
    }

    GameBoard& board() { return layer->getGameBoard(); }

    // Loads a level given as text under index 100.
    void load(const std::string& xml, GameMode mode = GameMode::normal)
    {
        ASSERT_TRUE(doc.load_string(xml.c_str())) << xml;
        board().loadLevel(100, mode, doc.document_element(), "test map");
    }

    // The player calls the waiting wave.
    void callWave()
    {
        // A failed ASSERT leaves just this helper, which keeps startWave(0) from running with no
        // waiting wave. The calling test itself goes on.
        ASSERT_FALSE(layer->getWaveCalls().empty());
        layer->startWave(0);
    }

    [[nodiscard]] static int progress(std::string_view achievement)
    {
        const Achievements::Info* info = Achievements::shared().find(achievement);
        // -1 marks an unknown name, to tell it from a known achievement whose progress is still 0.
        return info ? info->progress : -1;
    }

    [[nodiscard]] static int money(int id) { return ScoreCounter::shared().getMoney(id); }

    [[nodiscard]] int countOnField(std::string_view name) const
    {
        int n = 0;
        // The comparison adds 1 or 0. Units already moved to getDyingUnits() are not counted.
        for (const auto& unit : layer->getGameBoard().getUnits())
            n += unit->getName() == name;
        return n;
    }

    engine::Scene* scene = nullptr;
    IntrusivePtr<RecordingLayer> layer;
    // pugixml nodes are handles into their document, so it lives as long as the fixture. A second
    // load() replaces the tree and invalidates nodes taken from the first.
    pugi::xml_document doc;
    std::vector<std::string> events;
};

// One earth route straight across the map.
inline constexpr const char* kOneRoute = R"(
  <routes><route name="0"><main><point x="100" y="400"/><point x="900" y="400"/></main></route></routes>)";

} // namespace board_test
