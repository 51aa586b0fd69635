#pragma once

#include "acquisition/alarmmailqueue.h"

#include "fixtures.h"

#include "store/records.h"
#include "store/settingsrecord.h"

#include <QList>
#include <QMutex>
#include <QSqlQuery>
#include <QVariant>
#include <QString>
#include <QStringList>

// Projects, settings and a recording mail sender for the live view's tests.
namespace LiveFixtures {

// A channel of the device at `deviceIndex`; a limit is given as text, an
// empty one leaves its switch off.
inline ProjectChannel channel(const QString &name, const QString &unit, const QString &lower = QString(),
                              const QString &upper = QString(), int deviceIndex = 0)
{
    ProjectChannel c;
    c.deviceIndex = deviceIndex;
    c.id = QString::number(deviceIndex + 1) + QLatin1Char('-') + name;
    c.name = name;
    c.unit = unit;
    c.lowerAlarmOn = !lower.isNull();
    c.lowerLimit = lower;
    c.upperAlarmOn = !upper.isNull();
    c.upperLimit = upper;
    return c;
}

inline SettingsRecord settings(int decimals = 2, bool mailOn = false, int interval = 60,
                               const QStringList &addresses = {QStringLiteral("ops@plant.test")})
{
    SettingsRecord s;
    s.dataAccuracy = decimals;
    s.emailAutoTrigger = mailOn;
    s.emailInterval = interval;
    s.emailAddresses = addresses;
    DeviceRecord d1;
    d1.number = 1;
    d1.serialNumber = QStringLiteral("SN0012");
    DeviceRecord d2;
    d2.number = 4;
    d2.serialNumber = QStringLiteral("SN0400");
    s.selectedDevices = {d1, d2};
    return s;
}

// The test database on the default connection, its audit log empty.
inline bool openWithEmptyAuditLog()
{
    if (!TestSupport::openDefaultDatabase())
        return false;
    QSqlQuery q;
    return q.exec(QStringLiteral("delete from AuditLog"));
}

// The AuditLog rows as "type|content", in the order written.
inline QStringList auditRows()
{
    QStringList out;
    QSqlQuery q;
    if (q.exec(QStringLiteral("select Type, Content from AuditLog order by rowid")))
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

// A mail sender that records what it is given and answers as told.
class RecordingSender
{
public:
    AlarmMailQueue::Sender sender()
    {
        return [this](const AlarmMail &mail) {
            QMutexLocker g(&m_lock);
            m_mails << mail;
            return AlarmMailQueue::Attempt{};
        };
    }
    QList<AlarmMail> mails() const
    {
        QMutexLocker g(&m_lock);
        return m_mails;
    }

private:
    mutable QMutex m_lock;
    QList<AlarmMail> m_mails;
};

} // namespace LiveFixtures
