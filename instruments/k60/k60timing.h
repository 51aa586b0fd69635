#pragma once

#include "instruments/instrumenttiming.h"

// The waits and pauses of the K60-family drivers, with their production
// values in ms: keys of the timing policy (store/timing.h).
namespace Timing {
// K60, K70 and QV27 modules
DAQ_TIMING_REPLY(K60BlockReplyWait, 1000) // binary value block: reply wait (1000 polls of 1 ms), scaled to the line
DAQ_TIMING(K60BlockRetryPause, 100)   // binary value block: pause after a failed try
DAQ_TIMING(K60ReadRetryPause, 300)    // value and table reads: pause after a failed try
DAQ_TIMING(K60BlockGap, 30)           // value read: pause between the temperature and the resistance block
DAQ_TIMING(K60CoefficientPause, 100)  // channel configuration: pause after each coefficient write

// K60_TC thermocouple module
DAQ_TIMING_REPLY(K60TcReplyWait, 1000) // K60_TC: reply wait, text (500 x 2 ms) and value blocks (1000 polls of 1 ms), scaled to the line
DAQ_TIMING_ANSWER(K60TcProbeWait, 1000) // K60_TC: the address probe at open (as a reply), scaled to the line
DAQ_TIMING(K60TcConfigureSettle, 3000) // K60_TC: pause that ends a channel configuration
} // namespace Timing
