#pragma once

#include "records.h"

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

// Stores a finished run; fails when a row with the same startTime exists, or
// when a list entry contains ";" (it would read back as two entries).
bool insertCalibrationRecord(CalibrationRecord record);
