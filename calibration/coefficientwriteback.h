#pragma once

#include "coefficientfit.h"

#include "store/records.h"

#include <QList>
#include <QString>
#include <QStringList>

// Writing fitted channel records into the channel configurations (table
// ChannelConfig) of the calibrated devices.
namespace CalibrationFit {

// Writes the records of every slot into the entries of their channel numbers in
// the configuration named by the slot's device (devices[i].channelConfig): the
// gain and offset as "%.6g" texts and the seven coefficient texts. Each
// configuration is read once, changed for all slots that name it and written
// once, all in one transaction: either every configuration is updated or none.
// False when a device's configuration is missing (also of a slot without
// records), the slot counts differ, a channel number is not in its
// configuration, two slots write the same entry, or a statement fails.
bool writeBackCoefficients(const QList<DeviceRecord> &devices, const SlotRecords &records);

// Checks before a run that every calibrated channel has an entry of its own:
// two taking-part slots whose devices share one channel configuration must not
// both calibrate the same channel number, since the configuration keeps one set
// of coefficients per channel. Empty when they do not; otherwise the message
// for the operator (translated in the calibration page's context).
QString sharedEntryConflict(const QList<DeviceRecord> &devices, const QList<QStringList> &channelNumbers,
                            const QList<bool> &takingPart);

} // namespace CalibrationFit
