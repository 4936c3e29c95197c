/*
 * Hands callers one current receiver; only a pointer is kept, so installers keep ownership.
 */
#include "services/Analytics.h"

namespace {
Analytics g_nullAnalytics;
Analytics* g_analytics = &g_nullAnalytics;
} // namespace

Analytics& Analytics::get() { return *g_analytics; }
void Analytics::install(Analytics* analytics) { g_analytics = analytics ? analytics : &g_nullAnalytics; }
