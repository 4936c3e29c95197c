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
#include "framework/InterfaceScale.h"
#include "framework/Language.h"
#include "framework/VolumeSlider.h"
#include "framework/kxMenuItem.h"
#include "progress/screen/WorldMapScene.h"
#include "units/IndicatorNode.h"
#include "units/Palette.h"
#include "progress/store/UserData.h"
#include "progress/store/UserDataFile.h"
#include "tests/support/Headless.h"
#include "tests/support/Touches.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
using engine::IntrusivePtr;

// Launches the real app for each test and opens windows over its running scene. Volumes, language
// and user data live in singletons, so whatever a test changes must be put back in TearDown.
class SettingsTest : public sw_test::HeadlessTest {
protected:
    // Two frames run after the launch, so the start scene has been updated before a test adds a
    // window to it.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        __userdata::reset();
        app = IntrusivePtr<GameApp>::adopt(new GameApp(false));
        ASSERT_TRUE(app->applicationDidFinishLaunching());
        stepFrames(2);
    }
    // Order matters: volumes and language are restored while the app still exists, then the
    // Director lets go of its scenes, then the app goes. The user data is reset after the volume
    // calls, so values cached by them do not reach the next test.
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
    // Returns a plain pointer: the running scene keeps the layer alive once it is added, so the
    // pointer holds until the layer is removed from its parent. The frame stepped here lets the
    // window update before it is touched.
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
        // Works in the slider's own space and converts at the end, so the window's position and
        // scale are accounted for. On a slider 200 wide, a share of 0.3 is the point 60 along, at
        // half height.
        const engine::Size size = slider.getContentSize();
        return slider.convertToWorldSpace(engine::Vec2(size.width * share, size.height / 2));
    }
    // A path that leads to no node counts as not visible, so a check for "hidden" is paired with
    // one that its counterpart is shown.
    static bool visible(GamePauseLayer& layer, const char* path)
    {
        engine::Node* node = layer.getChildByPath(path);
        return node && node->isVisible();
    }
    IntrusivePtr<GameApp> app;
};

TEST_F(SettingsTest, VolumeSlidersSetTheMixerAndKeepTheVolumeWithTheSwitchesFollowing)
{
    // Both windows share the stored volumes, so the second round starts from what the first left.
    // The music is back at 100 by the end of a round, which the first check of the next one relies
    // on.
    for (const char* path : {"ini/layers/settings.xml", "ini/gamescene/pause.xml"}) {
        GamePauseLayer* layer = open(path);
        auto* music = dynamic_cast<VolumeSlider*>(layer->getChildByPath("music_volume"));
        auto* sound = dynamic_cast<VolumeSlider*>(layer->getChildByPath("sound_volume"));
        ASSERT_TRUE(music && sound) << path;
        EXPECT_EQ(music->getPercent(), 100) << path;

        // The press lands at the full end, so the volume before the drag to 0 stays 100. The last
        // switch check of the round expects exactly that value back.
        sw_test::Finger finger(along(*music, 1.f));
        finger.moveTo(along(*music, 0.f));
        finger.up();
        EXPECT_FLOAT_EQ(engine::AudioEngine::shared().getMusicVolume(), 0.f) << path;
        // The fallback of -1 is no valid volume, so a key that was never written cannot pass for a
        // stored 0.
        EXPECT_EQ(UserData::shared().commondata_get<int>("music_volume", -1), 0) << path;
        EXPECT_FALSE(UserData::shared().commondata_get<bool>("music_enabled", true)) << "derived from the volume";
        EXPECT_TRUE(visible(*layer, "menu/music_off")) << path;
        EXPECT_FALSE(visible(*layer, "menu/music_on")) << path;

        sw_test::tap(along(*sound, 0.3f));
        // A touch need not land on an exact percent, so the slider may be up to 3 off from 30. The
        // value it settled on is what the later checks compare with exactly.
        const int kept = sound->getPercent();
        EXPECT_NEAR(kept, 30, 3) << path;
        // The mixer gets a share of the effects ceiling and not the bare percent: a slider at 30
        // gives 0.3 * kEffectsVolume.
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

TEST_F(SettingsTest, TheColourBlindSwitchKeepsItsChoiceAndNewHealthBarsTakeItsPalette)
{
    // Apart means apart: no colour of one set is in the other.
    const Palette& usual = paletteFor(false);
    const Palette& apart = paletteFor(true);
    // Pointers to members let one loop compare the same field in both palettes.
    for (auto field : {&Palette::healthLeft, &Palette::healthLost, &Palette::rangeTint, &Palette::beam})
        EXPECT_NE(usual.*field, apart.*field);
    // Inside the colour-blind set, the two parts of a health bar must still differ from each
    // other.
    EXPECT_NE(apart.healthLeft, apart.healthLost);

    GamePauseLayer* layer = open("ini/gamescene/pause.xml");
    EXPECT_TRUE(visible(*layer, "menu/colourblind_off"));
    layer->get_callback_by_description("colourblind_off")(nullptr);
    EXPECT_TRUE(UserData::shared().commondata_get<bool>(kColourBlindKey, false));
    EXPECT_TRUE(visible(*layer, "menu/colourblind_on"));
    // Created only after the switch, because the palette is expected on new bars. Child 0 is the
    // back and takes the lost colour; child 1 is the front and takes the colour of the health
    // left.
    auto bar = engine::create<IndicatorNode>();
    ASSERT_TRUE(bar && bar->getChildren().size() == 2);
    EXPECT_EQ(bar->getChildren()[0]->getColor(), apart.healthLost) << "the back";
    EXPECT_EQ(bar->getChildren()[1]->getColor(), apart.healthLeft) << "the front";
    layer->get_callback_by_description("colourblind_on")(nullptr);
    EXPECT_FALSE(UserData::shared().commondata_get<bool>(kColourBlindKey, true));
}

TEST_F(SettingsTest, TheInterfaceScaleGoesRoundItsChoicesAndGrowsButtonsAwayFromTheirCorners)
{
    GamePauseLayer* layer = open("ini/layers/settings.xml");
    auto* button = dynamic_cast<kxMenuItem*>(layer->getChildByPath("menu/ui_scale"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->getText(), "100%");
    // Four presses go once round the three choices and one further, which proves the wrap and ends
    // on 125, a value that differs from the initial 100.
    for (const char* shown : {"125%", "150%", "100%", "125%"}) {
        layer->get_callback_by_description("ui_scale")(nullptr);
        EXPECT_EQ(button->getText(), shown);
    }
    EXPECT_EQ(UserData::shared().commondata_get<int>(kInterfaceScaleKey, 0), 125) << "kept";

    // Written straight to the common data, so the scaling below is tested without the window.
    UserData::shared().commondata_write(kInterfaceScaleKey, 150);
    auto bar = engine::Node::create();
    bar->setContentSize(engine::Size(1000, 600));
    auto nearRight = engine::Node::create();
    // The node sits 60 from the right edge of a bar 1000 wide and 60 from the bottom. At 150 both
    // distances become 90, so x is 1000 - 90 = 910 and y is 90.
    nearRight->setPosition(engine::Vec2(940, 60));
    bar->addChild(nearRight.get());
    scaleChildren(bar.get());
    EXPECT_FLOAT_EQ(nearRight->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(nearRight->getPositionX(), 910.f) << "60 from the right edge is 90 now";
    EXPECT_FLOAT_EQ(nearRight->getPositionY(), 90.f);

    UserData::shared().commondata_write(kInterfaceScaleKey, 7);
    EXPECT_FLOAT_EQ(interfaceScale(), 1.f) << "a stored value that is no choice";
    EXPECT_TRUE(logs.contains("ui_scale is 100, 125 or 150, not 7"));
}

TEST_F(SettingsTest, TheLanguageButtonGoesRoundThePacksAndReLettersTheOpenWindow)
{
    GamePauseLayer* layer = open("ini/layers/settings.xml");
    auto* title = dynamic_cast<engine::Label*>(layer->getChildByPath("title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->getString(), "Settings");
    // Kept by value and called twice, so the second press does not depend on looking the callback
    // up again after the window was re-lettered.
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

// A rectangle in world space from a node's own content box.
engine::Rect worldBox(const engine::Node& node)
{
    const engine::Size size = node.getContentSize();
    const engine::Vec2 a = node.convertToWorldSpace(engine::Vec2(0, 0));
    const engine::Vec2 b = node.convertToWorldSpace(engine::Vec2(size.width, size.height));
    // Taking minima and absolute differences keeps the size positive when a node is mirrored. Only
    // two opposite corners are converted, so the box is exact for nodes that are not rotated.
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

// Every visible text drawn on its parent (its centre inside the parent's box)
// that reaches past the parent's sides, as "text on parent".
void overflowing(const engine::Node& node, std::vector<std::string>& out)
{
    // Leaves out the whole subtree, since children of a hidden node are not drawn either.
    if (!node.isVisible())
        return;
    for (const auto& child : node.getChildren()) {
        auto* label = dynamic_cast<const engine::Label*>(child.get());
        // A parent without width is a mere container and not a plate, so its texts are not
        // measured against it.
        if (label && !label->getString().empty() && node.getContentSize().width > 0) {
            const engine::Rect plate = worldBox(node);
            const engine::Rect text = worldBox(*label);
            const engine::Vec2 centre(text.getMidX(), text.getMidY());
            const bool on = plate.containsPoint(centre);
            // Only the left and right sides count, with one unit of slack on each: on a plate from
            // 0 to 100, a text from -1 to 101 still passes.
            if (on && (text.getMinX() < plate.getMinX() - 1 || text.getMaxX() > plate.getMaxX() + 1))
                out.push_back(label->getString() + " on " + node.getName());
        }
        // Descends into each child, labels included, so every node is in turn treated as the plate
        // for its own texts.
        overflowing(*child, out);
    }
}

TEST_F(SettingsTest, TheMapInRussianKeepsEveryTextOnItsPlate)
{
    // The check itself: a long text on a small plate is caught, a caption under it is not.
    auto plate = engine::Node::create();
    plate->setContentSize(engine::Size(100, 40));
    auto wide = engine::Label::createWithSystemFont("a text far wider than its plate", "Arial", 28);
    wide->setPosition(engine::Vec2(50, 20));
    plate->addChild(wide.get());
    auto caption = engine::Label::createWithSystemFont("a caption under the plate", "Arial", 28);
    // At y = -30 the caption's centre lies below the plate, so it is skipped although it is wider
    // than 100.
    caption->setPosition(engine::Vec2(50, -30));
    plate->addChild(caption.get());
    std::vector<std::string> caught;
    overflowing(*plate, caught);
    // The plate was given no name, so the report ends right after "on ".
    EXPECT_EQ(caught, std::vector<std::string>{"a text far wider than its plate on "});

    auto map = WorldMapScene::create();
    ASSERT_TRUE(map);
    engine::Director::shared().replaceScene(map.get());
    stepFrames(3);
    map->openSettingsLayer();
    stepFrames(30);
    std::vector<std::string> english;
    overflowing(*map, english);
    // The message is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(english.empty()) << english.front();

    auto* settings = map->getChildByName<GamePauseLayer>("settings");
    ASSERT_TRUE(settings);
    settings->get_callback_by_description("language")(nullptr);
    ASSERT_EQ(Language::shared().getCurrentLanguage(), "ru");
    stepFrames(2);
    std::vector<std::string> russian;
    overflowing(*map, russian);
    // Reports each text as its own failure, so one run lists them all.
    for (const std::string& fault : russian)
        ADD_FAILURE() << fault;
    auto* title = dynamic_cast<engine::Label*>(settings->getChildByPath("title"));
    ASSERT_TRUE(title);
    // Confirms that the window really changed its texts, without which the overflow check would
    // have measured English ones.
    EXPECT_EQ(title->getString(), "Настройки");
}

} // namespace
