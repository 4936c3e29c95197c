// Shared set-up of the menu item, text, badge, cooldown and dialog tests: the
// headless engine with tests/data/menuitems in front of the bundled content,
// the fixture's text pack in English, a recording audio player, and a
// running scene to put items on.
#pragma once
#include "engine/audio/AudioEngine.h"
#include "engine/audio/NullAudio.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Scene.h"
#include "framework/AudioEngine.h"
#include "framework/Language.h"
#include "framework/xmlLoader.h"
#include "progress/store/UserData.h"
#include "tests/support/Headless.h"

#include <memory>
#include <string>

namespace sw_test {

inline const std::string kMenuItemsData = std::string(SW_TEST_DATA) + "/menuitems";

class MenuItemsTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        engine::FileUtils::shared().addSearchPath(kMenuItemsData, true);
        xmlLoader::macros::clear();
        xmlLoader::macros::set("sound_button", "audio/sound/button.mp3");
        auto player = std::make_unique<engine::NullAudio>();
        m_player = player.get();
        engine::AudioEngine::setBackend(std::move(player));
        // The wrapper lets a file start once per frame; earlier tests may have started ours.
        ::AudioEngine::shared().update(0);
        UserData::shared().lang_set("en");
        Language::shared().onCreate();
        scene = runEmptyScene();
    }
    void TearDown() override
    {
        scene = nullptr;
        engine::AudioEngine::setBackend(nullptr);
        xmlLoader::macros::clear();
        HeadlessTest::TearDown();
        // Later suites find the bundled texts again.
        UserData::shared().lang_set("");
        Language::shared().onCreate();
    }

    [[nodiscard]] size_t effectsStarted(const std::string& file) const
    {
        size_t count = 0;
        for (const auto& call : m_player->callsOf(engine::AudioCall::Op::PlayEffect))
            count += call.file == file ? 1 : 0;
        return count;
    }
    [[nodiscard]] size_t effectsStarted() const
    {
        return m_player->callsOf(engine::AudioCall::Op::PlayEffect).size();
    }

    engine::Scene* scene = nullptr;

private:
    engine::NullAudio* m_player = nullptr;
};

} // namespace sw_test
