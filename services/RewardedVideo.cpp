/*
 * Offers and plays rewarded videos through ServicePlugin, unless install() has put another object,
 * which it does not own, behind get(). The bridge's play() drops the reward amount: the caller
 * learns only whether the video succeeded.
 */
#include "services/RewardedVideo.h"

#include "services/ServicePlugin.h"

#include <string>

namespace {
RewardedVideo g_bridge;
RewardedVideo* g_current = &g_bridge;
} // namespace

bool RewardedVideo::isAvailable() const { return ServicePlugin::shared().isVideoAvailabled(); }

void RewardedVideo::play(std::string_view placement, std::function<void(bool)> done)
{
    ServicePlugin::shared().showRewardVideo(std::string(placement), [done = std::move(done)](bool ok, int) {
        if (done)
            done(ok);
    });
}

RewardedVideo& RewardedVideo::get() { return *g_current; }
void RewardedVideo::install(RewardedVideo* video) { g_current = video ? video : &g_bridge; }
