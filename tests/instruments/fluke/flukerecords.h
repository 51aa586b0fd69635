#pragma once

#include "channelrecords.h"

// Channel records for the Fluke tests (tests/support/channelrecords.h).
namespace FlukeTest {

using TestRecords::channel;
using TestRecords::withCoefficients;

} // namespace FlukeTest
