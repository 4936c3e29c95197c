// Sound effects and background music behind one interface. The active backend
// is reached through AudioEngine::shared(): the null backend until the host
// hands it a device backend (AudioEngine::setBackend). Effects are addressed
// by positive ids; kInvalidAudioId means nothing was started. Files are named
// as the game names them and found through FileUtils. Main thread only.
#pragma once
#include <limits>
#include <memory>
#include <string_view>

namespace engine {

constexpr int kInvalidAudioId = -1;
// The id that follows: ids stay positive, starting again at 1 rather than overflowing.
constexpr int nextAudioId(int id) { return id >= std::numeric_limits<int>::max() || id < 1 ? 1 : id + 1; }

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    [[nodiscard]] virtual std::string_view name() const = 0;

    // Starts an effect: pitch 1 is the recorded speed, pan -1 left .. 1 right,
    // gain 0..1 on top of the effects volume. Returns its id or kInvalidAudioId.
    virtual int playEffect(std::string_view file, bool loop = false, float pitch = 1.f, float pan = 0.f,
                           float gain = 1.f) = 0;
    // Unknown and finished ids are ignored.
    virtual void stopEffect(int id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    // Started, not stopped, not finished and not paused.
    [[nodiscard]] virtual bool isEffectPlaying(int id) const = 0;

    // 0..1; applies at once to the effects already playing.
    virtual void setEffectsVolume(float volume) = 0;
    [[nodiscard]] virtual float getEffectsVolume() const = 0;

    // Loads an effect ahead of its first use; false (and a log line) when it cannot.
    virtual bool preloadEffect(std::string_view file) = 0;
    // Stops the effects playing that file and forgets it.
    virtual void unloadEffect(std::string_view file) = 0;

    // Replaces the background music. The music playing goes on when the new
    // file cannot be found or read.
    virtual bool playMusic(std::string_view file, bool loop = true) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    [[nodiscard]] virtual bool isMusicPlaying() const = 0;
    virtual void setMusicVolume(float volume) = 0;
    [[nodiscard]] virtual float getMusicVolume() const = 0;
};

class AudioEngine {
public:
    // The active backend; never null.
    static AudioBackend& shared();
    // Installs a backend; null installs a fresh null backend.
    static void setBackend(std::unique_ptr<AudioBackend> backend);
    // Releases the device (before SDL is shut down) and goes back to the null backend.
    static void shutdown();
};

} // namespace engine
