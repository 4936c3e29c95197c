/*
 * Ties a slider's position to one of two volumes held by the shared AudioEngine. Changes of the
 * slider are written to the engine by the listener added in init, and showVolume reads the other
 * way, so the slider keeps no volume of its own. The channel decides which volume both directions
 * use.
 */
#include "framework/VolumeSlider.h"

#include "engine/base/Log.h"
#include "framework/AudioEngine.h"

engine::IntrusivePtr<VolumeSlider> VolumeSlider::create() { return engine::create<VolumeSlider>(); }

bool VolumeSlider::init()
{
    if (!Slider::init())
        return false;
    // The channel is read when the event arrives, so a later setChannel redirects this same
    // listener.
    addEventListener([this](engine::Ref*, EventType type) {
        if (type != EventType::PercentChanged)
            return;
        if (m_channel == Channel::music)
            AudioEngine::shared().setMusicVolume(getPercent());
        else
            AudioEngine::shared().setSoundVolume(getPercent());
    });
    return true;
}

void VolumeSlider::setChannel(Channel channel)
{
    // Stored before showVolume, which reads it to pick the volume.
    m_channel = channel;
    showVolume();
}

void VolumeSlider::showVolume()
{
    AudioEngine& audio = AudioEngine::shared();
    setPercent(m_channel == Channel::music ? audio.musicVolume() : audio.soundVolume());
}

void VolumeSlider::onEnter()
{
    // The volume may have changed while the slider was off the stage, so it is read again on each
    // entry.
    Slider::onEnter();
    showVolume();
}

bool VolumeSlider::setProperty(int id, std::string_view value) { return NodeExt::setProperty(id, value); }

bool VolumeSlider::setProperty(std::string_view name, std::string_view value)
{
    const std::string picture = xmlLoader::macros::parse(value);
    if (name == "channel") {
        if (value != "music" && value != "sound")
            engine::log("VolumeSlider: channel is 'music' or 'sound', not [%s]; music it is", picture.c_str());
        setChannel(value == "sound" ? Channel::sound : Channel::music);
    } else if (name == "bar") {
        loadBarTexture(picture);
    } else if (name == "fill") {
        loadProgressBarTexture(picture);
    } else if (name == "ball") {
        loadSlidBallTextures(picture);
    } else {
        // Names not handled above go to the node extension, whose answer is returned.
        return NodeExt::setProperty(name, value);
    }
    return true;
}
