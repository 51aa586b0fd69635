#include "testregistry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

// The message seam's watchdog: a modal dialog that no test serves fails its
// test function within about a second, with its title, instead of holding the
// test until Qt Test's own limit of 300 s ends the whole executable.
class TstModalWatch : public QObject
{
    Q_OBJECT

private slots:
    void unservedDialogsFailAtOnce()
    {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        probe.start(QCoreApplication::applicationDirPath() + "/modalprobe", QStringList());
        QVERIFY(probe.waitForFinished(60000));
        const QString report = QString::fromUtf8(probe.readAll());
        QVERIFY2(clock.elapsed() < 30000, qPrintable(report));
        QVERIFY2(report.contains("FAIL!  : ModalProbe::strayDialog() unexpected modal dialog: \"Stray dialog\" (QDialog)"),
                 qPrintable(report));
        QVERIFY2(report.contains("FAIL!  : ModalProbe::servedButLeftOpen() the dialog stayed open: \"Left open\""),
                 qPrintable(report));
        QVERIFY2(report.contains("PASS   : ModalProbe::served()"), qPrintable(report));
        QVERIFY(report.contains("Totals: 3 passed, 2 failed"));
        QCOMPARE(probe.exitCode(), 1);
    }
};

DAQ_TEST_CLASS(TstModalWatch)
#include "tst_modalwatch.moc"
