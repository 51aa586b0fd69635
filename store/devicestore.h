#pragma once

#include "records.h"

#include <QList>
#include <QString>

// Tables AcquisitionDevice (one row per registered instrument, keyed by serial
// number) and ChannelConfig (one row per named channel table, keyed by name).
// Rows come back in the order they were written.

// The text a scan interval is stored as: 6 significant digits, or all the
// digits it takes to read back the same value, so that a device saved again
// unchanged keeps its interval.
QString scanIntervalText(double seconds);

bool insertAcquisitionDevice(DeviceRecord device);
// Changes every column but Number, Model and SerialNumber of the device's row;
// with ModelToo the Model column as well.
enum class DeviceUpdate { KeepModel, ModelToo };
bool updateAcquisitionDevice(DeviceRecord device, DeviceUpdate columns = DeviceUpdate::KeepModel);
bool deleteAcquisitionDevice(QString serialNumber);
// Saves `device` under its serial number in one write transaction, so that two
// programs or windows saving at once never store a serial number twice nor
// give two devices one number. A stored serial number has its row changed as
// updateAcquisitionDevice does (Number kept); `device` then carries the stored
// number (and model, with KeepModel). Otherwise a row is added with the next
// number, one more than the largest stored, which `device` then carries. With
// KeepModel a serial number stored under another model is refused (OtherModel,
// `device.model` naming the stored one) and nothing is written.
enum class DeviceSave { Added, Changed, OtherModel, Failed };
DeviceSave saveAcquisitionDevice(DeviceRecord &device, DeviceUpdate columns = DeviceUpdate::KeepModel);
// `number` empty lists every device; otherwise the devices with that number.
bool selectAcquisitionDevices(QList<DeviceRecord> &out, QString number);

// Channel tables. Writers refuse a configuration whose list entries contain ","
// or whose per-channel lists differ in length; readers skip such a row with a
// line in the log, so no caller indexes past the end of a list.
bool insertChannelConfig(ChannelConfigRecord config);
// Changes only the correction and probe coefficient columns of the named row.
bool updateChannelCoefficients(ChannelConfigRecord config);
bool deleteChannelConfig(QString name);
// Replaces every row named config.name by `config`, in one transaction: when
// anything fails, the rows stored before stay as they were.
bool replaceChannelConfig(ChannelConfigRecord config);
bool selectChannelConfigs(QList<ChannelConfigRecord> &out, QString name);
bool selectChannelConfigsByMode(QList<ChannelConfigRecord> &out, QString model);

bool isConsistent(const ChannelConfigRecord &config);
