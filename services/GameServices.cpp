/*
 * Keeps a borrowed pointer to the current receiver, so install null before destroying that
 * receiver.
 */
#include "services/GameServices.h"

namespace {
GameServices g_nullGameServices;
GameServices* g_gameServices = &g_nullGameServices;
} // namespace

GameServices& GameServices::get() { return *g_gameServices; }
void GameServices::install(GameServices* services) { g_gameServices = services ? services : &g_nullGameServices; }
