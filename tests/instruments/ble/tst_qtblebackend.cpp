/*
 * Checks that the Qt Bluetooth back-end on a computer without an adapter reports no adapter, finds
 * no devices and refuses a connect at once, and that the capability answers follow whichever
 * back-end the shared link holds. The whole class is skipped where an adapter exists. The second
 * test swaps a fake back-end into the shared link and restores the platform back-end and the probe
 * at its end.
 */
#include "testregistry.h"

#include "instruments/ble/blelink.h"
#include "instruments/ble/bletiming.h"
#include "instruments/ble/bluetooth.h"
#include "instruments/ble/fakeblebackend.h"
#include "instruments/ble/qtblebackend.h"
#include "store/utilities.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTest>

namespace {
// A client that ignores received bytes and link loss, used only as the owner in connect, write and
// close.
class SilentClient : public BleLinkClient {
public:
    void bleReceived(const QByteArray &) override {}
    void bleLinkLost() override {}
};
} // namespace

// The Qt Bluetooth back-end on a computer without a Bluetooth adapter, and the
// capability answer of the shared link.
class TstQtBleBackend : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Every expectation below rests on there being no adapter, so a machine with one cannot
        // run these tests.
        if (QtBleBackend().adapterState().present)
            QSKIP("this computer has a Bluetooth adapter");
    }

    void noAdapterRefusesScanAndConnect()
    {
        BleLink link(std::make_shared<QtBleBackend>(), "BLE.ini");
        const BleAdapterState state = link.adapterState();
        QVERIFY(!state.present);
        QVERIFY(!state.radioOn);

        QStringList names;
        QVERIFY(!link.deviceNames(names, 50));
        QVERIFY(names.isEmpty());

        {
            // The scoped settings object is destroyed at the brace, so the ID for "Dev" is on file
            // before the connect looks for it.
            QSettings ini("BLE.ini", QSettings::IniFormat);
            ini.setValue("/Dev/ID", "11:22:33:44:55:66");
        }
        SilentClient client;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(link.connect("Dev", &client), BleLink::ConnectResult::DeviceNotFound);
        // No wait for a device that cannot be there.
        QVERIFY2(clock.elapsed() < Timing::ms(Timing::BleConnectWait) / 2, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!link.write(&client, "x"));
        link.close(&client);
    }

    void capabilityFollowsTheSharedLink()
    {
        installBluetoothProbe();
        const QStringList manualOnly{QString::fromUtf8("手动")};
        const QStringList withThermometer{"NORVALE Y56A", QString::fromUtf8("手动")};
        // With the platform back-end and no adapter, only the manual standard is offered.
        QVERIFY(!bleAvailable());
        QCOMPARE(referenceStandards(), manualOnly);

        const auto platform = BleLink::shared().backend();
        auto fake = std::make_shared<FakeBleBackend>();
        BleLink::shared().setBackend(fake);
        QVERIFY(bleAvailable());
        QCOMPARE(referenceStandards(), withThermometer);
        fake->setAdapter({true, true, false});
        QCOMPARE(referenceStandards(), withThermometer); // a radio that is off can be switched on
        fake->setAdapter({true, false, true});
        QCOMPARE(referenceStandards(), manualOnly);
        // Restored so later tests run on the platform back-end and probe.
        BleLink::shared().setBackend(platform);
        setBluetoothAvailableProbe(nullptr);
    }
};

DAQ_TEST_CLASS(TstQtBleBackend)
#include "tst_qtblebackend.moc"
