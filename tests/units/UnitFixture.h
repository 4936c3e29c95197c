// Units on their own: a board stand-in that records what units ask of it,
// the unit files of tests/data/units searched before the content, and every
// node event of the test files recorded by name.
#pragma once
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudio.h"
#include "engine/resources/FileUtils.h"
#include "framework/AudioEngine.h"
#include "framework/Events.h"
#include "framework/xmlLoader.h"
#include "progress/model/DataStorage.h"
#include "tests/support/Headless.h"
#include "units/Unit.h"
#include "units/UnitBoard.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace units_test {

using engine::IntrusivePtr;

class RecordingBoard : public UnitBoard {
public:
    void addUnit(const IntrusivePtr<Unit>& unit) override
    {
        unit->setBoard(this);
        units.push_back(unit);
    }
    void death(Unit* unit) override
    {
        deaths.push_back(unit);
        // The board's rule: what leaves its list goes at the frame's end.
        engine::eraseAtFrameEnd(units, unit);
        unit->removeFromParent();
    }
    [[nodiscard]] bool isOnBoard(const Unit* unit) const override
    {
        return std::any_of(units.begin(), units.end(), [unit](const auto& u) { return u.get() == unit; });
    }
    void applyDamageBySector(Unit* attacker) override { sectorAttackers.push_back(attacker); }
    [[nodiscard]] IntrusivePtr<Unit> getUnitByName(std::string_view name) const override
    {
        for (const auto& u : units)
            if (u->getName() == name)
                return u;
        return nullptr;
    }
    void createEffect(Unit* shooter, Unit* target, std::string_view effect) override
    {
        effects.emplace_back(effect);
    }
    void addObject(engine::Node* node, int zOrder) override { objects.emplace_back(node); }

    std::vector<IntrusivePtr<Unit>> units;
    // Plain pointers that keep nothing alive: compare them, but do not follow them once the unit
    // may be gone.
    std::vector<Unit*> deaths;
    std::vector<Unit*> sectorAttackers;
    std::vector<std::string> effects;
    std::vector<IntrusivePtr<engine::Node>> objects;
};

class UnitTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().setSearchPaths({dataPath("units"), ""});
        DataStorage::shared().load("ini/data.xml");
        xmlLoader::macros::set("sound_dir", "audio/sound/");
        xmlLoader::macros::set("sound_ext", ".mp3");
        EventStatisticAccumulate::Accumulate = [this](const std::string& name, const ParamCollection&, bool) {
            events.push_back(name);
        };
        AudioEngine::shared();
        auto player = std::make_unique<engine::NullAudio>();
        m_player = player.get();
        engine::AudioEngine::setBackend(std::move(player));
        AudioEngine::shared().update(0);
    }

    void TearDown() override
    {
        EventStatisticAccumulate::Accumulate = nullptr;
        engine::AudioEngine::setBackend(nullptr);
        HeadlessTest::TearDown();
    }

    // A unit of the stand-in board.
    IntrusivePtr<Unit> make(std::string_view file, Unit* pair = nullptr)
    {
        return Unit::create("ini/units", file, pair, &board);
    }

    // The board's part of a frame for these units, then the engine's (actions).
    void frames(std::initializer_list<Unit*> units, int count, float dt = sw_test::kFrame)
    {
        // Audio and the director advance once a frame however many units are given; 60 frames at
        // the default step make one second.
        for (int i = 0; i < count; ++i) {
            for (Unit* unit : units)
                unit->update(dt);
            AudioEngine::shared().update(dt);
            stepFrames(1, dt);
        }
    }

    // Takes the events recorded so far.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }

    engine::NullAudio& player() { return *m_player; }
    // Looped effects the audio device is playing now.
    size_t liveLoops() const
    {
        // Effects that play once are skipped, so a loop left running after its unit is gone shows
        // up as a count above zero.
        size_t n = 0;
        for (int id : m_player->activeEffects())
            n += m_player->isEffectLooped(id) ? 1 : 0;
        return n;
    }

    RecordingBoard board;
    std::vector<std::string> events;

private:
    engine::NullAudio* m_player = nullptr;
};

} // namespace units_test
