#pragma once

#include "instruments/channelrecord.h"

#include <QList>
#include <QVector>

// Correction coefficients of calibrated channels, fitted from the points of a
// calibration. Pure functions: no database, no widgets.
//
// A point is one list of pairs in channel order: the channels of the first
// batch, then those of the second, and so on, each paired with the standard
// value of its batch. The records are the calibrated channels per device slot
// in the same order (slot 1's, then slot 2's, then slot 3's), so pair k of
// every point belongs to the k-th record counted across the slots. A fit writes
// its coefficients into `records` and returns false, leaving `records`
// unchanged, when the points do not fit its rules or a result is not finite.
namespace CalibrationFit {

struct CalibrationPair {
    double standard = 0; // standard thermometer, °C
    double reading = 0;  // channel: ohms (resistance thermometers) or °C (thermocouples)
};
using PointPairs = QVector<CalibrationPair>;
using SlotRecords = QList<QList<ChannelRecord>>;

// Thermocouples: exactly two points; gain M and offset B of the channel's
// correction y = M x + B through both, stored in the records' gain and offset.
// A channel whose gain comes out 0 or not finite refuses the whole fit.
bool fitThermocouple(const QList<PointPairs> &points, SlotRecords &records);

// Platinum resistance thermometers: exactly five points, the middle one within
// ±0.015 °C of 0 °C; ITS-90 deviation coefficients a, b (above 0 °C) and a4, b4
// (below), and R0, the resistance at the triple point of water, stored as texts
// with 8 decimals in A_C0, B_C1, A4_C5, B4_C6 and R0_C4 (C_C2 and D_C3 "0").
bool fitPlatinumResistance(const QList<PointPairs> &points, SlotRecords &records);

// Thermistors: 4 to 9 points with at least 4 different standard temperatures;
// ln R = c0 + c1 x + c2 x^2 + c3 x^3 with x = 1 / (t + 273.15) by least squares,
// stored as texts with 8 decimals in A_C0 .. D_C3 (R0_C4, A4_C5, B4_C6 "0").
bool fitThermistor(const QList<PointPairs> &points, SlotRecords &records);

// One platinum channel from its five standards (°C) and readings (ohms), in
// any order. result: a, b, R0, a4, b4. False when a result is not finite.
bool fitPlatinumChannel(QVector<double> standards, QVector<double> readings, double result[5]);

// Least-squares polynomial y = sum c_i x^i with `m` coefficients over the first
// `n` points, through its normal equations (set up in x centred and scaled to
// [-1, 1], the result expanded back into powers of x). False when a
// coefficient is not finite.
bool polynomialLeastSquares(const QVector<double> &x, const QVector<double> &y, int n, int m,
                            QVector<double> &coefficients);

// Solves the augmented system `matrix` (m rows of m + 1 columns) by Gaussian
// elimination without row exchanges; a zero pivot leaves its column standing
// and makes the result non-finite.
QVector<double> solveNormalEquations(QVector<QVector<double>> matrix, int m);

// The text a fitted coefficient is stored as: fixed point with 8 decimals.
QString coefficientText(double value);

} // namespace CalibrationFit
