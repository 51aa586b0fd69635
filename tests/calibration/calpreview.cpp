// Shows the calibration page and its three dialogs filled with sample data and
// saves a picture of each into the directory given (for looking at them, e.g.
// under Xvfb). Not a test.
//   calpreview DIR        (DAQ_TEST_DB names the delivered database)

#include "calpagetest.h"
#include "fixtures.h"

#include "calibration/calibrationstate.h"
#include "calibration/channelbatch.h"
#include "calibration/channelcalibration.h"
#include "calibration/channelscan.h"
#include "calibration/channelset.h"
#include "resources/resources.h"
#include "store/calibrationstore.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/utilities.h"
#include "widgets/fonts.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace CalPageTest;

namespace {

void save(QWidget *widget, const QString &dir, const QString &name)
{
    // Showing the widget and pumping events twenty times with 10 ms sleeps (about 200 ms) lets
    // layout and queued repaints settle before grab renders it to DIR/name.png.
    widget->show();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    widget->grab().save(QDir(dir).filePath(name + ".png"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    daq::initResources();
    installFontSubstitutions();
    // The output directory is read before the switch into the temporary directory, so with no
    // argument the pictures go to the directory the program started in.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir work;
    // The temporary directory is removed when main returns, so the installed database goes with
    // it.
    QDir::setCurrent(work.path());
    TestSupport::installDatabase();
    TestSupport::openDefaultDatabase();
    createChannelCalibrationTable();
    setBluetoothAvailableProbe([] { return true; });

    QList<Channel> mixed = thermocouples(4);
    // Thermocouples 101..104 are followed by one platinum, one thermistor and one empty channel,
    // so the page and dialog show every sensor type.
    mixed << Channel{"105", "铂电阻", "ITS90"} << Channel{"106", "热敏电阻", "R(T)"} << Channel{"107", "空", "空"};
    insertChannelConfig(config("炉温-A", mixed));
    insertChannelConfig(config("炉温-B", thermocouples(6, 1)));

    CalibrationState::Saved s;
    s.collectionNames = QStringList{"1-炉温-A", "2-炉温-B", "1-炉温-A"};
    s.collectionState2 = true;
    s.fieldSettings = QStringList{"干式炉-R", "网络", "127.0.0.1", "5980"};
    s.criteriaSettings = QStringList{"干式炉-R", "", "", ""};
    // One list per slot: the third slot has no channels, matching the empty third entry of
    // slotDevices.
    s.channelNumbers = {{"101", "102", "103"}, {"1", "2"}, {}};
    s.fieldDelay = "10";
    s.channelMax = "3";
    s.pointTexts[0] = "0";
    s.pointTexts[1] = "100";
    s.startTime = "2024-05-01 08:00:00";
    s.channelName = "炉温-A,炉温-B,";
    s.channelMode = "热电偶";
    s.calibrationCriteria = QStringList{"0.0012,0.0015"};
    s.calibrationData[0] = QStringList{"0.5021,0.4988,0.5102", "0.4876,0.5013"};
    s.slotDevices = QStringList{"1-炉温-A", "2-炉温-B", ""};
    // The state is stored before the page exists, so the page built below starts from these
    // selections.
    CalibrationState::save(s);

    SettingsRecord settings;
    settings.connectedDevices = {device(1, "炉温-A"), device(2, "炉温-B")};
    ChannelCalibration page;
    page.setSettings(&settings);
    page.resize(1115, 768);
    save(&page, out, "page");

    ChannelSet set;
    // The flags and record lists are per slot. The third slot is unused, so its list is empty.
    set.setChannels({true, true, false}, settings.connectedDevices,
                    {records(mixed), records(thermocouples(6, 1)), {}});
    save(&set, out, "channelset");

    ChannelBatch batch;
    batch.setBatches(3, {"炉温-A", "炉温-B", "炉温-A"}, {{"101", "102", "103"}, {"1", "2"}, {}});
    save(&batch, out, "channelbatch");

    QStringList link{"干式炉", "网络", "127.0.0.1", "5980"};
    ChannelScan scan;
    // link is declared before scan, so it outlives the dialog that holds its address.
    scan.setLink(&link);
    save(&scan, out, "channelscan");
    return 0;
}
