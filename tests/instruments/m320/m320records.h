#pragma once

// Channel records for the M320 tests: the Fluke tests' builder (all
// coefficients "0", gain 1, offset 0, internal compensation) serves here too.
#include "../fluke/flukerecords.h"

namespace M320Test {
using FlukeTest::channel;
using FlukeTest::withCoefficients;
} // namespace M320Test
