#include "coefficientfit.h"

#include "its90.h"

#include "store/utilities.h"

#include <QDebug>
#include <QPair>

#include <algorithm>
#include <cmath>

namespace CalibrationFit {

namespace {

// Position of every record across the slots: (slot, index in the slot), slots
// in order and records in order; entry k belongs to pair k of every point.
QVector<QPair<int, int>> channelIndex(const SlotRecords &records)
{
    QVector<QPair<int, int>> index;
    for (int s = 0; s < records.size(); ++s)
        for (int r = 0; r < records.at(s).size(); ++r)
            index.append({s, r});
    return index;
}

// Every point holds one pair per record.
bool pairsMatchRecords(const QList<PointPairs> &points, int channels)
{
    for (const PointPairs &p : points)
        if (p.size() != channels)
            return false;
    return true;
}

bool allFinite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Ascending by `key`, swapping neighbours only when the earlier is strictly
// greater, so equal keys keep their order.
template <typename T, typename Key>
void bubbleSort(QVector<T> &items, Key key)
{
    for (int pass = 0; pass + 1 < items.size(); ++pass)
        for (int i = 0; i + 1 < items.size() - pass; ++i)
            if (key(items.at(i)) > key(items.at(i + 1)))
                std::swap(items[i], items[i + 1]);
}

// W = R / R0 of a thermometer with the given deviation coefficients at t °C:
// W - Wr(t) equals the deviation function of W, solved by iteration (the
// deviation changes far less than W does, so each step gains many digits).
double resistanceRatio(double t, double a, double b, double a4, double b4)
{
    const double wr = Its90::reference(t);
    double w = wr;
    for (int i = 0; i < 8; ++i) {
        const double d = w - 1.0;
        w = wr + (t < Its90::TriplePointOfWater ? a4 * d + b4 * d * std::log(w) : a * d + b * d * d);
    }
    return w;
}

} // namespace

QString coefficientText(double value)
{
    const QString text = QString::number(value, 'f', 8);
    // A result that rounds to zero from below is stored as zero, not "-0.00000000".
    return text == QLatin1String("-0.00000000") ? text.mid(1) : text;
}

bool fitThermocouple(const QList<PointPairs> &points, SlotRecords &records)
{
    const QVector<QPair<int, int>> index = channelIndex(records);
    if (points.size() != 2 || !pairsMatchRecords(points, index.size()))
        return false;
    SlotRecords fitted = records;
    for (int k = 0; k < index.size(); ++k) {
        const CalibrationPair first = points.at(0).at(k);
        const CalibrationPair second = points.at(1).at(k);
        const double m = (first.standard - second.standard) / (first.reading - second.reading);
        const double b = first.standard - m * first.reading;
        const float gain = float(m);
        const float offset = float(b);
        // A gain of 0 (both points at one standard temperature) would make
        // every reading the offset; the drivers refuse it.
        if (!allFinite({gain, offset}) || gain == 0.0f) {
            qWarning() << "热电偶校准结果无效，通道" << k + 1 << "：" << m << b;
            return false;
        }
        ChannelRecord &r = fitted[index.at(k).first][index.at(k).second];
        r.gain = gain;
        r.offset = offset;
    }
    records = fitted;
    return true;
}

bool fitPlatinumChannel(QVector<double> standards, QVector<double> readings, double result[5])
{
    if (standards.size() != 5 || readings.size() != 5)
        return false;
    QVector<CalibrationPair> pairs;
    for (int i = 0; i < 5; ++i)
        pairs.append({standards.at(i), readings.at(i)});
    bubbleSort(pairs, [](const CalibrationPair &p) { return p.standard; });
    const double t[5] = {pairs[0].standard, pairs[1].standard, pairs[2].standard, pairs[3].standard,
                         pairs[4].standard};
    const double r[5] = {pairs[0].reading, pairs[1].reading, pairs[2].reading, pairs[3].reading,
                         pairs[4].reading};
    // The middle point is measured near 0 °C, while the scale's R0 is the
    // resistance at the triple point of water (0.01 °C), which is what the
    // instruments expect. R0 = R / W at the middle point, W from the reference
    // function and, once fitted, the deviation functions (two refinements; the
    // deviation near W = 1 is tiny, so this settles at once).
    double r0 = r[2] / Its90::reference(t[2]);
    double a4 = 0, b4 = 0, a = 0, b = 0;
    for (int pass = 0; pass < 3; ++pass) {
        if (pass > 0)
            r0 = r[2] / resistanceRatio(t[2], a, b, a4, b4);
        Its90::its90LowRange({t[2], t[1], t[0]}, {r0, r[1], r[0]}, a4, b4);
        Its90::its90HighRange({t[2], t[3], t[4]}, {r0, r[3], r[4]}, a, b);
    }
    if (!allFinite({a, b, r0, a4, b4}))
        return false;
    result[0] = a;
    result[1] = b;
    result[2] = r0;
    result[3] = a4;
    result[4] = b4;
    return true;
}

bool fitPlatinumResistance(const QList<PointPairs> &points, SlotRecords &records)
{
    const QVector<QPair<int, int>> index = channelIndex(records);
    if (points.size() != 5 || index.isEmpty() || !pairsMatchRecords(points, index.size()))
        return false;
    QVector<PointPairs> sorted(points.begin(), points.end());
    bubbleSort(sorted, [](const PointPairs &p) { return p.first().standard; });
    if (std::fabs(sorted.at(2).first().standard) > 0.015) {
        qWarning() << "铂电阻校准的中间温度点不是0℃：" << sorted.at(2).first().standard;
        return false;
    }
    SlotRecords fitted = records;
    for (int k = 0; k < index.size(); ++k) {
        QVector<double> standards, readings;
        for (const PointPairs &p : sorted) {
            standards.append(p.at(k).standard);
            readings.append(p.at(k).reading);
        }
        double c[5];
        if (!fitPlatinumChannel(standards, readings, c)) {
            qWarning() << "铂电阻校准结果无效，通道" << k + 1;
            return false;
        }
        ChannelRecord &r = fitted[index.at(k).first][index.at(k).second];
        r.a_c0 = coefficientText(c[0]);
        r.b_c1 = coefficientText(c[1]);
        r.c_c2 = QStringLiteral("0");
        r.d_c3 = QStringLiteral("0");
        r.r0_c4 = coefficientText(c[2]);
        r.a4_c5 = coefficientText(c[3]);
        r.b4_c6 = coefficientText(c[4]);
    }
    records = fitted;
    return true;
}

bool fitThermistor(const QList<PointPairs> &points, SlotRecords &records)
{
    const QVector<QPair<int, int>> index = channelIndex(records);
    if (points.size() < 4 || !pairsMatchRecords(points, index.size()))
        return false;
    SlotRecords fitted = records;
    for (int k = 0; k < index.size(); ++k) {
        QVector<double> x, y, distinct;
        for (const PointPairs &p : points) {
            const CalibrationPair pair = p.at(k);
            x.append(1.0 / (pair.standard + 273.15));
            y.append(std::log(pair.reading));
            if (!distinct.contains(pair.standard))
                distinct.append(pair.standard);
        }
        // A cubic needs four different temperatures; with fewer the system is
        // singular and the elimination yields finite but meaningless numbers.
        QVector<double> c;
        if (distinct.size() < 4 || !polynomialLeastSquares(x, y, x.size(), 4, c)) {
            qWarning() << "热敏电阻校准结果无效，通道" << k + 1 << "，不同的标准温度" << distinct.size() << "个";
            return false;
        }
        ChannelRecord &r = fitted[index.at(k).first][index.at(k).second];
        r.a_c0 = coefficientText(c.at(0));
        r.b_c1 = coefficientText(c.at(1));
        r.c_c2 = coefficientText(c.at(2));
        r.d_c3 = coefficientText(c.at(3));
        r.r0_c4 = QStringLiteral("0");
        r.a4_c5 = QStringLiteral("0");
        r.b4_c6 = QStringLiteral("0");
    }
    records = fitted;
    return true;
}

bool polynomialLeastSquares(const QVector<double> &x, const QVector<double> &y, int n, int m,
                            QVector<double> &coefficients)
{
    n = std::min({n, int(x.size()), int(y.size())});
    if (n <= 0 || m <= 0)
        return false;
    // The normal equations are solved in u = (x - mid) / half, which spans
    // [-1, 1]: in x itself (about 0.0033 to 0.0037 for thermistors) the powers
    // 1, x, x^2, x^3 are so nearly proportional over a narrow range that the
    // elimination loses up to a millikelvin (24 to 26 °C); in u it stays below
    // a microkelvin. The result is then expanded back into powers of x.
    const auto [lo, hi] = std::minmax_element(x.begin(), x.begin() + n);
    const double mid = (*lo + *hi) / 2;
    const double half = *hi > *lo ? (*hi - *lo) / 2 : 1.0;
    QVector<double> u(n);
    for (int i = 0; i < n; ++i)
        u[i] = (x.at(i) - mid) / half;

    QVector<QVector<double>> matrix(m, QVector<double>(m + 1, 0.0));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j)
            matrix[i][j] = powerSum(u, n, i + j);
        matrix[i][m] = weightedPowerSum(u, y, n, i);
    }
    matrix[0][0] = n;
    const QVector<double> d = solveNormalEquations(matrix, m);

    // sum d_k ((x - mid) / half)^k = sum_j c_j x^j with
    // c_j = sum_{k >= j} d_k binom(k, j) (-mid)^(k - j) / half^k.
    QVector<double> c(m, 0.0);
    for (int k = 0; k < m; ++k) {
        double binom = 1.0; // binom(k, j), j rising from 0
        for (int j = 0; j <= k; ++j) {
            c[j] += d.at(k) * binom * std::pow(-mid, double(k - j)) / std::pow(half, double(k));
            binom = binom * (k - j) / (j + 1);
        }
    }
    for (const double v : c)
        if (!std::isfinite(v))
            return false;
    coefficients = c;
    return true;
}

QVector<double> solveNormalEquations(QVector<QVector<double>> a, int m)
{
    for (int c = 0; c + 1 < m; ++c) {
        for (int r = c + 1; r < m; ++r) {
            const double factor = a[c][c] == 0.0 ? 0.0 : a[r][c] / a[c][c];
            for (int j = c; j <= m; ++j)
                a[r][j] -= factor * a[c][j];
        }
    }
    QVector<double> x(m, 0.0);
    x[m - 1] = a[m - 1][m] / a[m - 1][m - 1];
    for (int k = m - 2; k >= 0; --k) {
        double sum = 0.0;
        for (int j = k + 1; j < m; ++j)
            sum += a[k][j] * x[j];
        x[k] = (a[k][m] - sum) / a[k][k];
    }
    return x;
}

} // namespace CalibrationFit
