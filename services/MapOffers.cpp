/*
 * Holds the current object without owning it, starting with the built-in default.
 */
#include "services/MapOffers.h"

namespace {
MapOffers g_null;
MapOffers* g_current = &g_null;
} // namespace

MapOffers& MapOffers::get() { return *g_current; }
void MapOffers::install(MapOffers* offers) { g_current = offers ? offers : &g_null; }
