#pragma once

#include "instruments/instrumenttiming.h"

// The waits and pauses of the M320, M420 and M580 drivers, with their
// production values in ms: keys of the timing policy (store/timing.h).
namespace Timing {
// M320
DAQ_TIMING(M320ScanWait, 156000)          // M320: one scan's reply after the trigger (52 x 3 s)
DAQ_TIMING(M320SettingsPause, 1000)       // M320: pause between two hardware-settings writes

// M580
DAQ_TIMING(M580BlockPause, 30)            // M580: between the temperature and the resistance block
DAQ_TIMING(M580BlockRetryPause, 300)      // M580: after a failed block-read attempt
DAQ_TIMING(M580CoefficientPause, 100)     // M580: after each coefficient write of a configuration

// M420
DAQ_TIMING(M420ValueRetryPause, 300)      // M420: after a failed attempt to read the values
DAQ_TIMING_REPLY(M420SocketReplyWait, 3000) // M420: one answer of a probe's memory (3000 x 1 ms)
} // namespace Timing
