#pragma once

#include <QString>

// Key/value table SystemSet. A reader inserts a missing key (empty value, or
// "false" for a flag) and reports it as empty or false; the writers only update.
bool readSystemSetting(QString key, QString &value);
bool readSystemFlag(QString key, bool &value);
bool writeSystemSetting(QString key, QString value);
bool writeSystemFlag(QString key, bool value);

// The flag conversion: empty text, "0" and "false" in any letter case are false,
// every other text is true.
bool flagFromText(const QString &text);
