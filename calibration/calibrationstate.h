#pragma once

#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

// The calibration page's saved state: its selections and the calibration in
// progress, kept one key per value in table ChannelCalibration so that an
// interrupted calibration can be resumed after the page or the program was
// closed. No widgets: the page copies its widgets in and out.
namespace CalibrationState {

constexpr int SlotCount = 3;  // acquisition devices of one calibration
constexpr int PointCount = 9; // set points of one calibration
// Lines the page reprints of the saved points at most: nine points of a few
// hundred channels in batches need some thousands; more can only come from an
// edited table.
constexpr int ReprintLineLimit = 10000;

struct Saved {
    Saved();

    // Per device slot: the selection text of its combo box, device number, "-"
    // and channel-configuration name.
    QStringList collectionNames;
    // Whether slots 2 and 3 take part (slot 1 always does).
    bool collectionState2 = false;
    bool collectionState3 = false;
    // Source and standard: model word, communication type, address, port or baud rate.
    QStringList fieldSettings;
    QStringList criteriaSettings;
    // Per slot: the channel numbers chosen for calibration.
    QList<QStringList> channelNumbers;
    // The texts of the delay, batch-size and set-point edits, and the liquid-change boxes.
    QString fieldDelay;
    QString channelMax;
    QStringList pointTexts;
    QList<bool> liquidChange;

    // The calibration in progress.
    QString startTime;   // "yyyy-MM-dd hh:mm:ss"
    QString channelName; // configuration names of the used slots, each followed by ","
    QString channelMode; // canonical sensor type
    // One entry per finished point: the standard values of its batches joined ",".
    QStringList calibrationCriteria;
    // Per point (nine): one entry per batch, the readings of its channels joined ",".
    QList<QStringList> calibrationData;
    // Per slot, taken when the calibration started: the slot's device number,
    // "-" and configuration name when the slot took part, empty otherwise. A
    // calibration resumes only on the same devices with the same configurations.
    QStringList slotDevices;
};

// Reads every key in a fixed order, inserting the missing ones (empty, or
// "false" for a flag). Stops at the first key that cannot be read and returns
// false; what was read until then stays in `state`, the rest keeps its defaults.
bool load(Saved &state);

// Writes every key in one transaction: all or nothing.
bool save(const Saved &state);

// A state whose point list is longer than nine points can only come from an
// edited table: its points are dropped. True when that happened.
bool dropImpossiblePoints(Saved &state);

// One label per chosen channel, slots in order: the slot number (1..3), "_"
// and the channel number. Reading i of a full read belongs to label i.
QStringList channelLabels(const QList<QStringList> &channelNumbers);

// The selection text of a device: its number, "-" and its configuration name.
QString deviceText(const DeviceRecord &device);

// The log box lines that show the saved points: per point "温度点" and its
// number, then per batch "批次", its number, "标准：" and its standard value,
// followed by one line per reading (batch number, "_", channel label, ":",
// reading) and an empty line. Labels run on across the batches of a point. A
// point whose readings do not match its standard values or the labels (an
// edited table) shows what it holds, with "?" for a missing label and a
// missing standard. At most ReprintLineLimit lines: a longer reprint ends
// with a line that says the rest is not shown (and the log says so too).
QStringList reprintLines(const QStringList &criteria, const QList<QStringList> &data, const QStringList &labels);

// What a start does with the saved points.
enum class Start {
    Anew,   // no saved points
    Resume, // the same devices and configurations as when the points were taken
    Ask,    // devices or configurations changed: the operator decides
};
// `currentSlots`: per slot the deviceText of a taking-part slot, empty otherwise.
Start startDecision(const Saved &state, const QStringList &currentSlots);

} // namespace CalibrationState
