#pragma once

#include "store/timing.h"

#include <QtGlobal>

#include <limits>

// What the tests' checks of time allow. On a loaded machine (five CPU hogs per
// core beside memory and disk pressure) a thread or an event loop stalls for
// up to a few hundred milliseconds; the outcomes a check tells apart differ by
// far more than that.
namespace TestSupport {

// A wait that ends on its event ("at once") takes less than this.
constexpr qint64 AtOnceMs = 5000;

// The wait such a check tells "at once" from is pinned at least this long.
constexpr qint64 AvoidedWaitMs = 60000;

// Tests scale the timing down (to a twentieth, a hundredth) so that pauses and
// the waits they expect to run out pass quickly. Shrunk that far, a wait for
// the other side would be outlasted by a busy machine's stall of the process,
// the simulator or the event loop, so unless a test pins them the answer
// waits (DAQ_TIMING_ANSWER: an open and its state, a close, the probe at open,
// a source's command write, another connection's lock) keep their production
// length, and the reply waits (DAQ_TIMING_REPLY) at least a second. The test
// runner keeps them for every test class; a process a test starts keeps them
// itself.
inline void keepAnswerWaits()
{
    Timing::setFloor(Timing::Kind::Answer, std::numeric_limits<qint64>::max());
    Timing::setFloor(Timing::Kind::Reply, 1000);
}

} // namespace TestSupport
