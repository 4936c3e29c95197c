// The desktop audio backend on SDL2_mixer: effects play on mixer channels,
// each start gets a new id that maps to its channel while it plays; decoded
// effects are cached by full path; music streams MP3 or OGG from disk.
// Pitch is accepted and not applied (the mixer has no resampling per channel).
#pragma once
#include "engine/audio/AudioEngine.h"

#include <memory>

namespace engine {

class SdlMixerAudio : public AudioBackend {
public:
    static constexpr int kChannels = 32;

    // Opens the default audio device; null (with a log line) when it cannot.
    static std::unique_ptr<SdlMixerAudio> open();
    // open(), or the null backend when no device opens.
    static std::unique_ptr<AudioBackend> openOrNull();
    ~SdlMixerAudio() override;
    SdlMixerAudio(const SdlMixerAudio&) = delete;
    SdlMixerAudio& operator=(const SdlMixerAudio&) = delete;

    [[nodiscard]] std::string_view name() const override { return "sdl_mixer"; }

    int playEffect(std::string_view file, bool loop = false, float pitch = 1.f, float pan = 0.f,
                   float gain = 1.f) override;
    void stopEffect(int id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    [[nodiscard]] bool isEffectPlaying(int id) const override;
    void setEffectsVolume(float volume) override;
    [[nodiscard]] float getEffectsVolume() const override;
    bool preloadEffect(std::string_view file) override;
    void unloadEffect(std::string_view file) override;

    bool playMusic(std::string_view file, bool loop = true) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    [[nodiscard]] bool isMusicPlaying() const override;
    void setMusicVolume(float volume) override;
    [[nodiscard]] float getMusicVolume() const override;

private:
    struct Impl;
    explicit SdlMixerAudio(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace engine
