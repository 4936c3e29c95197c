/*
 * Leaderboard records go to PlayServises through a built-in bridge object, unless install() has
 * put another one, which it does not own, behind get().
 */
#include "services/GameServices.h"

#include "services/JavaServices.h"

namespace {
GameServices g_bridge;
GameServices* g_gameServices = &g_bridge;
} // namespace

void GameServices::leaderboardRecord(std::string_view leaderboardId, int value)
{
    PlayServises::leaderboardRecord(leaderboardId, value);
}

GameServices& GameServices::get() { return *g_gameServices; }
void GameServices::install(GameServices* services) { g_gameServices = services ? services : &g_bridge; }
