/*
 * Asks the login manager on the D-Bus system bus for a blocking sleep and idle inhibitor, and
 * holds the returned file descriptor in a function-local static for the rest of the process. Once
 * an inhibitor is held, later calls return at once; a missing bus, a missing manager and a refusal
 * are each logged with qDebug, and the program goes on.
 */
#include "power.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDebug>

void keepSystemAwake()
{
    // The inhibitor lasts while its file descriptor is open: keep it until exit.
    static QDBusUnixFileDescriptor inhibitor;
    if (inhibitor.isValid())
        return;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qDebug() << "keep-awake: no system bus, sleep inhibitor not taken";
        return;
    }
    QDBusInterface login(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                         QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!login.isValid()) {
        qDebug() << "keep-awake: login manager not available, sleep inhibitor not taken";
        return;
    }
    // The two-second limit keeps a stalled bus from holding up the caller.
    login.setTimeout(2000);
    QDBusReply<QDBusUnixFileDescriptor> reply =
        login.call(QStringLiteral("Inhibit"), QStringLiteral("sleep:idle"), QStringLiteral("daqstation"),
                   QStringLiteral("recording measurements"), QStringLiteral("block"));
    if (reply.isValid())
        inhibitor = reply.value();
    else
        qDebug() << "keep-awake: inhibitor refused:" << reply.error().message();
}
