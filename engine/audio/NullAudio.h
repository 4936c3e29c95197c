// The silent backend used headless and when no audio device exists. It keeps
// the same bookkeeping as a real mixer (ids, loops, pause, stop, volumes,
// missing files) and records every call so that tests can read what the game
// asked for. Nothing ever finishes by itself: one-shot effects play until
// stopped, finishOneShots() is called, or too many are playing at once.
#pragma once
#include "engine/audio/AudioEngine.h"

#include <cstddef>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace engine {

struct AudioCall {
    enum class Op {
        PlayEffect, StopEffect, StopAllEffects, PauseAllEffects, ResumeAllEffects, SetEffectsVolume,
        PreloadEffect, UnloadEffect, PlayMusic, StopMusic, PauseMusic, ResumeMusic, SetMusicVolume,
    };
    Op op;
    std::string file;          // as the caller named it
    int id = kInvalidAudioId;  // returned by PlayEffect, addressed by StopEffect
    bool loop = false;
    float pitch = 1.f;
    float pan = 0.f;
    float gain = 1.f;
    float volume = 0.f;        // SetEffectsVolume, SetMusicVolume (as clamped)
    bool ok = true;            // false when the file was missing
};

class NullAudio : public AudioBackend {
public:
    // Like a mixer's channels: past this many, the oldest one-shot is dropped.
    static constexpr size_t kMaxEffects = 32;
    // The call list keeps the most recent calls only, so long headless runs stay small.
    static constexpr size_t kMaxCalls = 10000;

    [[nodiscard]] std::string_view name() const override { return "null"; }

    int playEffect(std::string_view file, bool loop = false, float pitch = 1.f, float pan = 0.f,
                   float gain = 1.f) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    [[nodiscard]] bool isEffectPlaying(int id) const override;
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float getEffectsVolume() const override { return m_effectsVolume; }
    bool preloadEffect(std::string_view file) override;
    void unloadEffect(std::string_view file) override;

    bool playMusic(std::string_view file, bool loop = true) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    [[nodiscard]] bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    [[nodiscard]] float getMusicVolume() const override { return m_musicVolume; }

    // What a test reads.
    [[nodiscard]] const std::deque<AudioCall>& calls() const { return m_calls; }
    [[nodiscard]] std::vector<AudioCall> callsOf(AudioCall::Op op) const;
    void clearCalls() { m_calls.clear(); }
    // Ids of the effects started and not yet stopped (paused ones included).
    [[nodiscard]] std::vector<int> activeEffects() const;
    [[nodiscard]] bool isEffectLooped(int id) const;
    [[nodiscard]] bool isPreloaded(std::string_view file) const;
    // The music file last started, "" when none or stopped.
    [[nodiscard]] const std::string& currentMusic() const { return m_music; }
    [[nodiscard]] bool isMusicLooped() const { return m_musicLoop; }
    // Ends every non-looped effect, as time would on a device.
    void finishOneShots();

private:
    struct Effect {
        std::string file;
        bool loop = false;
        bool paused = false;
    };
    void record(AudioCall call);

    std::deque<AudioCall> m_calls;
    std::map<int, Effect> m_effects;  // by id, so the oldest comes first
    std::set<std::string, std::less<>> m_preloaded;
    int m_nextId = 1;
    float m_effectsVolume = 1.f;
    float m_musicVolume = 1.f;
    std::string m_music;
    bool m_musicLoop = false;
    bool m_musicPaused = false;
};

} // namespace engine
