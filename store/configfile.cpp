/*
 * Names the program's INI file and reads it as UTF-8.
 */
#include "configfile.h"

QString ConfigFile::fileName() { return QStringLiteral("config.ini"); }

ConfigFile::ConfigFile(const QString &path)
    : QSettings(path, QSettings::IniFormat)
{
    setIniCodec("UTF-8");
}
