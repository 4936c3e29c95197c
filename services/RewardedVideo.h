// Rewarded videos as the game's screens ask for them, served by the services
// bridge. A test may install its own; a null install puts the bridge back.
#pragma once
#include <functional>
#include <string_view>

class RewardedVideo {
public:
    virtual ~RewardedVideo() = default;
    // Whether a video can be offered now; the offer's button is hidden otherwise.
    [[nodiscard]] virtual bool isAvailable() const;
    // done is called once, on a later frame: true when the video was watched to the end.
    virtual void play(std::string_view placement, std::function<void(bool)> done);

    [[nodiscard]] static RewardedVideo& get();
    static void install(RewardedVideo* video);
};
