// The lite program's acquisition from its window's button to the stored rows,
// against a simulated M450: the lite wizard, the lite run and its live view,
// and the M450 in the lite edition.

#include "fixtures.h"
#include "liteacquisitionfixtures.h"
#include "m450sim.h"
#include "messageseam.h"
#include "simkit.h"
#include "testregistry.h"

#include "acquisition/parameterschannel.h"
#include "acquisition/parameterschart.h"
#include "acquisition/parametersmode.h"
#include "acquisition/parametersonline.h"
#include "instruments/factory.h"
#include "instruments/instrumenttiming.h"
#include "lite/litewindow.h"
#include "shell/kwd4100.h"
#include "store/database.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

namespace {

using namespace LiteAcquisitionFixtures;

template <typename T>
T *child(QWidget *w, const char *name)
{
    return w->findChild<T *>(QLatin1String(name));
}

QStringList storedTimes(const QString &project)
{
    QStringList out;
    QSqlQuery q;
    q.prepare(QStringLiteral("select SampleTime from ParametersData where Name = ? order by rowid"));
    q.addBindValue(project);
    if (q.exec())
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList auditTypes()
{
    QStringList out;
    QSqlQuery q(QStringLiteral("select Type from AuditLog order by rowid"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

class TstLiteAcquisition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The instrument's pauses and the window's splash wait short; the
        // waits that end on an answer keep their length.
        Timing::setScale(0.02);
        for (Timing::Key key : {Timing::CommTcpConnect, Timing::CommOpenLimit, Timing::CommOpenStateWait,
                                Timing::CommCloseWait, Timing::TextReplyWait, Timing::DatabaseBusyTimeout})
            Timing::override(key, Timing::defaultMs(key));
    }
    void cleanupTestCase()
    {
        Timing::resetOverrides();
        Timing::setScale(1.0);
        setDriverEdition(DriverEdition::Full);
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // From "数据采集" to stored rows: a run of about two seconds on the M450.
    // The driver is the lite edition's (each channel's own type command, the
    // lite thermistor code), every planned sample is stored, the live view
    // shows them, and the alarm switched on writes no audit entry.
    void runFromTheButton()
    {
        TestSupport::installDatabase();
        QFile::remove("config.ini");
        QVERIFY(QFile::copy(TestSupport::sourceDir() + "/resources/config.ini", "config.ini"));
        QFile::setPermissions("config.ini", QFile::ReadOwner | QFile::WriteOwner);
        auto instrument = std::make_shared<M310Sim::M450Module>();
        Sim::Simulator sim(instrument);
        const quint16 port = sim.startTcp();
        QVERIFY(Database::openDefault());
        QVERIFY(insertChannelConfig(liteSettings()));
        QVERIFY(insertAcquisitionDevice(liteDevice(port)));
        TestSupport::closeAllConnections();

        KWD4100 window(Lite::windowEdition());
        QVERIFY(window.databaseOpen());
        QCOMPARE(driverEdition(), DriverEdition::Lite);
        window.settings()->connectedDevices = {liteDevice(port)};

        int shownRows = 0;
        bool alarmsInView = true;
        bool closesEveryDevice = false;
        bool ended = false;
        TestSupport::serveDialog<ParametersMode>([](ParametersMode *d) {
            QDateTime start = QDateTime::currentDateTime();
            start = start.addMSecs(-start.time().msec());
            child<QDateTimeEdit>(d, "dateTimeEdit_Start")->setDateTime(start);
            child<QDateTimeEdit>(d, "dateTimeEdit_End")->setDateTime(start.addSecs(2));
            child<QLineEdit>(d, "lineEdit_Name1")->setText("P1");
            child<QPushButton>(d, "pushButton_OK")->click();
        });
        TestSupport::serveDialog<ParametersChannel>(
            [](ParametersChannel *d) { child<QPushButton>(d, "pushButton_OK")->click(); });
        // The run: once it is over, what its project tab shows, then "结束".
        TestSupport::serveDialogKeptOpen<ParametersOnLine>([&](ParametersOnLine *run) {
            auto *poll = new QTimer(run);
            QObject::connect(poll, &QTimer::timeout, run, [&, run] {
                if (run->state() != Online::RunState::Over)
                    return;
                shownRows = run->resultTab(0)->dataModel()->rowCount();
                alarmsInView = run->resultTab(0)->alarms() != nullptr;
                closesEveryDevice = run->run()->reconnectClose() == Online::ReconnectClose::EveryDevice;
                ended = true;
                run->stateButton()->click();
            });
            poll->start(20);
        });
        window.pt_Parameters_clicked();
        QVERIFY(ended);
        QCOMPARE(window.settings()->acquisitionMode, QStringLiteral("在线"));

        // Two seconds at 0.5 s: five samples, all stored and the last one shown.
        QCOMPARE(storedTimes("P1").size(), 5);
        QVERIFY(shownRows >= 1);
        QVERIFY(!alarmsInView);
        QVERIFY(closesEveryDevice); // a reconnection closes every device of the run
        QVERIFY(!auditTypes().contains(QStringLiteral("上限报警")));

        QStringList requests;
        for (const QByteArray &r : sim.requests())
            requests << QString::fromUtf8(r);
        const int wiring = requests.indexOf("WIRE 4,2,2,(@1,2,3)\r\n");
        QVERIFY2(wiring > 0, qPrintable(requests.join("")));
        QCOMPARE(requests.mid(wiring + 1, 4),
                 (QStringList{"TEMP:RTD:TYPE 2,(@1)\r\n", "TEMP:NTC:TYPE 2,(@2)\r\n", "TEMP:TC:TYPE 3,(@3)\r\n",
                              "ROUT:CHAN:STAT 1,1,1,(@1,2,3)\r\n"}));
        QVERIFY(!requests.contains("TEMP:RTD:TYPE 2,0,0,(@1,2,3)\r\n"));
        QCOMPARE(requests.count("DATA:OFFS?\r\n"), 5);
        QVERIFY(!instrument->keysLocked()); // closed at the end
    }
};

DAQ_TEST_CLASS(TstLiteAcquisition)
#include "tst_liteacquisition.moc"
