// Runs the calibration page's automatic run in a process of its own, for the
// test that kills it part-way and starts it again:
//   calrun_child <database directory> <scanner TCP port> <config:channel,...>
// The page takes its saved selections from the database; device 1 is the
// simulated 1586A on 127.0.0.1 at the given port. The child clicks start,
// ticks the given thermocouples for a new calibration, accepts the batch plan
// and every box, prints the run's log lines (and at the end the log box) and
// exits when the run has ended:
// 0 when the fit was stored, 1 otherwise.

#include "calpagefixture.h"
#include "calpagetest.h"
#include "calrunbench.h"
#include "fixtures.h"
#include "margins.h"

#include "calibration/channelbatch.h"
#include "calibration/channelcalibration.h"
#include "calibration/channelset.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "widgets/messages.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The page is never shown: the dialogs closing must not end the program.
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    QDir::setCurrent(args.at(1));
    Database::resolvePath(args.at(1));
    if (!TestSupport::openDefaultDatabase())
        return 3;
    CalRunTest::fastTiming();
    TestSupport::keepAnswerWaits();
    const QStringList channels = args.at(3).split(QLatin1Char(','));

    Messages::setHandler([](const Messages::Request &r) {
        std::printf("box: %s\n", qPrintable(r.text));
        std::fflush(stdout);
        return 0;
    });

    DeviceRecord device = CalPageTest::device(1, channels.first().section(QLatin1Char(':'), 0, 0));
    device.ipCom = QStringLiteral("127.0.0.1");
    device.portBaudRate = args.at(2);
    CalPageFixture::Page p({device});

    bool ended = false;
    QObject::connect(p.page.get(), &ChannelCalibration::PlainTextEdit_signals, [&](const QString &line) {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        ended = ended || line == QStringLiteral("校准结束退出!");
    });

    // The dialogs of the start, and the end of the run.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *select = qobject_cast<ChannelSet *>(modal))
            CalPageFixture::tickAndAccept(select, QStringLiteral("热电偶"), channels);
        else if (auto *plan = qobject_cast<ChannelBatch *>(modal))
            plan->findChild<QPushButton *>(QStringLiteral("pushButton_OK"))->click();
        else if (ended && p.page->isIdle()) {
            const QStringList log = p.log();
            std::printf("log box:\n%s\n", qPrintable(log.join(QLatin1Char('\n'))));
            std::fflush(stdout);
            app.exit(log.contains(QStringLiteral("校准数据保存成功！")) ? 0 : 1);
        }
    });
    tick.start(10);
    QTimer::singleShot(0, [&] { p.start()->click(); });
    return app.exec();
}
