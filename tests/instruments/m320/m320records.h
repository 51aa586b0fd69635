#pragma once

#include "channelrecords.h"

// Channel records for the M320 tests (tests/support/channelrecords.h).
namespace M320Test {
using TestRecords::channel;
using TestRecords::withCoefficients;
} // namespace M320Test
