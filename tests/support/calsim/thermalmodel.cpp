/*
 * Models a source's temperature as a straight ramp from m_from toward m_setpoint at ratePerSecond,
 * timed from m_changedNs. Each change of set point restarts the ramp from the true temperature at
 * that moment, so a change in mid-ramp carries on from where the temperature is. Readings add
 * uniform noise from a generator seeded with Settings::seed, so a given seed repeats the same
 * noise. stable() checks elapsed time against the ramp's end plus the settle time, then checks a
 * noisy reading against the band.
 */
#include "thermalmodel.h"

#include "simkit.h"

#include <QMutexLocker>

#include <cmath>

ThermalModel::ThermalModel() : ThermalModel(Settings()) {}

ThermalModel::ThermalModel(const Settings &settings)
    : m_settings(settings), m_from(settings.start), m_setpoint(settings.start), m_changedNs(Sim::monotonicNs()),
      m_random(settings.seed)
{
}

void ThermalModel::setSettings(const Settings &settings)
{
    QMutexLocker lock(&m_lock);
    m_settings = settings;
    m_from = m_setpoint = settings.start;
    m_changedNs = Sim::monotonicNs();
    m_random.seed(settings.seed);
}

void ThermalModel::setSetpoint(double setpoint)
{
    QMutexLocker lock(&m_lock);
    const qint64 now = Sim::monotonicNs();
    // This must run while m_setpoint still holds the old target, because trueAt ramps toward it;
    // from 20 toward 100 at 50 per second, one second in gives 70, and a new set point of 30 then
    // ramps down from 70.
    m_from = trueAt(now);
    m_setpoint = setpoint;
    m_changedNs = now;
}

double ThermalModel::setpoint() const
{
    QMutexLocker lock(&m_lock);
    return m_setpoint;
}

double ThermalModel::trueAt(qint64 nowNs) const
{
    const double seconds = double(nowNs - m_changedNs) / 1e9;
    const double span = m_setpoint - m_from;
    const double moved = m_settings.ratePerSecond * seconds;
    if (std::fabs(span) <= moved)
        return m_setpoint;
    return m_from + (span > 0 ? moved : -moved);
}

double ThermalModel::trueTemperature() const
{
    QMutexLocker lock(&m_lock);
    return trueAt(Sim::monotonicNs());
}

double ThermalModel::reading()
{
    QMutexLocker lock(&m_lock);
    const double value = trueAt(Sim::monotonicNs());
    if (m_settings.noise <= 0)
        return value;
    std::uniform_real_distribution<double> noise(-m_settings.noise, m_settings.noise);
    return value + noise(m_random);
}

bool ThermalModel::stable()
{
    const qint64 now = Sim::monotonicNs();
    double reached = 0;
    {
        QMutexLocker lock(&m_lock);
        const double span = std::fabs(m_setpoint - m_from);
        // A rate of zero or below is replaced by a tiny one, so any nonzero span puts the end of
        // the ramp far in the future and the model never reports stable.
        const double rate = m_settings.ratePerSecond > 0 ? m_settings.ratePerSecond : 1e-9;
        reached = double(m_changedNs) + span / rate * 1e9;
        if (double(now) < reached + double(m_settings.settleMs) * 1e6)
            return false;
    }
    // reading() takes m_lock itself, so the first lock is released before this call; QMutex is not
    // recursive.
    const double value = reading();
    QMutexLocker lock(&m_lock);
    return std::fabs(value - m_setpoint) <= m_settings.band;
}
