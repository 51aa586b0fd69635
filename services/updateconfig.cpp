/*
 * Reads the group "Update" of an ini file into an UpdateConfig; a missing file, or a key that is
 * blank or out of range, keeps the default.
 */
#include "updateconfig.h"

#include "store/configfile.h"

#include <QDir>
#include <QFileInfo>

UpdateConfig UpdateConfig::load(const QString &iniFile)
{
    UpdateConfig config;
    if (!QFileInfo::exists(iniFile))
        return config;
    ConfigFile ini(iniFile);
    ini.beginGroup(QStringLiteral("Update"));
    const QString host = ini.value(QStringLiteral("Host")).toString().trimmed();
    if (!host.isEmpty())
        config.host = host;
    bool ok = false;
    const int port = ini.value(QStringLiteral("Port")).toString().trimmed().toInt(&ok);
    // Only 1 to 65535 is taken; "0", "70000" or "abc" keep the default port.
    if (ok && port > 0 && port < 65536)
        config.port = port;
    const QString ca = ini.value(QStringLiteral("CaFile")).toString().trimmed();
    if (!ca.isEmpty())
        config.caFile = QFileInfo(ca).isAbsolute() ? ca : QFileInfo(iniFile).absoluteDir().absoluteFilePath(ca);
    ini.endGroup();
    return config;
}
