#include "engine/audio/AudioEngine.h"

#include "engine/audio/NullAudio.h"

namespace engine {

namespace {
std::unique_ptr<AudioBackend>& activeBackend()
{
    static std::unique_ptr<AudioBackend> backend = std::make_unique<NullAudio>();
    return backend;
}
} // namespace

AudioBackend& AudioEngine::shared() { return *activeBackend(); }

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend)
{
    auto& active = activeBackend();
    // The old device closes before the new one opens its own.
    active.reset();
    active = backend ? std::move(backend) : std::make_unique<NullAudio>();
}

void AudioEngine::shutdown() { setBackend(nullptr); }

} // namespace engine
