#pragma once

#include "store/timing.h"

// The waits and pauses of the calibration (temperature sources, standard
// thermometers and the calibration run), with their production values in ms:
// keys of the timing policy (store/timing.h).
namespace Timing {
// Temperature sources and standard thermometers
DAQ_TIMING_ANSWER(FieldOpenWait, 12000) // a source's open: serial port or TCP connect, one deadline
DAQ_TIMING(FieldOpenPoll, 100)        // poll step while a source's open is under way
DAQ_TIMING(FieldCommandPause, 200)    // pause after every source command, from the moment its bytes were written
DAQ_TIMING_ANSWER(FieldWriteWait, 6000) // longest wait for the GUI thread to write a source command
DAQ_TIMING(FieldReplyFirstWait, 300)  // pause before a source's reply is looked for
DAQ_TIMING(FieldReplyPoll, 100)       // poll step while waiting for a source's reply
DAQ_TIMING_REPLY(FieldReplyWait, 6000) // longest wait for a source's reply after the first pause
DAQ_TIMING(FieldDryStartPause, 500)   // dry well: pause before switching the output on
DAQ_TIMING(FieldDrySetpointPause, 500) // dry well: pause between writing and reading back the set point
DAQ_TIMING(Y56OpenPause, 5000)        // Bluetooth thermometer: pause at the start of an open
DAQ_TIMING(Y56Scan, 1000)             // Bluetooth thermometer: advertisement scan length
DAQ_TIMING_ANSWER(Y56ConnectWait, 15000) // Bluetooth thermometer: connecting and reading its services
DAQ_TIMING(Y56Poll, 100)              // Bluetooth thermometer: poll step of open and of a reading
DAQ_TIMING_REPLY(Y56ReadWait, 5000)   // Bluetooth thermometer: one pass waiting for a fresh reading
DAQ_TIMING(Y56CommandPause, 200)      // Bluetooth thermometer: pause before the probe set-up and after the close command
DAQ_TIMING_ANSWER(Y56CloseWait, 2000) // Bluetooth thermometer: wait for the link to close
DAQ_TIMING(Y56ClosePoll, 10)          // Bluetooth thermometer: poll step of the close
DAQ_TIMING(LinkTestRetryPause, 1000)  // link test of a source or standard: pause between Bluetooth attempts
DAQ_TIMING(LinkTestBluetoothLimit, 30000) // link test: no new Bluetooth attempt begins after this

// The calibration run
DAQ_TIMING(CalStablePeriod, 20000)    // automatic run: time between two stability queries of the source
DAQ_TIMING(CalWaitStep, 1000)         // step of the stability and delay waits: a stop is seen within one step
DAQ_TIMING(CalDelayMinute, 60000)     // one minute of the stabilisation delay before each batch
DAQ_TIMING(CalConfirmPoll, 100)       // a worker looks this often whether its batch confirmation was closed
DAQ_TIMING(CalNextBatchPoll, 10)      // manual point: looks this often for the click that starts the next batch
} // namespace Timing
