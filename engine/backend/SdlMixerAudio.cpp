/*
 * Plays sound effects and one music track through SDL_mixer. open() starts the SDL audio
 * subsystem, the decoders and the device in that order, and the destructor closes them in reverse
 * after freeing the cached chunks and the music. An effect goes from file name to full path to
 * cached chunk to a channel, whose slot then records the id handed to the caller; later calls turn
 * the id back into a channel through that slot. Slots are not cleared when a sound ends, so
 * SDL_mixer is asked whether a channel is still in use.
 */
#include "engine/backend/SdlMixerAudio.h"

#include "engine/audio/NullAudio.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <unordered_map>

namespace engine {

namespace {
// SDL_mixer keeps global state; a second instance would close the first one's device.
bool g_deviceOpen = false;

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
int mixVolume(float v) { return static_cast<int>(std::lround(clamp01(v) * MIX_MAX_VOLUME)); }

// Empty when the name is empty or the lookup finds nothing, with a log line either way. The name
// is printed with an explicit length because a string_view need not end in a null.
std::string resolve(std::string_view file, const char* what)
{
    std::string path = file.empty() ? std::string() : FileUtils::shared().fullPathForFilename(file);
    if (path.empty())
        log("AudioEngine: %s file not found: \"%.*s\"", what, static_cast<int>(file.size()), file.data());
    return path;
}
} // namespace

struct SdlMixerAudio::Impl {
    // What was last started on the channel of the same index. It outlasts the sound, so an id
    // found here means nothing until Mix_Playing confirms it.
    struct Slot {
        int id = kInvalidAudioId;
        Mix_Chunk* chunk = nullptr;
        // The clamped gain of this one start, kept apart from the effects volume so that
        // setEffectsVolume can work out the product again.
        float gain = 1.f;
        bool loop = false;
    };
    std::array<Slot, kChannels> slots;
    // The cache owns the chunks; slots only borrow them.
    std::unordered_map<std::string, Mix_Chunk*> chunks;  // by full path
    Mix_Music* music = nullptr;
    float effectsVolume = 1.f;
    float musicVolume = 1.f;
    int nextId = 1;

    // Loads a file on first use and serves the cached chunk afterwards. Failures are not cached,
    // so a later call tries the disk again.
    Mix_Chunk* chunkFor(std::string_view file)
    {
        std::string path = resolve(file, "sound");
        if (path.empty())
            return nullptr;
        if (auto it = chunks.find(path); it != chunks.end())
            return it->second;
        Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) {
            log("AudioEngine: cannot load sound \"%s\": %s", path.c_str(), Mix_GetError());
            return nullptr;
        }
        chunks.emplace(std::move(path), chunk);
        return chunk;
    }

    // The channel still playing the effect with this id, or -1.
    [[nodiscard]] int channelOf(int id) const
    {
        if (id == kInvalidAudioId)
            return -1;
        // Once a newer effect has taken over a channel, the old id is in no slot and yields -1, so
        // it cannot stop the newer sound.
        for (int ch = 0; ch < kChannels; ++ch)
            if (slots[ch].id == id)
                return Mix_Playing(ch) ? ch : -1;
        return -1;
    }

    // Paused channels count as playing for Mix_Playing, so they are never taken.
    [[nodiscard]] static int freeChannel()
    {
        for (int ch = 0; ch < kChannels; ++ch)
            if (!Mix_Playing(ch))
                return ch;
        return -1;
    }

    // With every channel busy the oldest one-shot gives way (the oldest loop if
    // all loop), as the recording backend does: a new sound matters more.
    [[nodiscard]] int oldestChannel() const
    {
        int best = -1;
        for (int ch = 0; ch < kChannels; ++ch) {
            const Slot& s = slots[ch];
            // A one-shot is preferred to a loop, and between equals the lower id. With a loop of
            // id 5 followed by one-shots 7 and 6, best moves from channel 0 to 1 to 2, and id 6
            // gives way.
            if (best < 0 || (s.loop != slots[best].loop ? !s.loop : s.id < slots[best].id))
                best = ch;
        }
        return best;
    }
};

std::unique_ptr<SdlMixerAudio> SdlMixerAudio::open()
{
    if (g_deviceOpen) {
        log("AudioEngine: the audio device is already open");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("AudioEngine: no audio device (%s); sound is off", SDL_GetError());
        return nullptr;
    }
    // A missing decoder is only logged, since files in other formats can still play.
    int decoders = Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (!(decoders & MIX_INIT_MP3))
        log("AudioEngine: MP3 decoding is not available: %s", Mix_GetError());
    if (!(decoders & MIX_INIT_OGG))
        log("AudioEngine: OGG decoding is not available: %s", Mix_GetError());
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("AudioEngine: cannot open the audio device (%s); sound is off", Mix_GetError());
        // No object exists yet whose destructor would undo the earlier steps, so they are undone
        // here.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(kChannels);
    g_deviceOpen = true;
    return std::unique_ptr<SdlMixerAudio>(new SdlMixerAudio(std::make_unique<Impl>()));
}

std::unique_ptr<AudioBackend> SdlMixerAudio::openOrNull()
{
    if (auto device = open())
        return device;
    return std::make_unique<NullAudio>();
}

SdlMixerAudio::SdlMixerAudio(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

SdlMixerAudio::~SdlMixerAudio()
{
    // Playback stops before the memory it reads is freed, and that memory is freed while the mixer
    // is still open.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (m_impl->music)
        Mix_FreeMusic(m_impl->music);
    for (auto& [path, chunk] : m_impl->chunks)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_deviceOpen = false;
}

int SdlMixerAudio::playEffect(std::string_view file, bool loop, float /*pitch*/, float pan, float gain)
{
    Mix_Chunk* chunk = m_impl->chunkFor(file);
    if (!chunk)
        return kInvalidAudioId;
    int ch = Impl::freeChannel();
    if (ch < 0) {
        ch = m_impl->oldestChannel();
        Mix_HaltChannel(ch);
    }
    // Volume and panning are set before the channel starts so the first samples are right.
    gain = clamp01(gain);
    Mix_Volume(ch, mixVolume(gain * m_impl->effectsVolume));
    pan = std::clamp(pan, -1.f, 1.f);
    // Panning only lowers the far side: pan 0.5 gives left 128 and right 255, pan -1 gives left
    // 255 and right 0.
    auto left = static_cast<Uint8>(std::lround(255.f * (pan > 0.f ? 1.f - pan : 1.f)));
    auto right = static_cast<Uint8>(std::lround(255.f * (pan < 0.f ? 1.f + pan : 1.f)));
    if (!Mix_SetPanning(ch, left, right))
        log("AudioEngine: cannot pan \"%.*s\": %s", static_cast<int>(file.size()), file.data(), Mix_GetError());
    // The count here is of repeats, so 0 plays once and -1 loops without end; Mix_PlayMusic counts
    // plays instead, hence its 1.
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) {
        log("AudioEngine: cannot play \"%.*s\": %s", static_cast<int>(file.size()), file.data(), Mix_GetError());
        return kInvalidAudioId;
    }
    int id = m_impl->nextId;
    m_impl->nextId = nextAudioId(id);
    m_impl->slots[ch] = Impl::Slot{id, chunk, gain, loop};
    return id;
}

void SdlMixerAudio::stopEffect(int id)
{
    int ch = m_impl->channelOf(id);
    if (ch >= 0)
        Mix_HaltChannel(ch);
}

void SdlMixerAudio::stopAllEffects() { Mix_HaltChannel(-1); }
void SdlMixerAudio::pauseAllEffects() { Mix_Pause(-1); }
void SdlMixerAudio::resumeAllEffects() { Mix_Resume(-1); }

bool SdlMixerAudio::isEffectPlaying(int id) const
{
    int ch = m_impl->channelOf(id);
    // A paused channel still has its id, so stopEffect can reach it, but it is not reported as
    // playing.
    return ch >= 0 && !Mix_Paused(ch);
}

void SdlMixerAudio::setEffectsVolume(float volume)
{
    m_impl->effectsVolume = clamp01(volume);
    // Idle channels are set too, which does not matter because playEffect sets the volume again
    // before each start.
    for (int ch = 0; ch < kChannels; ++ch)
        Mix_Volume(ch, mixVolume(m_impl->slots[ch].gain * m_impl->effectsVolume));
}

float SdlMixerAudio::getEffectsVolume() const { return m_impl->effectsVolume; }

bool SdlMixerAudio::preloadEffect(std::string_view file) { return m_impl->chunkFor(file) != nullptr; }

void SdlMixerAudio::unloadEffect(std::string_view file)
{
    // Looked up without resolve(), so a missing file is not logged. An empty path matches nothing,
    // as chunkFor never stores one.
    std::string path = file.empty() ? std::string() : FileUtils::shared().fullPathForFilename(file);
    auto it = m_impl->chunks.find(path);
    if (it == m_impl->chunks.end())
        return;
    // One chunk can sound on several channels. Each matching slot is cleared because its pointer
    // is about to dangle, and a later chunk at the same address would otherwise match it.
    for (int ch = 0; ch < kChannels; ++ch) {
        auto& slot = m_impl->slots[ch];
        if (slot.chunk != it->second)
            continue;
        Mix_HaltChannel(ch);
        slot = Impl::Slot{};
    }
    Mix_FreeChunk(it->second);
    m_impl->chunks.erase(it);
}

bool SdlMixerAudio::playMusic(std::string_view file, bool loop)
{
    std::string path = resolve(file, "music");
    if (path.empty())
        return false;
    // Loaded before the old track is stopped, so a missing or broken file leaves the current music
    // playing.
    Mix_Music* next = Mix_LoadMUS(path.c_str());
    if (!next) {
        log("AudioEngine: cannot load music \"%s\": %s", path.c_str(), Mix_GetError());
        return false;
    }
    stopMusic();
    // Stored before playing, so that stopMusic() or the destructor frees it even when
    // Mix_PlayMusic fails.
    m_impl->music = next;
    Mix_VolumeMusic(mixVolume(m_impl->musicVolume));
    if (Mix_PlayMusic(next, loop ? -1 : 1) != 0) {
        log("AudioEngine: cannot play music \"%s\": %s", path.c_str(), Mix_GetError());
        return false;
    }
    return true;
}

void SdlMixerAudio::stopMusic()
{
    Mix_HaltMusic();
    if (m_impl->music) {
        Mix_FreeMusic(m_impl->music);
        m_impl->music = nullptr;
    }
}

void SdlMixerAudio::pauseMusic() { Mix_PauseMusic(); }
void SdlMixerAudio::resumeMusic() { Mix_ResumeMusic(); }
// Mix_PlayingMusic stays true during a pause, hence the third test.
bool SdlMixerAudio::isMusicPlaying() const { return m_impl->music && Mix_PlayingMusic() && !Mix_PausedMusic(); }

void SdlMixerAudio::setMusicVolume(float volume)
{
    m_impl->musicVolume = clamp01(volume);
    Mix_VolumeMusic(mixVolume(m_impl->musicVolume));
    // Passing -1 reads the volume without changing it.
    logDebug("SdlMixerAudio: music volume %d of %d", Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
}

float SdlMixerAudio::getMusicVolume() const { return m_impl->musicVolume; }

} // namespace engine
