/*
 * Fills a SettingsRecord from SystemSet key by key; each read creates a missing key with an empty
 * or "false" value. Fields read before a failing key keep their new values.
 */
#include "settingsrecord.h"

#include "systemset.h"

int loadSettings(SettingsRecord &s, SettingsKeys keys)
{
    QString text;
    bool flag = false;

    if (!readSystemSetting(QStringLiteral("DataAccuracy"), text))
        return 1;
    // toInt() gives 0 for empty or non-numeric text.
    s.dataAccuracy = text.toInt();
    if (!readSystemSetting(QStringLiteral("SystemLanguage"), text))
        return 3;
    s.systemLanguage = text;
    if (!readSystemFlag(QStringLiteral("AutoBackup"), flag))
        return 5;
    s.autoBackup = flag;
    if (!readSystemSetting(QStringLiteral("BackupCycle"), text))
        return 6;
    s.backupCycle = text.toInt();
    if (!readSystemSetting(QStringLiteral("BackupPath"), text))
        return 7;
    s.backupPath = text;
    if (!readSystemSetting(QStringLiteral("BackupTime"), text))
        return 8;
    // Any other text, such as a new key's empty value, gives an invalid QDateTime.
    s.backupTime = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (keys == SettingsKeys::WithoutEmail)
        return 0;
    if (!readSystemSetting(QStringLiteral("EmailInterval"), text))
        return 9;
    s.emailInterval = text.toInt();
    if (!readSystemFlag(QStringLiteral("EmailAutoTrigger"), flag))
        return 10;
    s.emailAutoTrigger = flag;
    if (!readSystemSetting(QStringLiteral("EmailAddress"), text))
        return 11;
    // Empty text yields one empty entry; "a,,b" yields three.
    s.emailAddresses = text.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
    return 0;
}
