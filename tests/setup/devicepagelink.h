#pragma once

#include "fixtures.h"
#include "messageseam.h"
#include "setuptesthelpers.h"
#include "simkit.h"
#include "transporttest.h"

#include "setup/acquisitiondevice.h"
#include "setup/parameterstemp.h"
#include "store/configfile.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

// Tests of the device page against a simulated instrument: every family's
// device test opens the page through DevicePageTest::openPage.
namespace SetupTest {

// Offers the pseudo-terminal `pty` among the serial ports the pages list.
inline void offerPort(const QString &pty)
{
    ConfigFile ini;
    ini.setValue(QStringLiteral("/Serial/ExtraPorts"), QStringList{pty});
}

// The device page's editor set up for a device test against a simulated
// instrument: the page's one channel configuration chosen, a scan interval,
// and the link to the simulator over `transport` ("pty": its pseudo-terminal,
// offered to the page's port list through "config.ini", at 9600 baud; "tcp":
// 127.0.0.1 and its port). Build the link before the page; QVERIFY/QCOMPARE
// failures in fill end fill only (QTest::currentTestFailed tells).
// Chooses the page's one stored channel configuration and the scan interval.
// A page without a configuration list (its devices carry their own channel
// settings) gets the interval only.
inline void chooseConfiguration(AcquisitionDevice *page, const QString &interval = QStringLiteral("10"))
{
    if (auto *configs = page->findChild<QTableWidget *>(QStringLiteral("tableWidget_ChannelList"))) {
        QCOMPARE(configs->rowCount(), 1);
        configs->selectRow(0);
    }
    page->findChild<QLineEdit *>(QStringLiteral("lineEdit_Interval"))->setText(interval);
}

// A stored channel configuration of `model` with the channels `numbers`, each
// labelled "CH" + number, two-wire, gain empty, offset 0, every coefficient
// "0", in ℃, with its limits off (lower 0, upper 30); internal compensation.
// A test sets what its instrument needs on top.
inline ChannelConfigRecord pageConfig(const QString &name, const QString &model, const QStringList &numbers)
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = QStringLiteral("2026-12-01 08:00:00");
    c.mode = model;
    c.channelCount = numbers.size();
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    c.channelNo = numbers;
    for (const QString &n : numbers) {
        c.label << QStringLiteral("CH") + n;
        c.wiring << QStringLiteral("二线制");
        c.gainM << QString();
        c.offsetB << QStringLiteral("0");
        for (QStringList *l : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *l << QStringLiteral("0");
        c.unit << QStringLiteral("℃");
        c.lowerAlarmOn << false;
        c.lowerAlarm << QStringLiteral("0");
        c.upperAlarmOn << false;
        c.upperAlarm << QStringLiteral("30");
    }
    return c;
}

class SimulatedLink
{
public:
    SimulatedLink(Sim::Simulator &sim, const QString &transport)
    {
        if (transport == QLatin1String("pty")) {
            m_pty = sim.startPty();
            offerPort(m_pty);
        } else {
            m_tcp = sim.startTcp();
        }
    }

    // Chooses the configuration (on a page that has a configuration list), the
    // interval and the link in the page's editor.
    void fill(AcquisitionDevice *page, const QString &interval = QStringLiteral("10")) const
    {
        auto w = [page](const char *name) { return page->findChild<QWidget *>(QLatin1String(name)); };
        chooseConfiguration(page, interval);
        if (QTest::currentTestFailed())
            return;
        auto *type = qobject_cast<QComboBox *>(w("comboBox_Communication"));
        if (!m_pty.isEmpty()) {
            type->setCurrentText(QStringLiteral("串口"));
            auto *port = qobject_cast<QComboBox *>(w("comboBox_Com"));
            port->setCurrentText(m_pty);
            QCOMPARE(port->currentText(), m_pty);
            qobject_cast<QComboBox *>(w("comboBox_BaudRate"))->setCurrentText(QStringLiteral("9600"));
        } else {
            type->setCurrentText(QStringLiteral("网络"));
            QCOMPARE(type->currentText(), QStringLiteral("网络"));
            qobject_cast<QLineEdit *>(w("lineEdit_Com"))->setText(QStringLiteral("127.0.0.1"));
            qobject_cast<QLineEdit *>(w("lineEdit_BaudRate"))->setText(QString::number(m_tcp));
        }
    }

private:
    QString m_pty;
    quint16 m_tcp = 0;
};

// The devices the page saved, in table order.
inline QList<DeviceRecord> storedDevices()
{
    QList<DeviceRecord> rows;
    selectAcquisitionDevices(rows, QString());
    return rows;
}

// The requests the instrument received, without their line ends.
inline QStringList requestTexts(const Sim::Simulator &sim)
{
    QStringList out;
    for (const QByteArray &r : sim.requests())
        out << QString::fromUtf8(r).trimmed();
    return out;
}

// What a test of the device page against a simulated instrument holds: the
// simulator, the settings the page works with, and the page. A test class
// derives from QObject first and from this.
class DevicePageTest
{
protected:
    std::unique_ptr<Sim::Simulator> sim; // set by the test before openPage
    SettingsRecord settings;
    std::unique_ptr<AcquisitionDevice> page; // goes before the simulator

    template <class T>
    T *w(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }

    // A new page with the stored configuration chosen and the link to `sim`
    // over `transport` in its editor (SimulatedLink); `model`, where given, is
    // the model the page must offer. False where the page did not take it all;
    // the test has failed then.
    bool openPage(const QString &transport, const QString &model = QString())
    {
        const SimulatedLink link(*sim, transport);
        page.reset(new AcquisitionDevice(nullptr));
        page->setSettings(&settings);
        fill(link, model);
        return !QTest::currentTestFailed();
    }

    // Presses the device test, answers the channel confirmation and waits up
    // to 30 s for the test to end; the rows the confirmation showed, as
    // "name=value".
    QStringList runDeviceTest()
    {
        QStringList rows;
        TestSupport::serveDialog<ParametersTemp>([&](ParametersTemp *d) {
            for (int r = 0; r < d->table()->rowCount(); ++r)
                rows << d->table()->item(r, 0)->text() + "=" + d->table()->item(r, 1)->text();
            d->close();
        });
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        AcquisitionDevice *p = page.get();
        (void)QTest::qWaitFor([p] { return !p->workerRunning(); }, 30000);
        return rows;
    }

    // The page first, then the simulator.
    void closePage()
    {
        page.reset();
        sim.reset();
    }

    // Before a test: a fresh database, no "config.ini", the settings the page
    // works with at two decimals.
    void freshStore()
    {
        QVERIFY(freshDatabase());
        QFile::remove(QStringLiteral("config.ini"));
        settings = SettingsRecord();
        settings.dataAccuracy = 2;
    }

    // After a test: the page and the simulator closed, timing and database
    // connections as before.
    void closeAll()
    {
        closePage();
        Timing::resetOverrides();
        TestSupport::closeAllConnections();
    }

    // After runDeviceTest: the test ended, saved one device and left the page
    // connected. False where not; the test has failed then.
    bool deviceSaved()
    {
        checkSaved();
        return !QTest::currentTestFailed();
    }

    // Presses the device test of a page whose instrument fails it: the user is
    // told `message` (waited for up to `timeoutMs`), the test ends with the
    // page not connected and its link closed, and nothing is saved.
    void expectFailedTest(const QString &message, int timeoutMs = 30000)
    {
        TestSupport::MessageSeam seam;
        seam.expect(message);
        QTest::mouseClick(w<QPushButton>("pushButton_Test"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(seam.allSeen(), timeoutMs);
        QTRY_VERIFY(!page->workerRunning());
        QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("未连接"));
        QTRY_VERIFY(!page->driver()->isOpen());
        QVERIFY(storedDevices().isEmpty());
    }

private:
    void checkSaved()
    {
        QVERIFY(!page->workerRunning());
        QTRY_COMPARE(storedDevices().size(), 1);
        QCOMPARE(w<QPushButton>("pushButton_Connect")->text(), QStringLiteral("已连接"));
    }

    void fill(const SimulatedLink &link, const QString &model)
    {
        if (!model.isEmpty())
            QCOMPARE(w<QComboBox>("comboBox_Mode")->currentText(), model);
        link.fill(page.get());
    }
};

} // namespace SetupTest
