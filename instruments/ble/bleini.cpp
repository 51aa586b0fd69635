/*
 * Reads and writes BLE.ini through a fresh QSettings for every call, so each read sees the file as
 * last written. A write syncs at once; a failed write is only logged, and the caller is not told.
 * Every call takes the one function-local static lock shared by all BleIni objects.
 */
#include "bleini.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

namespace {

QMutex &iniLock()
{
    static QMutex lock;
    return lock;
}

QString idKey(const QString &name)
{
    // Gives "/<name>/ID". For example, the name Meter gives /Meter/ID.
    return QLatin1Char('/') + name + QLatin1String("/ID");
}

const char *const LastNameKey = "/Config/Name";

} // namespace

BleIni::BleIni(const QString &fileName) : m_fileName(fileName) {}

QString BleIni::lastName() const
{
    QMutexLocker locker(&iniLock());
    QSettings ini(m_fileName, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    return ini.value(QLatin1String(LastNameKey)).toString();
}

void BleIni::setLastName(const QString &name)
{
    QMutexLocker locker(&iniLock());
    QSettings ini(m_fileName, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.setValue(QLatin1String(LastNameKey), name);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        qWarning() << "BLE.ini: could not write" << m_fileName;
}

QString BleIni::id(const QString &name) const
{
    // An empty name returns empty without touching the file or the lock.
    if (name.isEmpty())
        return QString();
    QMutexLocker locker(&iniLock());
    QSettings ini(m_fileName, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    return ini.value(idKey(name)).toString();
}

void BleIni::storeIds(const QList<QPair<QString, QString>> &nameIds)
{
    if (nameIds.isEmpty())
        return;
    QMutexLocker locker(&iniLock());
    QSettings ini(m_fileName, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    for (const auto &entry : nameIds) {
        // Entries with an empty name are skipped, and all the others share one sync. A name
        // already in the file has its id replaced.
        if (!entry.first.isEmpty())
            ini.setValue(idKey(entry.first), entry.second);
    }
    ini.sync();
    if (ini.status() != QSettings::NoError)
        qWarning() << "BLE.ini: could not write" << m_fileName;
}
