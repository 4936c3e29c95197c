// Rewarded videos. Nothing plays until the advertising bridge exists; it
// installs itself here, and a null install puts the do-nothing default back.
#pragma once
#include <functional>
#include <string_view>

class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    // Whether a video can be offered now; the offer's button is hidden otherwise.
    [[nodiscard]] virtual bool isAvailable() const { return false; }
    // done(true) once the video was watched to the end.
    virtual void play(std::string_view placement, std::function<void(bool)> done)
    {
        if (done)
            done(false);
    }

    [[nodiscard]] static RewardedVideo& get();
    static void install(RewardedVideo* video);
};
