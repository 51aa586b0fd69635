#pragma once

#include "records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The one shared state object of the program: the version, the persistent
// settings of table SystemSet and the run-time state pages pass on to each other.
// Writers store a value in SystemSet first and change the field only when that
// write succeeded (the automatic backup excepted).
struct SettingsRecord {
    QString version = QStringLiteral("V1.2.2");
    int backupCycle = 0;
    bool autoBackup = false;
    QString backupPath;
    QDateTime backupTime;
    int dataAccuracy = 0;
    QString systemLanguage;
    int emailInterval = 0;
    bool emailAutoTrigger = false;
    QStringList emailAddresses;
    QList<DeviceRecord> connectedDevices;
    QString acquisitionMode;
    QString startTime;
    QString endTime;
    QStringList projectNames;
    QList<DeviceRecord> selectedDevices;
    QList<ChannelConfigRecord> selectedConfigs;
    QList<ProjectChannel> projectChannels;
};

// The SystemSet keys a program keeps: daqstation's nine, or the six without the
// alarm e-mail (daqstation-lite sends no mail; its record's e-mail fields stay
// at their creation values and no e-mail key is read or created).
enum class SettingsKeys { WithEmail, WithoutEmail };

// Reads the SystemSet keys into the record, in a fixed order, and stops at the
// first read that fails. Returns 0 when all reads succeeded, otherwise the code
// of the failing key (1, 3, 5, 6, 7, 8, 9, 10, 11).
int loadSettings(SettingsRecord &settings, SettingsKeys keys = SettingsKeys::WithEmail);
