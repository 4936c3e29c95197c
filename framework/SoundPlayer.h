// The hand-over from framework events to the audio wrapper. The wrapper fills
// these at start-up; until then (and in tests that do not fill them) playing
// does nothing and yields -1.
#pragma once
#include <functional>
#include <string>

struct SoundPlayer {
    // Starts an effect; returns its id, or -1 when nothing was started.
    static inline std::function<int(const std::string& sound, bool looped, float pan)> playEffect;
    static inline std::function<void(int id)> stopEffect;

    static int play(const std::string& sound, bool looped, float pan)
    {
        return playEffect ? playEffect(sound, looped, pan) : -1;
    }
    static void stop(int id)
    {
        if (stopEffect && id != -1)
            stopEffect(id);
    }
};
