#pragma once

#include <QtGlobal>

// One place for every poll, wait and time-out of the program. The defaults are
// the values the program runs with; tests shrink them all at once with
// setScale() (and may pin single values with override()).
//
// The keys and their production values are listed in timing_keys.h (one line
// each, grouped by area); read them through Timing::ms().
namespace Timing {

enum Key : int {
#define DAQ_TIMING(name, ms) name,
#include "timing_keys.h"
#undef DAQ_TIMING
    KeyCount
};

// Production value of a key, in milliseconds.
qint64 defaultMs(Key key);

// Value in force: the default (or an override) times the scale, never below 1 ms
// unless the default itself is 0.
qint64 ms(Key key);

// Tests only: scale every value, e.g. 0.05 for twenty times faster.
void setScale(double factor);
double scale();

// Tests only: pin one key to a value (already scaled, in ms); a negative value removes it.
void override(Key key, qint64 valueMs);
void resetOverrides();

} // namespace Timing
