// The game's one way to sound: effects and music are named through the global
// XML macros ("##sound_button##"), each effect starts at most once per frame,
// looped effects are shared per file and counted, and the sound and music
// switches are volumes whose state the application supplies through hooks.
// Sits on engine::AudioEngine::shared(). Main thread only.
#pragma once
#include "framework/base/Observer.h"
#include "framework/base/Singlton.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

class AudioEngine : public Singlton<AudioEngine> {
    friend class Singlton<AudioEngine>;

public:
    // One looped file shared by everybody who plays it.
    struct SoundInfo {
        int id = 0;
        int users = 0;
    };

    static constexpr float kEffectsVolume = 0.5f;
    static constexpr float kMusicVolume = 0.8f;

    // Where the switches are read from; an empty hook means "on".
    inline static std::function<bool()> IsSoundEnabled;
    inline static std::function<bool()> IsMusicEnabled;
    // Told the flag whenever a switch is applied.
    inline static Observer<void(bool)> SoundEnableChanged;
    inline static Observer<void(bool)> MusicEnableChanged;
    // The volumes, 0 to 100 of the full mix; empty: 100 while the switch is on, else 0.
    inline static std::function<int()> SoundVolume;
    inline static std::function<int()> MusicVolume;
    // Told the volume whenever one is applied (the switch listeners hear volume > 0 too).
    inline static Observer<void(int)> SoundVolumeChanged;
    inline static Observer<void(int)> MusicVolumeChanged;
    static constexpr int kFullVolume = 100;

    // Applies both switches from the hooks, starts the per-frame update and
    // lets node events play through this wrapper.
    void onCreate() override;
    // Node events (playsound) reach the wrapper through SoundPlayer; this fills it.
    static void installSoundPlayerHook();

    // The id of the effect, or -1 when nothing was started: the file is
    // missing, or the same file was already started in this frame. Looped
    // starts of one file share one channel and return the same id. value is
    // accepted for the callers' sake and not used.
    int playEffect(std::string_view name, bool looped = false, float value = 0);
    // A shared looped effect stops when its last user stops it.
    void stopEffect(int id);
    void pauseAllEffects();
    void resumeAllEffects();

    // Asking for the music already requested leaves it playing. A missing
    // file plays nothing and leaves the current music on.
    void playMusic(std::string_view name, bool loop = true);
    // Forgets the current music, so asking for it again restarts it.
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // The name last given to playMusic, as given.
    [[nodiscard]] const std::string& getCurrentMusic() const { return m_music; }

    // Background and foreground: effects first, then the music.
    void pauseAll();
    void resumeAll();

    [[nodiscard]] bool isSoundEnabled() const;
    [[nodiscard]] bool isMusicEnabled() const;
    // Switched off means silent, not stopped. Switched on again, the last
    // volume above 0 comes back (full when there was none).
    void soundEnabled(bool enabled);
    void musicEnabled(bool enabled);

    // The volumes as applied (the hooks are read at creation).
    [[nodiscard]] int soundVolume() const;
    [[nodiscard]] int musicVolume() const;
    // Clamped to 0..100; 0 is the switch off, anything else the switch on.
    void setSoundVolume(int volume);
    void setMusicVolume(int volume);

    // Every frame: the effects started so far may start again.
    void update(float dt);

    // Users of the looped file that name expands to; 0 when none.
    [[nodiscard]] int getLoopedUsers(std::string_view name) const;

private:
    AudioEngine() = default;
    void ensureUpdateScheduled();

    struct Channel;
    void apply(const Channel& channel, int volume);

    std::string m_music;
    // As applied; read from the hooks at creation.
    int m_soundVolume = kFullVolume;
    int m_musicVolume = kFullVolume;
    int m_lastSoundVolume = kFullVolume;
    int m_lastMusicVolume = kFullVolume;
    std::set<std::string, std::less<>> m_playedThisFrame;
    inline static std::map<std::string, SoundInfo, std::less<>> s_sounds;
};
