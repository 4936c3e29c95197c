/*
 * Builds the pause window from a layout file, scales it to fit the screen and keeps its switches
 * in step with the settings they show. Layout items come in pairs, one per state, and the show
 * methods reveal the item that matches the current value. Item callbacks change a setting first
 * and then call gp_checkAudio or showSwitches to read it back, so the window holds no copy of the
 * state. Volume observers registered in init do the same for changes made elsewhere, and the
 * destructor removes them.
 */
#include "battle/screen/GamePauseLayer.h"

#include "battle/screen/GameScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/scene/Director.h"
#include "framework/AudioEngine.h"
#include "framework/InterfaceScale.h"
#include "framework/kxMenuItem.h"
#include "framework/Language.h"
#include "framework/VolumeSlider.h"
#include "progress/store/UserData.h"
#include "units/Palette.h"

#include <algorithm>
#include <string>

engine::IntrusivePtr<GamePauseLayer> GamePauseLayer::create(std::string_view path)
{
    return engine::create<GamePauseLayer>(path);
}

bool GamePauseLayer::init(std::string_view path)
{
    if (!LayerExt::init())
        return false;
    auto& director = engine::Director::shared();
    const engine::Size visible = director.getVisibleSize();
    setPosition(director.getVisibleOrigin() + engine::Vec2(visible.width / 2, visible.height / 2));
    setContentSize(engine::Size());
    // The layout is loaded before anything is measured or shown, because the panel, switches and
    // sliders are looked up among its nodes by path.
    NodeExt::load(path);
    // As large as the interface scale asks, as long as it fits: a narrow screen shrinks it.
    if (engine::Node* panel = getChildByPath("panel")) {
        // The smallest of three factors wins: with an interface scale of 1.2, a panel of 1000 by
        // 600 and a visible area of 800 by 600, the choice is between 1.2, 0.8 and 1.0, so the
        // window gets 0.8. An empty panel is skipped, which avoids dividing by zero.
        const engine::Size size = panel->getBoundingBox().size;
        if (size.width > 0 && size.height > 0)
            setScale(std::min({interfaceScale(), visible.width / size.width, visible.height / size.height}));
    }
    gp_checkAudio();
    showSwitches();
    // A slider dragged to 0 is the switch off: the items follow it.
    const ObserverTag tag = observerTag(this);
    AudioEngine::SoundVolumeChanged.add(tag, [this](int) { gp_checkAudio(); });
    AudioEngine::MusicVolumeChanged.add(tag, [this](int) { gp_checkAudio(); });
    return true;
}

GamePauseLayer::~GamePauseLayer()
{
    // The observers capture this window, so they must go before it does.
    AudioEngine::SoundVolumeChanged.remove(observerTag(this));
    AudioEngine::MusicVolumeChanged.remove(observerTag(this));
}

void GamePauseLayer::showSwitches()
{
    // Without the application's hook the window shows itself as not full screen.
    const bool fullscreen = IsFullscreen && IsFullscreen();
    show("menu/fullscreen_on", fullscreen);
    show("menu/fullscreen_off", !fullscreen);
    const bool apart = UserData::shared().commondata_get<bool>(kColourBlindKey, false);
    show("menu/colourblind_on", apart);
    show("menu/colourblind_off", !apart);
    if (auto* scale = dynamic_cast<kxMenuItem*>(getChildByPath("menu/ui_scale"))) {
        const std::string percent = std::to_string(interfaceScalePercent()) + "%";
        scale->setTextSource(percent);
        scale->setText(percent);
    }
}

void GamePauseLayer::show(std::string_view path, bool visible)
{
    if (engine::Node* node = getChildByPath(path))
        node->setVisible(visible);
}

// A volume of 0 counts as off, whether it came from a switch or a slider.
void GamePauseLayer::gp_checkAudio()
{
    AudioEngine& audio = AudioEngine::shared();
    // The volumes are what plays; the stored switches follow them.
    const bool sound = audio.soundVolume() > 0;
    const bool music = audio.musicVolume() > 0;
    show("menu/music_on", music);
    show("menu/music_off", !music);
    show("menu/sound_on", sound);
    show("menu/sound_off", !sound);
    show("text_music_on", music);
    show("text_music_off", !music);
    show("text_sound_on", sound);
    show("text_sound_off", !sound);
    for (const char* name : {"music_volume", "sound_volume"})
        if (auto* slider = dynamic_cast<VolumeSlider*>(getChildByPath(name)))
            slider->showVolume();
}

void GamePauseLayer::resume()
{
    // Effects resume before the window closes. The base class is called by name because the
    // override below sends an unforced close back here, which would recurse without end.
    AudioEngine::shared().resumeAllEffects();
    LayerExt::disappearance(false);
}

// The Back key resumes, as the button does.
void GamePauseLayer::disappearance(bool force)
{
    // A forced close skips resuming the effects.
    if (force)
        LayerExt::disappearance(true);
    else
        resume();
}

kxCallback GamePauseLayer::get_callback_by_description(std::string_view description)
{
    if (description == "resume")
        return [this](engine::Ref*) { resume(); };
    if (description == "restart")
        return [this](engine::Ref*) {
            // The restart rebuilds the scene's main layer; this window goes first.
            removeFromParent();
            if (GameScene* scene = GameScene::current())
                scene->restartLevel();
        };
    if (description == "quit")
        return [](engine::Ref*) { GameScene::exit(); };
    // Makes one callback for both channels; the flags are captured by value because the callback
    // outlives this call.
    auto audio = [this](bool music, bool on) {
        return [this, music, on](engine::Ref*) {
            if (music)
                AudioEngine::shared().musicEnabled(on);
            else
                AudioEngine::shared().soundEnabled(on);
            gp_checkAudio();
        };
    };
    // An item is named after the state it shows, so tapping it asks for the opposite: music_on
    // switches the music off.
    if (description == "music_on")
        return audio(true, false);
    if (description == "music_off")
        return audio(true, true);
    if (description == "sound_on")
        return audio(false, false);
    if (description == "sound_off")
        return audio(false, true);
    if (description == "fullscreen_on" || description == "fullscreen_off")
        return [this](engine::Ref* sender) {
            if (SwitchScreenMode)
                SwitchScreenMode(dynamic_cast<engine::MenuItem*>(sender));
            showSwitches();
        };
    // The comparison is made now and its result captured, since the text behind the description
    // may be gone by the time of the tap.
    if (description == "colourblind_on" || description == "colourblind_off")
        return [this, on = description == "colourblind_off"](engine::Ref*) {
            UserData& data = UserData::shared();
            data.commondata_write(kColourBlindKey, on);
            data.save();
            showSwitches();
        };
    if (description == "ui_scale")
        return [this](engine::Ref*) {
            // The percentage is refreshed at once, while this window keeps the scale that init
            // gave it.
            stepInterfaceScale();
            showSwitches();
        };
    if (description == "language")
        return [](engine::Ref*) {
            Language& language = Language::shared();
            language.set(language.nextLanguage());
            UserData::shared().save();
        };
    return LayerExt::get_callback_by_description(description);
}
