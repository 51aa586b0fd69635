/*
 * Merges the ports Qt enumerates with the configured extra paths that exist, skipping blanks and
 * exact duplicates, then sorts the whole list by plain string comparison.
 */
#include "serialports.h"

#include "store/configfile.h"

#include <QFileInfo>
#include <QSerialPortInfo>

#include <algorithm>

QStringList serialPortNames()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    const ConfigFile config;
    for (const QString &path : config.value(QStringLiteral("/Serial/ExtraPorts")).toStringList()) {
        const QString p = path.trimmed();
        if (!p.isEmpty() && QFileInfo::exists(p) && !names.contains(p))
            names << p;
    }
    std::sort(names.begin(), names.end()); // plain character-code order
    return names;
}
