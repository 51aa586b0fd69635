/*
 * Computes the effective duration of a Timing key: a pinned override wins; otherwise the default
 * times a process-wide scale, lifted to the kind's floor but never above the default, and at least
 * 1 ms. Pinned slots are listed so resetOverrides() can unpin them all.
 */
#include "timing.h"

#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include <cmath>

namespace {

std::atomic<double> g_scale{1.0};
// -1 means no floor for that kind.
std::atomic<qint64> g_floor[3] = {{-1}, {-1}, {-1}}; // by Kind

// The slots override() has pinned since the last resetOverrides().
QMutex g_pinnedLock;
QVector<Timing::Slot *> g_pinned;

} // namespace

namespace Timing {

qint64 defaultMs(Key key)
{
    return key.m_slot->defaultMs;
}

qint64 ms(Key key)
{
    const qint64 pinned = key.m_slot->pinned.load(std::memory_order_relaxed);
    if (pinned >= 0)
        return pinned;
    const qint64 base = key.m_slot->defaultMs;
    if (base == 0)
        return 0;
    qint64 scaled = qint64(std::llround(double(base) * g_scale.load()));
    const qint64 floor = g_floor[int(key.m_slot->kind)].load();
    // E.g. default 5000, scale 0.01 gives 50, and floor 200 lifts it to 200; a default of 100
    // would stay 100.
    if (floor > scaled)
        scaled = qMin(floor, base);
    return scaled < 1 ? 1 : scaled;
}

void setScale(double factor) { g_scale.store(factor > 0 ? factor : 1.0); }
double scale() { return g_scale.load(); }

void override(Key key, qint64 valueMs)
{
    QMutexLocker lock(&g_pinnedLock);
    key.m_slot->pinned.store(valueMs < 0 ? -1 : valueMs);
    if (!g_pinned.contains(key.m_slot))
        g_pinned.append(key.m_slot);
}

void resetOverrides()
{
    QMutexLocker lock(&g_pinnedLock);
    for (Slot *slot : qAsConst(g_pinned))
        slot->pinned.store(-1);
    g_pinned.clear();
}

void setFloor(Kind kind, qint64 valueMs)
{
    // Plain keys never get a floor.
    if (kind != Kind::Plain)
        g_floor[int(kind)].store(valueMs < 0 ? -1 : valueMs);
}

} // namespace Timing
