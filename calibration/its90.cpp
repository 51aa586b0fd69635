#include "its90.h"

#include "store/utilities.h"

#include <cmath>

namespace Its90 {

namespace {

// Coefficients of the reference functions as published with the scale:
// H. Preston-Thomas, "The International Temperature Scale of 1990 (ITS-90)",
// Metrologia 27 (1990) 3-10, Table 4 (also in the BIPM's "Supplementary
// Information for the ITS-90" and in NIST Technical Note 1265).

// ln Wr(T) = A0 + sum Ai ((ln(T / 273.16 K) + 1.5) / 1.5)^i, 13.8033 K to 273.16 K.
constexpr double A[13] = {-2.13534729, 3.18324720,  -1.80143597, 0.71727204, 0.50344027,
                          -0.61899395, -0.05332322, 0.28021362,  0.10715224, -0.29302865,
                          0.04459872,  0.11868632,  -0.05248134};

// Wr(T) = C0 + sum Ci ((T / K - 754.15) / 481)^i, 273.15 K to 1234.93 K.
constexpr double C[10] = {2.78157254,  1.64650916, -0.13714390, -0.00649767, -0.00234444,
                          0.00511868,  0.00187982, -0.00204472, -0.00046122, 0.00045724};

} // namespace

double referenceLow(double celsius)
{
    const double x = (std::log((celsius + 273.15) / 273.16) + 1.5) / 1.5;
    QList<double> terms;
    for (int i = 0; i < 13; ++i)
        terms << A[i] * std::pow(x, double(i));
    return std::exp(sumValues(terms));
}

double referenceHigh(double celsius)
{
    // T / K - 754.15 with T / K = t / °C + 273.15.
    const double x = (celsius - 481.0) / 481.0;
    QList<double> terms;
    for (int i = 1; i < 10; ++i)
        terms << C[i] * std::pow(x, double(i));
    return sumValues(terms) + C[0];
}

double reference(double celsius)
{
    return celsius < TriplePointOfWater ? referenceLow(celsius) : referenceHigh(celsius);
}

void its90LowRange(const std::array<double, 3> &standards, const std::array<double, 3> &readings, double &a4,
                   double &b4)
{
    const double r0 = readings[0];
    const double wp = readings[1] / r0;
    const double wq = readings[2] / r0;
    const double lp = std::log(wp);
    const double lq = std::log(wq);
    const double dwp = wp - referenceLow(standards[1]);
    const double dwq = wq - referenceLow(standards[2]);
    const double e = dwp * (wq - 1.0);
    const double f = dwq * (wp - 1.0);
    const double c = (wp - 1.0) * (wq - 1.0) * (lq - lp);
    a4 = (e * lq - f * lp) / c;
    b4 = (f - e) / c;
}

void its90HighRange(const std::array<double, 3> &standards, const std::array<double, 3> &readings, double &a,
                    double &b)
{
    const double r0 = readings[0];
    const double hu = readings[1] / r0 - 1.0;
    const double gv = readings[2] / r0 - 1.0;
    const double dwu = readings[1] / r0 - referenceHigh(standards[1]);
    const double dwv = readings[2] / r0 - referenceHigh(standards[2]);
    a = (dwu * gv * gv - dwv * hu * hu) / (gv * gv * hu - gv * hu * hu);
    b = (dwv - a * gv) / (gv * gv);
}

} // namespace Its90
