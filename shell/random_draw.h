#pragma once
// The host's random numbers as the painting draws them: one draw of the
// random suite, and a draw scaled to a size turned into an index or a count.
// The stroke engine and the placement patterns draw only through these.
#include <cstdint>

#include "shell/suites.h"

// One draw of the host's uniform random number in [0, 1). Every random value
// of a step is one such draw, taken in a fixed order, so that the same
// numbers from the host paint the same instances.
inline float Draw() { return Suite<RandomSuite>()->FloatRandom(); }

// A random index or count: the product of a draw and a size, truncated
// toward zero. A product that is not a number counts as 0.
inline std::int32_t TruncateDraw(float product)
{
    if (!(product > -2147483648.0f)) return product < 0.0f ? INT32_MIN : 0;
    if (!(product < 2147483648.0f)) return INT32_MAX;
    return static_cast<std::int32_t>(product);
}
