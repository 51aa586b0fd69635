#include "timing.h"

#include <atomic>
#include <cmath>

namespace {

// Production values in milliseconds, in the order of Timing::Key.
constexpr qint64 kDefaults[Timing::KeyCount] = {
#define DAQ_TIMING(name, ms) ms,
#include "timing_keys.h"
#undef DAQ_TIMING
};

std::atomic<double> g_scale{1.0};
struct Overrides {
    std::atomic<qint64> value[Timing::KeyCount];
    Overrides()
    {
        for (auto &v : value)
            v.store(-1);
    }
    std::atomic<qint64> &operator[](int i) { return value[i]; }
};
Overrides g_override;

} // namespace

namespace Timing {

qint64 defaultMs(Key key)
{
    return (key >= 0 && key < KeyCount) ? kDefaults[key] : 0;
}

qint64 ms(Key key)
{
    if (key < 0 || key >= KeyCount)
        return 0;
    const qint64 pinned = g_override[key].load();
    if (pinned >= 0)
        return pinned;
    const qint64 base = kDefaults[key];
    if (base == 0)
        return 0;
    const qint64 scaled = qint64(std::llround(double(base) * g_scale.load()));
    return scaled < 1 ? 1 : scaled;
}

void setScale(double factor) { g_scale.store(factor > 0 ? factor : 1.0); }
double scale() { return g_scale.load(); }

void override(Key key, qint64 valueMs)
{
    if (key >= 0 && key < KeyCount)
        g_override[key].store(valueMs < 0 ? -1 : valueMs);
}

void resetOverrides()
{
    for (auto &v : g_override.value)
        v.store(-1);
}

} // namespace Timing
