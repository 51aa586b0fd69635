#pragma once

#include "store/timing.h"

// The waits of the instrument framework (transport and driver bases), with
// their production values in ms: keys of the timing policy (store/timing.h).
namespace Timing {
DAQ_TIMING(CommOpenPoll, 100)         // poll step while waiting for the connected flag
DAQ_TIMING_ANSWER(CommTcpConnect, 3000) // the transport's own TCP connect attempt
DAQ_TIMING(CommConnectSlice, 20)      // a pending connect checks this often whether a close aborted it
DAQ_TIMING_ANSWER(CommOpenLimit, 30000) // longest wait for the transport's own open attempt
DAQ_TIMING_ANSWER(CommOpenStateWait, 4000) // open: wait for the connected state once the link is up (40 x 100 ms)
DAQ_TIMING_ANSWER(CommCloseWait, 4000) // the generic close polling the connected flag (40 x 100 ms)
DAQ_TIMING(SerialGatherHold, 20)      // a serial link's hold after a read while more bytes of a reply of unknown length gather (at most)
DAQ_TIMING(SerialReplyGather, 1000)   // a serial link's hold after a read while the rest of a reply of known length arrives (at most)
DAQ_TIMING(CommLineQuiet, 50)         // a line without a byte for this long before a write had stopped coming (at least; see Comm)
DAQ_TIMING(ReplyPoll, 10)             // poll step while waiting for a reply
DAQ_TIMING(TextCommandPause, 200)     // fixed pause after every text command
DAQ_TIMING_REPLY(TextReplyWait, 3000) // shared text-line reply wait
DAQ_TIMING_REPLY(RegisterReplyWait, 3000) // register frame reply wait (300 x 10 ms)
DAQ_TIMING_ANSWER(RegisterProbeWait, 3000) // open: the module address probe's reply wait (as a reply's)
DAQ_TIMING_REPLY(RegisterSettle, 100) // after its reply came spoiled or misaddressed, a register try reads on until the line is this long quiet
DAQ_TIMING_REPLY(RegisterFirstAnswer, 400) // a register try takes nothing for its answer spoiled sooner after its request while the link has timed no reply of its kind (answers up to 300 ms)
DAQ_TIMING_REPLY(RegisterPieceQuiet, 400) // over a network link, bytes that may still become the reply are its answer spoiled only after this long quiet (a gateway's last piece up to 300 ms late)
DAQ_TIMING(ReplyTurnaround, 100)      // added to a reply's line time: the instrument's time to start answering

// device-information registers (shared by register families)
DAQ_TIMING(DeviceInfoWritePause, 1000)    // between two writes of the hardware settings
} // namespace Timing
