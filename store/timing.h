#pragma once

#include <QtGlobal>

#include <atomic>

// One policy for every poll, wait and time-out of the program. The defaults are
// the values the program runs with; tests shrink them all at once with
// setScale() (and may pin single values with override()).
//
// Each area names its own keys, with their production values, next to its
// code: one line each, inside namespace Timing, in a header of the area
//
//     namespace Timing {
//     DAQ_TIMING(K60BlockGap, 30) // value read: pause between the two blocks
//     }
//
// (the store's own and the keys the pages share: timing_keys.h; an instrument
// family's: the timing header in its folder; the calibration's: its own). The
// line makes the key part of this policy: Timing::ms(Timing::K60BlockGap)
// reads it, setScale() scales it with every other key and override() pins it.
// Nothing else lists the keys, so a new area or driver family adds its waits
// without touching the store.
//
// A wait that ends as soon as the other side answers, and that only a fault
// makes run out (a link coming up and its state reaching the driver, a close,
// a module's answer to the probe at open, another connection's lock), is
// declared with DAQ_TIMING_ANSWER instead. An instrument's reply wait, which
// ends on the reply but which tests also run out on purpose (a silent
// instrument), is declared with DAQ_TIMING_REPLY. The program treats both
// like any other key; tests keep them from shrinking below a floor of their
// kind (setFloor()), since a busy machine's stall of a thread or an event loop
// would outlast them shrunk: the answer waits at their production length,
// which costs a passing test nothing, the reply waits at what a stall does
// not reach, which keeps a silent instrument's tests short.
namespace Timing {

// What a wait ends on (see above).
enum class Kind { Plain, Answer, Reply };

// The state of one key. Made only by the DAQ_TIMING macros, at compile time.
class Slot
{
public:
    constexpr Slot(const char *name, qint64 defaultMs, Kind kind = Kind::Plain)
        : name(name)
        , defaultMs(defaultMs)
        , kind(kind)
    {
    }
    Slot(const Slot &) = delete;
    Slot &operator=(const Slot &) = delete;

    const char *const name;
    const qint64 defaultMs;
    const Kind kind;
    std::atomic<qint64> pinned{-1}; // override() in force; -1: none
};

// A key of the policy: what the code passes around (Timing::Key replyWait).
class Key
{
public:
    constexpr Key(Slot &slot)
        : m_slot(&slot)
    {
    }
    const char *name() const { return m_slot->name; }
    bool operator==(Key other) const { return m_slot == other.m_slot; }
    bool operator!=(Key other) const { return m_slot != other.m_slot; }

private:
    friend qint64 defaultMs(Key key);
    friend qint64 ms(Key key);
    friend void override(Key key, qint64 valueMs);
    Slot *m_slot;
};

// Production value of a key, in milliseconds.
qint64 defaultMs(Key key);

// Value in force: an override as it stands, else the default times the scale
// (for an answer or reply wait never below the floor of its kind, nor above
// the default), never below 1 ms unless the default itself is 0.
qint64 ms(Key key);

// Tests only: scale every value, e.g. 0.05 for twenty times faster.
void setScale(double factor);
double scale();

// Tests only: pin one key to a value (already scaled, in ms); a negative value removes it.
void override(Key key, qint64 valueMs);
void resetOverrides();

// Tests only: the least value the scale leaves each wait of `kind` (in ms, at
// most the key's default; a negative value: none, they scale like the rest).
// Overrides pin their value regardless.
void setFloor(Kind kind, qint64 valueMs);

} // namespace Timing

// One key of a kind with its production value in ms, inside namespace Timing.
#define DAQ_TIMING_OF_KIND(name, ms, kind)                                                                             \
    namespace Slots {                                                                                                  \
    inline ::Timing::Slot name{#name, ms, ::Timing::Kind::kind};                                                       \
    }                                                                                                                  \
    inline constexpr ::Timing::Key name{Slots::name};

// One key with its production value in ms (see above).
#define DAQ_TIMING(name, ms) DAQ_TIMING_OF_KIND(name, ms, Plain)

// The same for a wait that ends as soon as the other side answers (see above).
#define DAQ_TIMING_ANSWER(name, ms) DAQ_TIMING_OF_KIND(name, ms, Answer)

// The same for an instrument's reply wait (see above).
#define DAQ_TIMING_REPLY(name, ms) DAQ_TIMING_OF_KIND(name, ms, Reply)

// The store's own keys and those the pages share.
namespace Timing {
#include "timing_keys.h"
} // namespace Timing
