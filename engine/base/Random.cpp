/*
 * Wraps the C library's srand48 and lrand48, whose state is process-wide, so each draw shifts what
 * later callers get.
 */
#include "engine/base/Random.h"

#include <ctime>

namespace engine {

void setRandomSeed(long seed) { srand48(seed); }

void seedRandomFromTime() { srand48(static_cast<long>(std::time(nullptr))); }

double random01()
{
    // lrand48 yields [0, 2^31).
    return static_cast<double>(lrand48()) / 2147483648.0;
}

float randomRange(float a, float b) { return static_cast<float>(a + (b - a) * random01()); }

} // namespace engine
