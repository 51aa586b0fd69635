/*
 * Carries out the save of a finished calibration. saveCalibration first stores the history row
 * built by historyRecord. pairPoints then turns the comma-joined standards and readings into
 * numeric pairs, and each point's pair count is checked against the channel labels. fitSensorType
 * picks the fit by channel mode, and the fitted records go to writeBackCoefficients. Each result
 * maps to one translated text through message, and outcome bundles result, text and whether the
 * page may drop its points; only a failed history insert leaves the points with the page.
 */
#include "calibrationsave.h"

#include "coefficientwriteback.h"

#include "store/calibrationstore.h"
#include "store/vocabulary.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace CalibrationFit {

namespace {


// The InvalidNumber text keeps its %1 and %2 placeholders; pairPoints fills them with the point
// number and the offending text.
QString message(SaveResult result)
{
    switch (result) {
    case SaveResult::NoData:
        return QCoreApplication::translate("ChannelCalibration", "未检测到校准数据，保存失败！");
    case SaveResult::HistoryFailed:
        return QCoreApplication::translate("ChannelCalibration", "校准记录保存失败，校准数据已保留！");
    case SaveResult::BatchMismatch:
        return QCoreApplication::translate("ChannelCalibration", "分批数不匹配，计算失败！");
    case SaveResult::InvalidNumber:
        return QCoreApplication::translate("ChannelCalibration", "温度点%1的数据“%2”不是有效的数字，计算失败！");
    case SaveResult::ChannelMismatch:
        return QCoreApplication::translate("ChannelCalibration", "通道数不匹配，计算失败！");
    case SaveResult::FitFailed:
        return QCoreApplication::translate("ChannelCalibration", "参数错误，计算失败！");
    case SaveResult::WriteBackFailed:
        return QCoreApplication::translate("ChannelCalibration", "更新通道参数失败！");
    case SaveResult::Saved:
        return QCoreApplication::translate("ChannelCalibration", "校准数据保存成功！");
    }
    // Reached only for a value outside the enumeration, and gives an empty message.
    return QString();
}

// A decimal number as instruments and the page write them ("25.0012",
// "-1.0023E+02"), blanks around it aside.
bool parseValue(const QString &text, double &value)
{
    // Accepts an optional sign, digits with an optional point or a point followed by digits, and
    // an optional exponent. It refuses "inf", "nan", hex and a lone sign or point. QLocale::c()
    // always reads a dot as the decimal separator, whatever the system locale.
    static const QRegularExpression number(QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    bool ok = false;
    if (number.match(t).hasMatch())
        value = QLocale::c().toDouble(t, &ok);
    // ok stays false when the pattern did not match, and isfinite refuses any infinite result the
    // conversion may give.
    return ok && std::isfinite(value);
}

// With KeepEmptyParts, "1,,2" gives three parts and an empty text gives one empty part. An empty
// field therefore reaches parseValue and fails instead of shifting the values after it.
QStringList splitKeepingEmpty(const QString &text)
{
    return text.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// Only the HistoryFailed path passes false; every other result counts the points as consumed.
SaveOutcome outcome(SaveResult result, bool consumed = true)
{
    SaveOutcome o;
    o.result = result;
    o.message = message(result);
    o.pointsConsumed = consumed;
    return o;
}

} // namespace

// Selections and channel labels are joined with ","; only the first nine point entries are copied,
// and missing ones leave their fields empty.
CalibrationRecord historyRecord(const CalibrationInputs &in)
{
    CalibrationRecord r;
    r.startTime = in.startTime;
    r.channelName = in.channelName;
    r.channelMode = in.channelMode;
    r.collectionName = in.collectionNames.join(QLatin1Char(','));
    r.channelNumber = in.channelLabels.join(QLatin1Char(','));
    r.calibrationCriteria = in.calibrationCriteria;
    // Pointers to the nine data fields, so that the loop can fill them by index.
    QStringList *data[9] = {&r.calibrationData1, &r.calibrationData2, &r.calibrationData3,
                            &r.calibrationData4, &r.calibrationData5, &r.calibrationData6,
                            &r.calibrationData7, &r.calibrationData8, &r.calibrationData9};
    for (int i = 0; i < 9 && i < in.calibrationData.size(); ++i)
        *data[i] = in.calibrationData.at(i);
    return r;
}

// Example: standards "25.0,25.1" with batches ["1.0,2.0", "3.0"] give the pairs (25.0,1.0),
// (25.0,2.0) and (25.1,3.0). A point without a data entry has zero batches against at least one
// split standard, so it always fails with BatchMismatch.
bool pairPoints(const QStringList &criteria, const QList<QStringList> &data, QList<PointPairs> &points,
                SaveResult &result, QString &text)
{
    QList<PointPairs> paired;
    for (int i = 0; i < criteria.size(); ++i) {
        const QStringList standards = splitKeepingEmpty(criteria.at(i));
        const QStringList batches = i < data.size() ? data.at(i) : QStringList();
        if (standards.size() != batches.size()) {
            result = SaveResult::BatchMismatch;
            text = message(result);
            return false;
        }
        PointPairs pairs;
        for (int j = 0; j < batches.size(); ++j) {
            CalibrationPair pair;
            // The standard is parsed once per batch and reused for each of its readings. `bad`
            // holds the last text tried, so the message names the standard when that failed and
            // the failing reading otherwise.
            bool ok = parseValue(standards.at(j), pair.standard);
            QString bad = standards.at(j);
            const QStringList readings = splitKeepingEmpty(batches.at(j));
            for (int k = 0; ok && k < readings.size(); ++k) {
                ok = parseValue(readings.at(k), pair.reading);
                bad = readings.at(k);
                if (ok)
                    pairs.append(pair);
            }
            if (!ok) {
                result = SaveResult::InvalidNumber;
                text = message(result).arg(i + 1).arg(bad);
                qWarning() << "校准数据不是有效的数字：温度点" << i + 1 << bad;
                return false;
            }
        }
        paired.append(pairs);
    }
    // Assigned only after every point has paired, so a failure leaves the caller's list as it was.
    points = paired;
    return true;
}

// Any other mode text, empty included, gives false, which saveCalibration reports as FitFailed.
bool fitSensorType(const QString &channelMode, const QList<PointPairs> &points, SlotRecords &records)
{
    if (channelMode == Word::thermocouple())
        return fitThermocouple(points, records);
    if (channelMode == Word::platinum())
        return fitPlatinumResistance(points, records);
    if (channelMode == Word::thermistor())
        return fitThermistor(points, records);
    return false;
}

SaveOutcome saveCalibration(const CalibrationInputs &in)
{
    if (in.calibrationCriteria.isEmpty())
        return outcome(SaveResult::NoData);

    // The points leave the page only once they are kept in the history row.
    if (!insertCalibrationRecord(historyRecord(in))) {
        qWarning() << "校准记录保存失败：" << in.startTime;
        // pointsConsumed false keeps the points on the page for another save.
        return outcome(SaveResult::HistoryFailed, false);
    }

    QList<PointPairs> points;
    // pairPoints overwrites result and message on failure, while pointsConsumed stays true because
    // the points are already in the history row.
    SaveOutcome o = outcome(SaveResult::NoData);
    if (!pairPoints(in.calibrationCriteria, in.calibrationData, points, o.result, o.message))
        return o;
    // The count covers all batches of a point: two batches of three readings pass with six labels.
    for (const PointPairs &p : points)
        if (p.size() != in.channelLabels.size())
            return outcome(SaveResult::ChannelMismatch);

    // The fit works on a copy of the page's records; only writeBackCoefficients changes the
    // devices.
    SlotRecords records = in.channelRecords;
    if (!fitSensorType(in.channelMode, points, records))
        return outcome(SaveResult::FitFailed);
    return outcome(writeBackCoefficients(in.calibrationDevices, records) ? SaveResult::Saved
                                                                          : SaveResult::WriteBackFailed);
}

} // namespace CalibrationFit
