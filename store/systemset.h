#pragma once

#include <QString>

// Key/value table SystemSet. A reader inserts a missing key (empty value, or
// "false" for a flag) and reports it as empty or false; the writers only update.
bool readSystemSetting(QString key, QString &value);
bool readSystemFlag(QString key, bool &value);
bool writeSystemSetting(QString key, QString value);
bool writeSystemFlag(QString key, bool value);

// Reads the row named `key` without creating it: `found` tells whether it
// exists. False when the query fails.
bool findSystemSetting(const QString &key, QString &value, bool &found);
// Adds the row (key, value) unless a row of that name exists; true in both cases.
bool insertSystemSettingIfMissing(const QString &key, const QString &value);

// The flag conversion: empty text, "0" and "false" in any letter case are false,
// every other text is true.
bool flagFromText(const QString &text);
