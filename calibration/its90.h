#pragma once

#include <array>

// Platinum resistance thermometers on the International Temperature Scale of
// 1990: the reference functions Wr(T) and the deviation functions of the two
// sub-ranges a channel calibration fits. W is the ratio R(T) / R(273.16 K) of a
// thermometer's resistance to its resistance at the triple point of water.
namespace Its90 {

// Triple point of water in degrees Celsius.
constexpr double TriplePointOfWater = 0.01;

// Reference function below the triple point of water, for a temperature in
// degrees Celsius (T = t + 273.15 K).
double referenceLow(double celsius);
// Reference function from 0 °C to the freezing point of silver (961.78 °C).
double referenceHigh(double celsius);
// The reference function whose range holds the temperature: below the triple
// point of water the low one, from it on the high one.
double reference(double celsius);

// Deviation function from the triple point of argon to the triple point of
// water, W - Wr = a4 (W - 1) + b4 (W - 1) ln W, solved through two points.
// Entry 0 of both arrays is the reference point, its reading being R(273.16 K);
// entries 1 and 2 are the second-lowest and the lowest point (°C and ohms).
void its90LowRange(const std::array<double, 3> &standards, const std::array<double, 3> &readings, double &a4,
                   double &b4);

// Deviation function from 0 °C up to the freezing points of tin and zinc,
// W - Wr = a (W - 1) + b (W - 1)^2, solved through two points. Entry 0 is the
// reference point as above; entries 1 and 2 the second-highest and the highest.
void its90HighRange(const std::array<double, 3> &standards, const std::array<double, 3> &readings, double &a,
                    double &b);

} // namespace Its90
