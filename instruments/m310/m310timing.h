#pragma once

#include "instruments/instrumenttiming.h"

// The waits and pauses of the M310 drivers and the M450, with their
// production values in ms: keys of the timing policy (store/timing.h).
namespace Timing {
// M310 register family
DAQ_TIMING(M310RegConfigureSettle, 2000)  // channel configuration: pause after the last write
DAQ_TIMING(M310RegReadPause, 200)         // hardware settings: pause after each read
DAQ_TIMING(M310RegWritePause, 1000)       // hardware settings: pause before each write after the first

// M310 text dialect (M310 text family, M450)
DAQ_TIMING(M310TextGainOffsetPause, 500)  // between the gain and the offset command of a correction
DAQ_TIMING(M310TextChannelsOnPause, 1500) // after switching the channels on
DAQ_TIMING(M450ColdJunctionPause, 500)    // M450: between the cold-junction kind and its temperature
} // namespace Timing
