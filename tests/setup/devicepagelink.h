#pragma once

#include "simkit.h"

#include "setup/acquisitiondevice.h"
#include "store/configfile.h"
#include "store/devicestore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

// The device page's editor set up for a device test against a simulated
// instrument: the page's one channel configuration chosen, a scan interval,
// and the link to the simulator over `transport` ("pty": its pseudo-terminal,
// offered to the page's port list through "config.ini", at 9600 baud; "tcp":
// 127.0.0.1 and its port). Call before the page is built; QVERIFY/QCOMPARE
// failures end the calling test.
namespace SetupTest {

class SimulatedLink
{
public:
    SimulatedLink(Sim::Simulator &sim, const QString &transport)
    {
        if (transport == QLatin1String("pty")) {
            m_pty = sim.startPty();
            ConfigFile ini;
            ini.setValue(QStringLiteral("/Serial/ExtraPorts"), QStringList{m_pty});
        } else {
            m_tcp = sim.startTcp();
        }
    }

    // Chooses the configuration (on a page that has a configuration list), the
    // interval and the link in the page's editor.
    void fill(AcquisitionDevice *page, const QString &interval = QStringLiteral("10")) const
    {
        auto w = [page](const char *name) { return page->findChild<QWidget *>(QLatin1String(name)); };
        if (auto *configs = qobject_cast<QTableWidget *>(w("tableWidget_ChannelList"))) {
            QCOMPARE(configs->rowCount(), 1);
            configs->selectRow(0);
        }
        qobject_cast<QLineEdit *>(w("lineEdit_Interval"))->setText(interval);
        auto *type = qobject_cast<QComboBox *>(w("comboBox_Communication"));
        if (!m_pty.isEmpty()) {
            type->setCurrentText(QStringLiteral("串口"));
            auto *port = qobject_cast<QComboBox *>(w("comboBox_Com"));
            port->setCurrentText(m_pty);
            QCOMPARE(port->currentText(), m_pty);
            qobject_cast<QComboBox *>(w("comboBox_BaudRate"))->setCurrentText(QStringLiteral("9600"));
        } else {
            type->setCurrentText(QStringLiteral("网络"));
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

} // namespace SetupTest
