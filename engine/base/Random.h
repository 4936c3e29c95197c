// The game's one random source is the C library's 48-bit generator (lrand48).
// It is seeded from the clock at start-up; tests and --seed set it explicitly.
#pragma once
#include <cstdlib>

namespace engine {

void setRandomSeed(long seed);
void seedRandomFromTime();
// Uniform in [0, 1), drawn from lrand48.
double random01();
// Uniform in [a, b), drawn from lrand48.
float randomRange(float a, float b);

} // namespace engine
