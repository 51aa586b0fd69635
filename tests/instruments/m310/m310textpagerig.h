#pragma once

#include "messageseam.h"
#include "simkit.h"

#include "setup/acquisitiondevice.h"
#include "setup/parameterstemp.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>
#include <memory>

// The device page with an instrument of the M310 text dialect (the M310 text
// family and the M450) simulated behind it.
namespace M310TextTest {

struct Channel {
    QString no, type, function, wiring, unit;
};

// A stored channel configuration of `model`: gain 1, offset 0, no coefficients,
// no limits, internal compensation unless given.
inline ChannelConfigRecord config(const QString &model, const QList<Channel> &channels,
                                  const QString &compensation = QStringLiteral("内部补偿"),
                                  const QString &coldJunction = QStringLiteral("0"))
{
    ChannelConfigRecord c;
    c.name = QStringLiteral("m310");
    c.createTime = QStringLiteral("2026-12-01 08:00:00");
    c.mode = model;
    c.channelCount = channels.size();
    c.compensation = compensation;
    c.coldJunction = coldJunction;
    for (const Channel &ch : channels) {
        c.channelNo << ch.no;
        c.label << QStringLiteral("CH") + ch.no;
        c.type << ch.type;
        c.function << ch.function;
        c.wiring << ch.wiring;
        c.unit << ch.unit;
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        for (QStringList *l : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *l << QStringLiteral("0");
        c.lowerAlarmOn << false;
        c.lowerAlarm << QStringLiteral("0");
        c.upperAlarmOn << false;
        c.upperAlarm << QStringLiteral("0");
    }
    return c;
}

// Lists the pseudo-terminal among the serial ports the pages offer.
inline void listPort(const QString &pty)
{
    QSettings ini(QStringLiteral("config.ini"), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.setValue(QStringLiteral("/Serial/ExtraPorts"), QStringList{pty});
}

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

template <class T>
T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

// A device page reaching `sim` over `transport` ("pty": its pseudo-terminal
// at 9600 baud, "tcp": loopback), with the only stored channel configuration
// selected and a scan interval of 10 s.
inline std::unique_ptr<AcquisitionDevice> openDevicePage(SettingsRecord &settings, Sim::Simulator &sim,
                                                         const QString &transport)
{
    QString pty;
    quint16 tcp = 0;
    if (transport == QLatin1String("pty")) {
        pty = sim.startPty();
        listPort(pty);
    } else {
        tcp = sim.startTcp();
    }
    auto page = std::make_unique<AcquisitionDevice>(nullptr);
    page->setSettings(&settings);
    QTableWidget *configs = child<QTableWidget>(page.get(), "tableWidget_ChannelList");
    if (configs->rowCount() != 1)
        return nullptr;
    configs->selectRow(0);
    child<QLineEdit>(page.get(), "lineEdit_Interval")->setText(QStringLiteral("10"));
    QComboBox *type = child<QComboBox>(page.get(), "comboBox_Communication");
    if (!pty.isEmpty()) {
        type->setCurrentText(QStringLiteral("串口"));
        child<QComboBox>(page.get(), "comboBox_Com")->setCurrentText(pty);
        if (child<QComboBox>(page.get(), "comboBox_Com")->currentText() != pty)
            return nullptr;
        child<QComboBox>(page.get(), "comboBox_BaudRate")->setCurrentText(QStringLiteral("9600"));
    } else {
        type->setCurrentText(QStringLiteral("网络"));
        child<QLineEdit>(page.get(), "lineEdit_Com")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>(page.get(), "lineEdit_BaudRate")->setText(QString::number(tcp));
    }
    return page;
}

// Presses the device test, answers the channel confirmation and waits up to
// 30 s for the test to end; the rows the confirmation showed, as "name=value".
inline QStringList runDeviceTest(AcquisitionDevice *page)
{
    QStringList rows;
    TestSupport::serveDialog<ParametersTemp>([&](ParametersTemp *d) {
        for (int r = 0; r < d->table()->rowCount(); ++r)
            rows << d->table()->item(r, 0)->text() + "=" + d->table()->item(r, 1)->text();
        d->close();
    });
    QTest::mouseClick(child<QPushButton>(page, "pushButton_Test"), Qt::LeftButton);
    (void)QTest::qWaitFor([page] { return !page->workerRunning(); }, 30000);
    return rows;
}

} // namespace M310TextTest
