/*
 * Runs one Bluetooth name scan and waits for it in a local event loop while a busy box is shown;
 * the heard names come back only when the scan reports success.
 */
#include "bluetoothnames.h"

#include "instruments/ble/blelink.h"
#include "instruments/ble/blenamescan.h"
#include "widgets/qwaiting.h"

#include <QCoreApplication>
#include <QEventLoop>

QStringList bluetoothDeviceNames(QWidget *parent)
{
    QStringList names;
    bool ok = false;
    BleNameScan scan;
    QEventLoop loop;
    // Connected before the scan starts so its finished signal cannot be missed.
    QObject::connect(&scan, &BleNameScan::finished, &loop, [&](bool scanned, const QStringList &heard) {
        ok = scanned;
        names = heard;
        loop.quit();
    });
    // A scan that cannot start returns at once, before any box is shown.
    if (!scan.start(BleLink::shared()))
        return QStringList();
    QWaiting box(parent);
    box.setText(QCoreApplication::translate("AcquisitionDevice", "蓝牙扫描中，请稍等..."));
    box.show();
    loop.exec();
    box.close();
    return ok ? names : QStringList();
}
