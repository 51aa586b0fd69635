#pragma once

#include "records.h"

#include <QList>
#include <QPair>
#include <QString>

// Tables of the channel calibration: the key/value table ChannelCalibration
// (the calibration page's selections and the state of a run in progress) and
// ChannelCalibrationData (one row per finished run). Both are created at run
// time when missing.

// The statements that create the two tables (the database check knows them too).
QString channelCalibrationTableStatement();
QString channelCalibrationDataTableStatement();

bool hasChannelCalibrationTable();
bool createChannelCalibrationTable();
bool hasChannelCalibrationDataTable();
bool createChannelCalibrationDataTable();

// Same behaviour as their SystemSet twins: a reader inserts a missing key
// (empty, or "false" for a flag); the writers only update.
bool readCalibrationSetting(QString key, QString &value);
bool readCalibrationFlag(QString key, bool &value);
bool writeCalibrationSetting(QString key, QString value);
bool writeCalibrationFlag(QString key, bool value);
// Writes every (key, value) pair in one transaction, inserting the keys that
// are missing. All or nothing: false, with the table as it was, when a
// statement or the commit fails.
bool writeCalibrationSettings(const QList<QPair<QString, QString>> &values);

// Stores a finished run; fails when a row with the same startTime exists, or
// when a list entry contains ";" (it would read back as two entries).
bool insertCalibrationRecord(CalibrationRecord record);
