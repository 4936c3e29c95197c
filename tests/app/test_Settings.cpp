// The settings window of the map and the battle's pause window, driven by
// touches as a player drives them: the volume sliders set the mixer and the
// switches follow them, and the language button re-letters the open screen.
#include "app/GameApp.h"
#include "battle/screen/GamePauseLayer.h"
#include "engine/audio/AudioEngine.h"
#include "engine/nodes/Label.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "framework/AudioEngine.h"
#include "framework/Language.h"
#include "framework/VolumeSlider.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <string>

namespace {
using engine::IntrusivePtr;

class SettingsTest : public sw_test::HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        stepFrames(2);
    }
    void TearDown() override
    {
        AudioEngine::shared().setSoundVolume(AudioEngine::kFullVolume);
        AudioEngine::shared().setMusicVolume(AudioEngine::kFullVolume);
        Language::shared().set("en");
        engine::Director::shared().reset();
        app = nullptr;
        __userdata::reset();
        HeadlessTest::TearDown();
    }
    GamePauseLayer* open(const char* path)
    {
        auto layer = GamePauseLayer::create(path);
        EXPECT_TRUE(layer) << path;
        engine::Director::shared().getRunningScene()->addChild(layer.get(), 100);
        stepFrames(1);
        return layer.get();
    }
    // The world point at a share (0 to 1) of the slider's length.
    static engine::Vec2 along(VolumeSlider& slider, float share)
    {
        const engine::Size size = slider.getContentSize();
        return slider.convertToWorldSpace(engine::Vec2(size.width * share, size.height / 2));
    }
    static bool visible(GamePauseLayer& layer, const char* path)
    {
        engine::Node* node = layer.getChildByPath(path);
        return node && node->isVisible();
    }
    IntrusivePtr<GameApp> app;
};

TEST_F(SettingsTest, VolumeSlidersSetTheMixerAndKeepTheVolumeWithTheSwitchesFollowing)
{
    for (const char* path : {"ini/layers/settings.xml", "ini/gamescene/pause.xml"}) {
        GamePauseLayer* layer = open(path);
        auto* music = dynamic_cast<VolumeSlider*>(layer->getChildByPath("music_volume"));
        auto* sound = dynamic_cast<VolumeSlider*>(layer->getChildByPath("sound_volume"));
        ASSERT_TRUE(music && sound) << path;
        EXPECT_EQ(music->getPercent(), 100) << path;

        sw_test::Finger finger(along(*music, 1.f));
        finger.moveTo(along(*music, 0.f));
        finger.up();
        EXPECT_FLOAT_EQ(engine::AudioEngine::shared().getMusicVolume(), 0.f) << path;
        EXPECT_EQ(UserData::shared().commondata_get<int>("music_volume", -1), 0) << path;
        EXPECT_FALSE(UserData::shared().commondata_get<bool>("music_enabled", true)) << "derived from the volume";
        EXPECT_TRUE(visible(*layer, "menu/music_off")) << path;
        EXPECT_FALSE(visible(*layer, "menu/music_on")) << path;

        sw_test::tap(along(*sound, 0.3f));
        const int kept = sound->getPercent();
        EXPECT_NEAR(kept, 30, 3) << path;
        EXPECT_FLOAT_EQ(engine::AudioEngine::shared().getEffectsVolume(), AudioEngine::kEffectsVolume * kept / 100.f);
        EXPECT_EQ(UserData::shared().commondata_get<int>("sound_volume", -1), kept) << path;

        // The switch off and on again returns to the slider's volume.
        layer->get_callback_by_description("sound_on")(nullptr);
        EXPECT_EQ(sound->getPercent(), 0) << path;
        layer->get_callback_by_description("sound_off")(nullptr);
        EXPECT_EQ(sound->getPercent(), kept) << path;

        // Switched on, the music comes back at the volume it had before 0.
        layer->get_callback_by_description("music_off")(nullptr);
        EXPECT_EQ(music->getPercent(), 100) << path;
        layer->removeFromParent();
        stepFrames(1);
    }
    // A later start hears the stored volume.
    AudioEngine::shared().onCreate();
    EXPECT_EQ(AudioEngine::shared().soundVolume(), UserData::shared().commondata_get<int>("sound_volume", -1));
}

TEST_F(SettingsTest, TheLanguageButtonGoesRoundThePacksAndReLettersTheOpenWindow)
{
    GamePauseLayer* layer = open("ini/layers/settings.xml");
    auto* title = dynamic_cast<engine::Label*>(layer->getChildByPath("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getString(), "Settings");
    const kxCallback next = layer->get_callback_by_description("language");
    next(nullptr);
    EXPECT_EQ(Language::shared().getCurrentLanguage(), "ru");
    EXPECT_EQ(title->getString(), "Настройки");
    auto* close = dynamic_cast<engine::Label*>(layer->getChildByPath("menu/close/normal/text"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->getString(), "Закрыть") << "menu items follow too";
    EXPECT_EQ(UserData::shared().lang_get(), "ru") << "kept for the next start";
    next(nullptr);
    EXPECT_EQ(Language::shared().getCurrentLanguage(), "en") << "round the list";
}

} // namespace
