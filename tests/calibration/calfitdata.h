#pragma once

#include "calibration/its90.h"

#include <cmath>

// Synthetic readings for the fit tests, computed the way a thermometer with
// known coefficients behaves: W - Wr(t) equals the deviation function of W
// itself, so W is found by iteration (evaluating the deviation at Wr instead
// would be off by a relative 2.5e-4 to 1e-3 for industrial thermometers).
namespace CalFitData {

struct Prt {
    double r0, a, b, a4, b4;
};

inline double resistance(const Prt &p, double t)
{
    const double wr = Its90::reference(t);
    double w = wr;
    for (int i = 0; i < 60; ++i)
        w = wr + (t < 0.01 ? p.a4 * (w - 1) + p.b4 * (w - 1) * std::log(w) : p.a * (w - 1) + p.b * (w - 1) * (w - 1));
    return p.r0 * w;
}

// Thermistor: ln R as a cubic in x = 1 / (t + 273.15).
struct Ntc {
    double c0, c1, c2, c3;
};

inline double lnR(const Ntc &n, double t)
{
    const double x = 1.0 / (t + 273.15);
    return n.c0 + x * (n.c1 + x * (n.c2 + x * n.c3));
}

// A realistic 10 kΩ thermistor (B about 3950 K) with a small cubic term.
inline Ntc typicalNtc()
{
    const double x25 = 1.0 / 298.15;
    return {std::log(10000.0) - 3950.0 * x25 - 2.0e4 * x25 * x25 + 8.0e6 * x25 * x25 * x25, 3950.0, 2.0e4, -8.0e6};
}

// The temperature at which coefficient texts c0..c3 give ln R (Newton in x).
inline double temperatureFor(const double c[4], double lnResistance)
{
    double x = 1.0 / 298.15;
    for (int i = 0; i < 50; ++i) {
        const double f = c[0] + x * (c[1] + x * (c[2] + x * c[3])) - lnResistance;
        const double df = c[1] + x * (2 * c[2] + x * 3 * c[3]);
        x -= f / df;
    }
    return 1.0 / x - 273.15;
}

} // namespace CalFitData
