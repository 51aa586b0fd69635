#pragma once

#include <QMutex>

#include <random>

// The temperature of a simulated source: it moves from where it is toward the
// set point at a constant rate, and reads with uniform noise around that. The
// source reports stable once the set point was reached, has been held for the
// settle time and the noisy reading lies within the band (so noise wider than
// the band makes the answer flicker). Time is monotonic wall time. Thread-safe.
class ThermalModel
{
public:
    struct Settings {
        double start = 20.0;        // temperature before the first set point
        double ratePerSecond = 50;  // heating and cooling rate, degrees per second
        double noise = 0.0;         // readings within +-noise of the true temperature
        double band = 0.05;         // stable when the reading is this close to the set point
        int settleMs = 0;           // time the set point must be held before stable
        unsigned seed = 1;          // of the noise
    };

    ThermalModel();
    explicit ThermalModel(const Settings &settings);

    void setSettings(const Settings &settings);
    void setSetpoint(double setpoint);
    double setpoint() const;
    // The true temperature now (no noise).
    double trueTemperature() const;
    // A reading now (with noise).
    double reading();
    bool stable();

private:
    double trueAt(qint64 nowNs) const;

    mutable QMutex m_lock;
    Settings m_settings;
    double m_from;
    double m_setpoint;
    qint64 m_changedNs;
    std::mt19937 m_random;
};
