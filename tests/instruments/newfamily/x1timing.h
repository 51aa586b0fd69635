#pragma once

#include "instruments/instrumenttiming.h"

// The waits of the X1, with their production values in ms: keys of the
// timing policy (store/timing.h), declared here and nowhere else.
namespace Timing {
DAQ_TIMING_REPLY(X1ReplyWait, 2000) // one reply line
} // namespace Timing
