#pragma once

#include <QList>
#include <QPair>
#include <QString>

// "BLE.ini" in the working directory: the Bluetooth device names heard by scans
// with the device id of each ("/<name>/ID"), and the name last connected
// ("/Config/Name"). UTF-8 INI.
//
// Scans, connects on transport threads and the device page all use the file;
// every access of every BleIni goes through one process-wide lock, so writes
// are serialised and a reader never sees a half-written file.
class BleIni {
public:
    static constexpr const char *DefaultFileName = "BLE.ini";

    explicit BleIni(const QString &fileName = QString::fromLatin1(DefaultFileName));

    QString fileName() const { return m_fileName; }

    QString lastName() const;
    void setLastName(const QString &name);

    // The stored device id of a name; empty when none is stored.
    QString id(const QString &name) const;
    // Stores the id of each name, in one write.
    void storeIds(const QList<QPair<QString, QString>> &nameIds);

private:
    QString m_fileName;
};
