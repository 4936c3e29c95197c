/*
 * Imitates a mixer with plain bookkeeping: each request is added to a bounded call list and
 * applied to the map of effects, the preloaded names or the music fields, which the queries then
 * read. Requests for missing files are recorded too, but change nothing that plays. No sound data
 * is loaded; files are only checked for existence.
 */
#include "engine/audio/NullAudio.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <algorithm>

namespace engine {

namespace {
float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

bool fileExists(std::string_view file, const char* what)
{
    if (!file.empty() && FileUtils::shared().isFileExist(file))
        return true;
    log("AudioEngine: %s file not found: \"%.*s\"", what, static_cast<int>(file.size()), file.data());
    return false;
}
} // namespace

void NullAudio::record(AudioCall call)
{
    // Making room first keeps the list at kMaxCalls or below; the earliest call goes.
    if (m_calls.size() >= kMaxCalls)
        m_calls.pop_front();
    m_calls.push_back(std::move(call));
}

int NullAudio::playEffect(std::string_view file, bool loop, float pitch, float pan, float gain)
{
    AudioCall call{AudioCall::Op::PlayEffect, std::string(file)};
    call.loop = loop;
    call.pitch = pitch;
    call.pan = std::clamp(pan, -1.f, 1.f);
    call.gain = clamp01(gain);
    call.ok = fileExists(file, "sound");
    if (call.ok) {
        if (m_effects.size() >= kMaxEffects) {
            // The map runs by ascending id, so this finds the lowest one-shot. With 32 playing, 1
            // and 2 looped and 3 not, 3 is dropped; if all loop, the lowest id goes.
            auto oldest = std::find_if(m_effects.begin(), m_effects.end(), [](const auto& e) { return !e.second.loop; });
            m_effects.erase(oldest != m_effects.end() ? oldest : m_effects.begin());
        }
        call.id = m_nextId;
        m_nextId = nextAudioId(m_nextId);
        m_effects[call.id] = Effect{std::string(file), loop, false};
    }
    // The id is copied out because call is moved into the list; it is still kInvalidAudioId when
    // the file was missing.
    int id = call.id;
    record(std::move(call));
    return id;
}

void NullAudio::stopEffect(int id)
{
    AudioCall call{AudioCall::Op::StopEffect};
    call.id = id;
    record(std::move(call));
    m_effects.erase(id);
}

void NullAudio::stopAllEffects()
{
    record({AudioCall::Op::StopAllEffects});
    m_effects.clear();
}

void NullAudio::pauseAllEffects()
{
    record({AudioCall::Op::PauseAllEffects});
    // Only effects present now are paused; one started afterwards plays at once.
    for (auto& [id, effect] : m_effects)
        effect.paused = true;
}

void NullAudio::resumeAllEffects()
{
    record({AudioCall::Op::ResumeAllEffects});
    for (auto& [id, effect] : m_effects)
        effect.paused = false;
}

bool NullAudio::isEffectPlaying(int id) const
{
    auto it = m_effects.find(id);
    return it != m_effects.end() && !it->second.paused;
}

void NullAudio::setEffectsVolume(float volume)
{
    // Clamped first, so the record shows the volume in force: 1.7 is kept and recorded as 1.
    m_effectsVolume = clamp01(volume);
    AudioCall call{AudioCall::Op::SetEffectsVolume};
    call.volume = m_effectsVolume;
    record(std::move(call));
}

bool NullAudio::preloadEffect(std::string_view file)
{
    AudioCall call{AudioCall::Op::PreloadEffect, std::string(file)};
    call.ok = fileExists(file, "sound");
    if (call.ok)
        m_preloaded.emplace(file);
    bool ok = call.ok;
    record(std::move(call));
    return ok;
}

void NullAudio::unloadEffect(std::string_view file)
{
    record({AudioCall::Op::UnloadEffect, std::string(file)});
    if (auto it = m_preloaded.find(file); it != m_preloaded.end())
        m_preloaded.erase(it);
    // Names are compared as the caller gave them, so an effect started under another spelling of
    // the same path plays on.
    std::erase_if(m_effects, [&](const auto& e) { return e.second.file == file; });
}

bool NullAudio::playMusic(std::string_view file, bool loop)
{
    AudioCall call{AudioCall::Op::PlayMusic, std::string(file)};
    call.loop = loop;
    call.ok = fileExists(file, "music");
    // A missing file leaves the current music as it was, paused or not; a found one starts
    // unpaused.
    if (call.ok) {
        m_music = file;
        m_musicLoop = loop;
        m_musicPaused = false;
    }
    bool ok = call.ok;
    record(std::move(call));
    return ok;
}

void NullAudio::stopMusic()
{
    record({AudioCall::Op::StopMusic});
    m_music.clear();
    m_musicLoop = false;
    m_musicPaused = false;
}

void NullAudio::pauseMusic()
{
    record({AudioCall::Op::PauseMusic});
    // Without music there is nothing to pause, so the flag stays false.
    m_musicPaused = !m_music.empty();
}

void NullAudio::resumeMusic()
{
    record({AudioCall::Op::ResumeMusic});
    m_musicPaused = false;
}

bool NullAudio::isMusicPlaying() const { return !m_music.empty() && !m_musicPaused; }

void NullAudio::setMusicVolume(float volume)
{
    m_musicVolume = clamp01(volume);
    AudioCall call{AudioCall::Op::SetMusicVolume};
    call.volume = m_musicVolume;
    record(std::move(call));
}

std::vector<AudioCall> NullAudio::callsOf(AudioCall::Op op) const
{
    // Copies in call order, limited to the calls the list still holds.
    std::vector<AudioCall> out;
    for (const auto& call : m_calls)
        if (call.op == op)
            out.push_back(call);
    return out;
}

std::vector<int> NullAudio::activeEffects() const
{
    std::vector<int> ids;
    for (const auto& [id, effect] : m_effects)
        ids.push_back(id);
    return ids;
}

bool NullAudio::isEffectLooped(int id) const
{
    auto it = m_effects.find(id);
    return it != m_effects.end() && it->second.loop;
}

bool NullAudio::isPreloaded(std::string_view file) const { return m_preloaded.find(file) != m_preloaded.end(); }

void NullAudio::finishOneShots()
{
    // Paused one-shots end too, and no call is recorded, since this is not a request from the
    // game.
    std::erase_if(m_effects, [](const auto& e) { return !e.second.loop; });
}

} // namespace engine
