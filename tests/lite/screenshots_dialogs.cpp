// Pictures of the lite channel editor, its batch dialog and the coefficient
// dialog (after a read from a simulated M310 text-family instrument), in
// Chinese and in English. Not a test: ctest does not run it.
//
//   cd build && DAQ_SCREENSHOT_DIR=/tmp/shots QT_QPA_PLATFORM=xcb
//       xvfb-run -a -s "-screen 0 2400x1000x24" tests/lite/screenshots_litedialogs LiteDialogShots

#include "messageseam.h"
#include "setuptesthelpers.h"
#include "testregistry.h"

#include "m310textsim.h"
#include "simkit.h"

#include "lite/channelconfigadd.h"
#include "lite/channelconfigbatch.h"
#include "lite/channelconfigset.h"
#include "store/timing.h"
#include "store/utilities.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

using namespace SetupTest;

namespace {

// DAQ_SCREENSHOT_DIR chooses the folder; without it, "screenshots" under the current directory is
// used. The folder is created on every call.
QString outputDir()
{
    const QByteArray env = qgetenv("DAQ_SCREENSHOT_DIR");
    const QString dir = env.isEmpty() ? QDir::current().absoluteFilePath(QStringLiteral("screenshots"))
                                      : QDir(QString::fromLocal8Bit(env)).absolutePath();
    QDir().mkpath(dir);
    return dir;
}

// Showing, raising, waiting 150 ms and processing events let layout and painting settle before the
// grab. A failed save only warns, so the tour goes on.
void save(QWidget *widget, const QString &name)
{
    widget->show();
    widget->raise();
    QTest::qWait(150);
    QApplication::processEvents();
    const QString file = outputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget->grab().save(file))
        qWarning("cannot write %s", qPrintable(file));
    else
        qInfo("%s  %dx%d", qPrintable(file), widget->width(), widget->height());
}

} // namespace

class LiteDialogShots : public QObject
{
    Q_OBJECT

    void tour(const QString &suffix)
    {
        // An eight-channel text module. The channel-1 settings are the values the coefficient read
        // later shows.
        auto module = std::make_shared<M310Sim::TextModule>(8);
        module->setSetting("TEMP:NTC:COEF", 1, "0.001128,0.000234,0.0000000876,-4.183e-12");
        module->setSetting("CALC:SCAL:GAIN", 1, "1.0002");
        module->setSetting("CALC:SCAL:OFFS", 1, "-0.05");
        // Channel 3's gain query gets an empty reply, so its gain stays unknown.
        module->overrideReply("CALC:SCAL:GAIN?(@3)", QByteArray()); // an unanswered gain: unknown
        Sim::Simulator sim(module);
        const quint16 port = sim.startTcp();
        std::unique_ptr<Collection> d(createCollection("M310-NTC-V2"));

        ChannelConfigRecord s = storedConfig("M310N2405001", 4, "M310-NTC-V2");
        const QStringList functions = d->channelFunctionList("热敏电阻");
        for (int i = 0; i < 4; ++i) {
            s.type[i] = "热敏电阻";
            // Channel index 3 takes the second thermistor function, and the others take the first.
            // value() gives an empty string if the list is shorter.
            s.function[i] = functions.value(i == 3 ? 1 : 0);
            s.wiring[i] = d->wiringList("热敏电阻").value(0);
        }
        s.label[1] = "炉膛 左";
        Lite::ChannelConfigAdd editor;
        editor.setChannelSettings(d.get(), s);
        editor.setCommParams("网络", "127.0.0.1", QString::number(port));
        save(&editor, "lite-channel-editor" + suffix);

        Lite::ChannelConfigBatch batch;
        batch.setDriver(d.get());
        save(&batch, "lite-batch" + suffix);

        Lite::ChannelConfigSet dialog;
        QList<Lite::ChannelConfigSet::Row> rows;
        for (int i = 0; i < 4; ++i)
            rows << Lite::ChannelConfigSet::Row{s.channelNo[i], s.type[i], s.function[i], s.wiring[i]};
        dialog.setChannelRows(d.get(), rows);
        dialog.setCommParams("网络", "127.0.0.1", QString::number(port));
        save(&dialog, "lite-coefficients-opened" + suffix);
        TestSupport::MessageSeam seam;
        seam.expect(QString());
        dialog.findChild<QPushButton *>("pushButton_Get")->click();
        // Waits up to 20 s for the read's worker. On timeout it only warns, and the picture is
        // still saved.
        if (!QTest::qWaitFor([&] { return !dialog.workerRunning(); }, 20000))
            qWarning("the read did not end");
        save(&dialog, "lite-coefficients-read" + suffix);
        // Widened so that all columns appear in one picture.
        dialog.resize(2150, 524); // every column at once
        save(&dialog, "lite-coefficients-read-wide" + suffix);
        // Closes the driver's link before the simulator and driver go out of scope.
        d->closeNow();
    }

private slots:
    // Scales the timing policy's waits to 0.05 of their values for this run.
    void initTestCase() { Timing::setScale(0.05); }
    void chinese()
    {
        QVERIFY(freshDatabase());
        tour(QString());
    }
    void english()
    {
        // The English object must report loaded before the tour runs, so the pictures get the
        // "-en" suffix in English.
        English english;
        QVERIFY(english.loaded());
        QVERIFY(freshDatabase());
        tour("-en");
    }
};

DAQ_TEST_CLASS(LiteDialogShots)
#include "screenshots_dialogs.moc"
