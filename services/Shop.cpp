/*
 * Points at a built-in shop until a caller installs its own.
 */
#include "services/Shop.h"

namespace {
Shop g_null;
Shop* g_current = &g_null;
} // namespace

Shop& Shop::get() { return *g_current; }
void Shop::install(Shop* shop) { g_current = shop ? shop : &g_null; }
