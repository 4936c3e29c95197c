/*
 * Plays effects and music by name through the engine's audio backend, after expanding macros in
 * the name to get a path. An effect path starts at most once between two updates, and looped
 * effects are shared: users of one path get the same id, and a count decides when the loop really
 * stops. Sound and music volumes both go through apply, which stores the value, sets the backend
 * and notifies observers. onCreate sets the starting volumes, schedules the update and connects
 * SoundPlayer to this class.
 */
#include "framework/AudioEngine.h"

#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "engine/scene/Director.h"
#include "framework/SoundPlayer.h"
#include "framework/xmlLoader.h"

#include <algorithm>

namespace {

engine::AudioBackend& player() { return engine::AudioEngine::shared(); }

// A missing file is reported once; units ask for their sounds many times a second.
bool exists(const std::string& path, std::string_view name)
{
    // An empty path counts as missing but is not logged.
    if (path.empty())
        return false;
    if (engine::FileUtils::shared().isFileExist(path))
        return true;
    static std::set<std::string, std::less<>> reported;
    if (reported.insert(path).second)
        engine::log("AudioEngine: no sound file \"%s\" for \"%s\"", path.c_str(), std::string(name).c_str());
    return false;
}

} // namespace

void AudioEngine::onCreate()
{
    // An installed volume callback decides the starting volume; without one it is full or zero,
    // depending on the enabled switch.
    setSoundVolume(SoundVolume ? SoundVolume() : (isSoundEnabled() ? kFullVolume : 0));
    setMusicVolume(MusicVolume ? MusicVolume() : (isMusicEnabled() ? kFullVolume : 0));
    ensureUpdateScheduled();
    installSoundPlayerHook();
}

void AudioEngine::installSoundPlayerHook()
{
    // The hooks capture nothing and look up the shared engine on each call, so they hold no
    // pointer to this object.
    SoundPlayer::playEffect = [](const std::string& sound, bool looped, float pan) {
        return shared().playEffect(sound, looped, pan);
    };
    SoundPlayer::stopEffect = [](int id) { shared().stopEffect(id); };
}

void AudioEngine::ensureUpdateScheduled()
{
    // The director's reset drops every update; without this the effects of
    // the last frame before it could never start again.
    engine::Scheduler& scheduler = engine::Director::shared().getScheduler();
    // Runs on every playEffect, so the check keeps the update from being scheduled again while it
    // is still in place.
    if (!scheduler.isUpdateScheduled(this))
        scheduler.scheduleUpdate(this, 0, false, [this](float dt) { update(dt); });
}

void AudioEngine::update(float /*dt*/) { m_playedThisFrame.clear(); }

int AudioEngine::playEffect(std::string_view name, bool looped, float /*value*/)
{
    ensureUpdateScheduled();
    std::string path = xmlLoader::macros::parse(name);
    // A path already requested since the last update gets the invalid id, looped or not.
    // stopEffect ignores that id, so such a caller never lowers the count of a running loop.
    if (!m_playedThisFrame.insert(path).second)
        return engine::kInvalidAudioId;
    if (!exists(path, name))
        return engine::kInvalidAudioId;

    // One-shots are not counted in s_sounds; each call that gets here asks the player for a new
    // effect.
    if (!looped)
        return player().playEffect(path, false, 1.f, 0.f, 1.f);

    // Two units asking for one loop in different frames share an id and bring users to 2. The
    // first stopEffect lowers it to 1 and the loop plays on; the second reaches 0 and stops it.
    SoundInfo& info = s_sounds[path];
    if (info.users <= 0) {
        int id = player().playEffect(path, true, 1.f, 0.f, 1.f);
        // Counting a user of a loop that never started would keep it from
        // ever being started again.
        if (id == engine::kInvalidAudioId)
            return engine::kInvalidAudioId;
        info.id = id;
        info.users = 0;
    }
    ++info.users;
    return info.id;
}

void AudioEngine::stopEffect(int id)
{
    if (id == engine::kInvalidAudioId)
        return;
    // Only a loop still in use counts: a stopped one keeps its old id, which
    // the player may have handed out again since.
    for (auto& [path, info] : s_sounds) {
        if (info.id == id && info.users > 0) {
            if (--info.users == 0)
                player().stopEffect(id);
            return;
        }
    }
    // An id that matches no loop in use, such as a one-shot's, goes straight to the player.
    player().stopEffect(id);
}

int AudioEngine::getLoopedUsers(std::string_view name) const
{
    // The name is parsed as in playEffect so that the keys match, and find adds no entry for a
    // sound that was never looped.
    auto it = s_sounds.find(xmlLoader::macros::parse(name));
    return it == s_sounds.end() ? 0 : it->second.users;
}

void AudioEngine::pauseAllEffects() { player().pauseAllEffects(); }

void AudioEngine::resumeAllEffects() { player().resumeAllEffects(); }

void AudioEngine::playMusic(std::string_view name, bool loop)
{
    // Compares names before macros are expanded. Asking again for the current track leaves it
    // playing without a restart.
    if (name == m_music)
        return;
    m_music = std::string(name);
    std::string path = xmlLoader::macros::parse(name);
    if (!exists(path, name))
        return;
    // The old track is stopped only after the new file has been found.
    player().stopMusic();
    player().playMusic(engine::FileUtils::shared().fullPathForFilename(path), loop);
}

void AudioEngine::stopMusic()
{
    // Forgetting the name lets playMusic start the same track again.
    m_music.clear();
    player().stopMusic();
}

void AudioEngine::pauseMusic() { player().pauseMusic(); }

void AudioEngine::resumeMusic() { player().resumeMusic(); }

void AudioEngine::pauseAll()
{
    pauseAllEffects();
    pauseMusic();
}

void AudioEngine::resumeAll()
{
    resumeAllEffects();
    resumeMusic();
}

bool AudioEngine::isSoundEnabled() const { return IsSoundEnabled ? IsSoundEnabled() : true; }

bool AudioEngine::isMusicEnabled() const { return IsMusicEnabled ? IsMusicEnabled() : true; }

// One of the two channels, so sound and music share their rules.
struct AudioEngine::Channel {
    // Pointers to members let apply work on either volume pair; the observers are references, so
    // events reach the engine's own ones.
    float fullVolume;
    void (engine::AudioBackend::*setVolume)(float);
    int AudioEngine::*current;
    int AudioEngine::*last;
    Observer<void(int)>& volumeChanged;
    Observer<void(bool)>& enableChanged;
};

namespace {
int clampVolume(int volume) { return std::clamp(volume, 0, AudioEngine::kFullVolume); }
} // namespace

void AudioEngine::apply(const Channel& channel, int volume)
{
    volume = clampVolume(volume);
    this->*channel.current = volume;
    // Zero is not remembered. After 60 and then 0, the last volume is still 60, and
    // soundEnabled(true) or musicEnabled(true) brings it back.
    if (volume > 0)
        this->*channel.last = volume;
    (player().*channel.setVolume)(channel.fullVolume * static_cast<float>(volume) / kFullVolume);
    // The switch first: whoever hears the volume may read the switch back.
    channel.enableChanged.pushevent(volume > 0);
    channel.volumeChanged.pushevent(volume);
}

void AudioEngine::setSoundVolume(int volume)
{
    apply({kEffectsVolume, &engine::AudioBackend::setEffectsVolume, &AudioEngine::m_soundVolume, &AudioEngine::m_lastSoundVolume,
           SoundVolumeChanged, SoundEnableChanged},
          volume);
}

void AudioEngine::setMusicVolume(int volume)
{
    apply({kMusicVolume, &engine::AudioBackend::setMusicVolume, &AudioEngine::m_musicVolume, &AudioEngine::m_lastMusicVolume, MusicVolumeChanged,
           MusicEnableChanged},
          volume);
}

void AudioEngine::soundEnabled(bool enabled) { setSoundVolume(enabled ? m_lastSoundVolume : 0); }

void AudioEngine::musicEnabled(bool enabled) { setMusicVolume(enabled ? m_lastMusicVolume : 0); }

int AudioEngine::soundVolume() const { return m_soundVolume; }

int AudioEngine::musicVolume() const { return m_musicVolume; }
