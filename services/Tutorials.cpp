/*
 * Starts with a default whose dispatch returns false; installed objects are not owned here.
 */
#include "services/Tutorials.h"

namespace {
Tutorials g_nullTutorials;
Tutorials* g_tutorials = &g_nullTutorials;
} // namespace

Tutorials& Tutorials::get() { return *g_tutorials; }
void Tutorials::install(Tutorials* tutorials) { g_tutorials = tutorials ? tutorials : &g_nullTutorials; }
