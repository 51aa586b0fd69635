#pragma once

#include <QtGlobal>

// What the tests' checks of time allow. On a loaded machine (five CPU hogs per
// core beside memory and disk pressure) a thread or an event loop stalls for
// up to a few hundred milliseconds; the outcomes a check tells apart differ by
// far more than that.
namespace TestSupport {

// A wait that ends on its event ("at once") takes less than this.
constexpr qint64 AtOnceMs = 5000;

// The wait such a check tells "at once" from is pinned at least this long.
constexpr qint64 AvoidedWaitMs = 60000;

} // namespace TestSupport
