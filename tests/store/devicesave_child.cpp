// Saves devices for the test of two programs saving at once:
//   devicesave_child <database directory> <serial prefix> <count> <start file>
// Waits until <start file> exists, then saves devices <prefix>0 .. <prefix>N-1
// with saveAcquisitionDevice and prints one line per save: "<serial> <number>"
// when it was stored, "<serial> failed" when not.

#include "store/database.h"
#include "store/devicestore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    Database::resolvePath(args.at(1));
    if (!Database::openDefault())
        return 3;
    // Both children begin together: the test creates the file once both run.
    for (int i = 0; i < 2000 && !QFileInfo::exists(args.at(4)); ++i)
        QThread::msleep(5);
    const int count = args.at(3).toInt();
    for (int i = 0; i < count; ++i) {
        DeviceRecord d;
        d.model = QStringLiteral("1586A");
        d.serialNumber = args.at(2) + QString::number(i);
        d.scanInterval = 1;
        d.scanRate = QStringLiteral("快速");
        d.channelConfig = QStringLiteral("cfg");
        d.signalMode = QStringLiteral("网络");
        d.ipCom = QStringLiteral("127.0.0.1");
        d.portBaudRate = QStringLiteral("5025");
        const DeviceSave result = saveAcquisitionDevice(d);
        const bool stored = result == DeviceSave::Added || result == DeviceSave::Changed;
        std::printf("%s %s\n", qPrintable(d.serialNumber), stored ? qPrintable(QString::number(d.number)) : "failed");
    }
    std::fflush(stdout);
    return 0;
}
