#pragma once

#include "instruments/instrumenttiming.h"

// The waits and pauses of the Fluke drivers, with their production values in
// ms: keys of the timing policy (store/timing.h).
namespace Timing {
DAQ_TIMING_ANSWER(FlukeOpenStateWait, 1200) // open: wait for the connected state once the link is up (12 x 100 ms)
DAQ_TIMING(Fluke1586FetchWait, 120000)    // 1586A: shortest wait for a measurement reply (40 x 3 s)
DAQ_TIMING(Fluke1586FetchMargin, 30000)   // 1586A: added to the configured table's scan time for the reply wait
DAQ_TIMING_REPLY(Fluke159xReplyWait, 10000) // 159x: text-line reply wait (1000 x 10 ms)
DAQ_TIMING(Fluke159xSettle, 5000)         // 159x: pause before and after sending a channel configuration
DAQ_TIMING(Fluke159xContinuousStart, 30000) // 159x: first fetch after starting continuous measurement
DAQ_TIMING(Fluke159xFetchPause, 300)      // 159x: pause after a failed reading and after each channel
} // namespace Timing
