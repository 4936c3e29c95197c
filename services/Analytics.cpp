/*
 * Forwards level, tower and upgrade events to the statistic functions. Callers reach the current
 * receiver through get, which returns the built-in bridge until install puts another object in its
 * place.
 */
#include "services/Analytics.h"

#include "services/kxStatistic.h"

namespace {
Analytics g_bridge;
Analytics* g_analytics = &g_bridge;
} // namespace

void Analytics::levelStarted(int levelIndex, int mode) { statistic::level_started(levelIndex, mode); }
void Analytics::levelFinished(int stars, int levelIndex, int mode, bool firstRun)
{
    statistic::level_finished(stars, levelIndex, mode, firstRun);
}
void Analytics::towerBuilt(std::string_view name, int levelIndex, int mode)
{
    statistic::level_tower_build(name, levelIndex, mode);
}
void Analytics::towerUpgraded(std::string_view name, int level, int levelIndex, int mode)
{
    statistic::level_tower_upgrade(name, level, levelIndex, mode);
}
void Analytics::towerSold(std::string_view name, int level, int levelIndex, int mode)
{
    statistic::level_tower_sell(name, level, levelIndex, mode);
}
void Analytics::upgrade(const std::string& unit, const std::string& upgrade, int cost)
{
    statistic::upgrade(unit, upgrade, cost);
}

Analytics& Analytics::get() { return *g_analytics; }
// Null brings the built-in bridge back, so get always has an object to return. The pointer is not
// owned: the caller keeps the object alive while it is installed.
void Analytics::install(Analytics* analytics) { g_analytics = analytics ? analytics : &g_bridge; }
