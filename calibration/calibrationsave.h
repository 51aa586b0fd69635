#pragma once

#include "coefficientfit.h"

#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

// What happens when the points of a calibration have been measured: the run is
// stored as one history row (table ChannelCalibrationData), the readings are
// paired with their standard values, the coefficients of the sensor type are
// fitted and written into the devices' channel configurations.
namespace CalibrationFit {

// The calibration page's state the save works on.
struct CalibrationInputs {
    QString startTime;                  // "yyyy-MM-dd hh:mm:ss", the history row's key
    QString channelName;                // configuration names of the used devices, each followed by ","
    QString channelMode;                // "热电偶", "铂电阻" or "热敏电阻"
    QStringList collectionNames;        // the three device selections
    QStringList channelLabels;          // one per calibrated channel, in reading order
    QStringList calibrationCriteria;    // per finished point: the batches' standard values joined ","
    QList<QStringList> calibrationData; // per point (nine): per batch the readings joined ","
    SlotRecords channelRecords;         // per device slot: the calibrated channels' records
    QList<DeviceRecord> calibrationDevices; // the three selected devices
};

enum class SaveResult {
    NoData,          // no finished point
    HistoryFailed,   // the history row could not be stored; nothing else was done
    BatchMismatch,   // a point has another number of standard values than of reading batches
    InvalidNumber,   // a standard value or reading is no number
    ChannelMismatch, // a point has another number of readings than calibrated channels
    FitFailed,       // sensor type without a fit, or the points do not fit its rules
    WriteBackFailed, // a configuration could not be updated; none was changed
    Saved,           // coefficients written
};

struct SaveOutcome {
    SaveResult result = SaveResult::NoData;
    // For the operator, translated in the calibration page's context: an
    // information box for every result but Saved, whose text goes to the log box.
    QString message;
    // The measured points are in the history row (or there were none): the page
    // empties its calibrationCriteria, so they are not fitted twice. False only
    // when the history row could not be stored: the points stay with the page.
    bool pointsConsumed = true;
};

// The whole save, on the default database connection. The calibration page's
// Save_slots hands over its state, empties calibrationCriteria when
// pointsConsumed is set, and shows the message: in its log box for Saved, in an
// information box (title "提示") otherwise.
SaveOutcome saveCalibration(const CalibrationInputs &inputs);

// The history row of a calibration.
CalibrationRecord historyRecord(const CalibrationInputs &inputs);

// Pairs every reading with the standard value of its batch: one pair list per
// point, batches in order, inside a batch the readings in order. Numbers are
// parsed strictly (blanks around them aside); infinity and NaN are no numbers.
// On failure `result` is BatchMismatch or InvalidNumber and `message` says why.
bool pairPoints(const QStringList &criteria, const QList<QStringList> &data, QList<PointPairs> &points,
                SaveResult &result, QString &message);

// The fit of a sensor type; false for a type without one.
bool fitSensorType(const QString &channelMode, const QList<PointPairs> &points, SlotRecords &records);

} // namespace CalibrationFit
