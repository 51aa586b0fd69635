#pragma once

#include "acquisitionrecords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct SettingsRecord;

// The first wizard step without its form: what the user chose, the checks it
// must pass before anything is written, and the acquisition fields it writes.
namespace Acquisition {

// Step 1's form as it stands when OK is pressed.
struct ModeChoice {
    QString mode;                 // canonical mode word (OnlineMode or ImportMode)
    QDateTime start;
    QDateTime end;
    QStringList names;            // the names of the chosen project count, as typed
    QList<DeviceRecord> offered;  // the devices every device box lists, in box order
    QList<int> devices;           // per device box in use: index into `offered`, -1 for an empty box
};

// What step 1 writes into the settings record once every check has passed.
struct ModePlan {
    QString mode;
    QString startTime;            // "yyyy-MM-dd hh:mm:ss"
    QString endTime;
    QStringList projectNames;
    QList<DeviceRecord> devices;
    QList<ChannelConfigRecord> configs; // exactly one per device, same order
};

// Runs the checks in this order, the first failing one deciding:
//  1. import mode only: the start (to the second) must be earlier than the end;
//  2. devices: a box in use that is empty, then two boxes in use on the same device;
//  3. per project in order: empty name, a name of an earlier project, the
//     name query failing, a name already stored;
//  4. per device in order: its channel configuration named, readable and stored.
// On success `plan` holds the fields to write; otherwise `message` is the
// translated text to show and `plan` is untouched. Reads the database only.
bool checkModeChoice(const ModeChoice &choice, ModePlan &plan, QString &message);

// Writes the plan's fields into the settings record; projectChannels is left
// for the second step.
void applyModePlan(const ModePlan &plan, SettingsRecord &settings);

} // namespace Acquisition
