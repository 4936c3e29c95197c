/*
 * Gives callers a current video source that is never a null pointer.
 */
#include "services/RewardedVideo.h"

namespace {
RewardedVideo g_null;
RewardedVideo* g_current = &g_null;
} // namespace

RewardedVideo& RewardedVideo::get() { return *g_current; }
void RewardedVideo::install(RewardedVideo* video) { g_current = video ? video : &g_null; }
