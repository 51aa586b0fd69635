/*
 * Tests the functions that turn the wizard's settings into stored project records. twoDeviceRun
 * builds the shared input: two devices with five channel rows, each row given a project by a list
 * in device-then-channel order. The tests check the channel entries built from a configuration and
 * the per-project records, where every project lists all devices and only its own channels. They
 * also check the interval text, a round trip through insertProject and selectProjects, and the
 * split of one merged sample into per-project value lists.
 */
#include "fixtures.h"
#include "testregistry.h"
#include "wizardfixtures.h"

#include "acquisition/acquisitionrecords.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"

#include <QTest>

using namespace WizardFixtures;

namespace {

// Two devices stored as numbers 3 and 5: device 1 with channels 101-103, device 2 with 101-102.
SettingsRecord twoDeviceRun(const QStringList &projects, const QList<int> &projectOfRow)
{
    SettingsRecord s;
    s.startTime = QStringLiteral("2026-03-01 08:00:00");
    s.endTime = QStringLiteral("2026-03-01 09:00:00");
    s.projectNames = projects;
    s.selectedDevices = {device(3, QStringLiteral("1586A"), QStringLiteral("cfgA"), 0.25),
                         device(5, QStringLiteral("159XA"), QStringLiteral("cfgB"), 2.0)};
    s.selectedDevices[0].serialNumber = QStringLiteral("FLUKE,1586A,39"); // a comma survives: ";" joins serials
    s.selectedConfigs = {config(QStringLiteral("cfgA"), {"101", "102", "103"}, {"℃", "℃", "%RH"}),
                         config(QStringLiteral("cfgB"), {"101", "102"}, {"V", "℃"})};
    // row runs across both devices. QList::value returns 0 past the end of projectOfRow, so a
    // short assignment puts the remaining rows into project 0.
    int row = 0;
    for (int d = 0; d < s.selectedConfigs.size(); ++d)
        for (int k = 0; k < s.selectedConfigs[d].channelCount; ++k)
            s.projectChannels << Acquisition::projectChannel(s.selectedConfigs[d], k, d, projectOfRow.value(row++));
    return s;
}

} // namespace

class TstAcquisitionRecords : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { TestSupport::closeAllConnections(); }

    // The channel's id and name carry the device's position in the run; the
    // rest comes from the configuration at the channel's position, and a short
    // list reads as empty entries instead of running past its end.
    void projectChannelFromConfiguration()
    {
        ChannelConfigRecord c = config("cfg", {"105", "106", "107"}, {"℃", "mV", "V"});
        // Channel 1 of the device at run position 1, for project 2: the id is the position plus
        // one, a dash and the channel number, giving "2-106".
        const ProjectChannel second = Acquisition::projectChannel(c, 1, 1, 2);
        QCOMPARE(second.deviceIndex, 1);
        QCOMPARE(second.projectIndex, 2);
        QCOMPARE(second.id, QString("2-106"));
        QCOMPARE(second.name, QString("2-CH106"));
        QCOMPARE(second.unit, QString("mV"));
        QCOMPARE(second.lowerAlarmOn, true);
        QCOMPARE(second.lowerLimit, QString("-101"));
        QCOMPARE(second.upperAlarmOn, false);
        QCOMPARE(second.upperLimit, QString("1001"));

        // Shortening label and upperAlarmOn makes the third channel read an empty label (name
        // "1-") and a switched-off upper alarm instead of an out-of-range entry.
        c.label.removeLast();
        c.upperAlarmOn.removeLast();
        const ProjectChannel third = Acquisition::projectChannel(c, 2, 0, 0);
        QCOMPARE(third.id, QString("1-107"));
        QCOMPARE(third.name, QString("1-"));
        QCOMPARE(third.upperAlarmOn, false);

        // A negative channel count counts as no channels rather than a negative number.
        c.channelCount = -2;
        QCOMPARE(Acquisition::listedChannels(c), 0);
    }

    void projectRecords_data()
    {
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QList<int>>("assignment"); // project of each channel row, device then channel order
        QTest::addColumn<QList<QStringList>>("ids");
        QTest::addColumn<QList<QStringList>>("units");
        QTest::newRow("one project takes everything")
            << QStringList{"A"} << QList<int>{0, 0, 0, 0, 0}
            << QList<QStringList>{{"1-101", "1-102", "1-103", "2-101", "2-102"}}
            << QList<QStringList>{{"℃", "℃", "%RH", "V", "℃"}};
        // Rows 0, 1 and 3 go to A (1-101, 1-102, 2-101) and rows 2 and 4 go to B (1-103, 2-102),
        // so A's channels come from both devices.
        QTest::newRow("a project across both devices")
            << QStringList{"A", "B"} << QList<int>{0, 0, 1, 0, 1}
            << QList<QStringList>{{"1-101", "1-102", "2-101"}, {"1-103", "2-102"}}
            << QList<QStringList>{{"℃", "℃", "V"}, {"%RH", "℃"}};
        // B takes only the second device's rows, and C gets the single row 1 (1-102).
        QTest::newRow("a project of the second device only")
            << QStringList{"A", "B", "C"} << QList<int>{0, 2, 0, 1, 1}
            << QList<QStringList>{{"1-101", "1-103"}, {"2-101", "2-102"}, {"1-102"}}
            << QList<QStringList>{{"℃", "%RH"}, {"V", "℃"}, {"℃"}};
    }
    void projectRecords()
    {
        QFETCH(QStringList, projects);
        QFETCH(QList<int>, assignment);
        QFETCH(QList<QStringList>, ids);
        QFETCH(QList<QStringList>, units);
        const SettingsRecord s = twoDeviceRun(projects, assignment);
        const QList<ProjectRecord> records = Acquisition::buildProjectRecords(s);
        // One record per project name, in the order the names were given.
        QCOMPARE(records.size(), projects.size());
        for (int j = 0; j < records.size(); ++j) {
            const ProjectRecord &p = records.at(j);
            QCOMPARE(p.name, projects.at(j));
            // createTime is taken when the records are built, so only its format is checked.
            QVERIFY(QDateTime::fromString(p.createTime, "yyyy-MM-dd hh:mm:ss").isValid());
            QCOMPARE(p.start, s.startTime);
            QCOMPARE(p.end, s.endTime);
            // Every project lists every device of the run, by stored number.
            QCOMPARE(p.deviceNumbers, (QStringList{"3", "5"}));
            QCOMPARE(p.deviceModels, (QStringList{"1586A", "159XA"}));
            QCOMPARE(p.serialNumbers, (QStringList{"FLUKE,1586A,39", "SN5"}));
            QCOMPARE(p.signalModes, (QStringList{"网络", "网络"}));
            QCOMPARE(p.ipComs, (QStringList{"127.0.0.1", "127.0.0.1"}));
            QCOMPARE(p.portBaudRates, (QStringList{"3493", "3495"}));
            QCOMPARE(p.channelConfigs, (QStringList{"cfgA", "cfgB"}));
            QCOMPARE(p.interval, QString("0.25")); // the first device's
            QCOMPARE(p.rate, QString("快速"));
            QCOMPARE(p.channelIds, ids.at(j));
            QCOMPARE(p.channelUnits, units.at(j));
        }
    }

    void intervalText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("quarter") << 0.25 << "0.25";
        QTest::newRow("whole") << 2.0 << "2";
        QTest::newRow("fraction kept") << 2.9 << "2.9";
        // The text keeps six significant digits, so 1.2345678 rounds to "1.23457", while 86400 is
        // written out without an exponent.
        QTest::newRow("six digits") << 1.2345678 << "1.23457";
        QTest::newRow("a day") << 86400.0 << "86400";
    }
    void intervalText()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(Acquisition::intervalText(seconds), text);
    }

    // The built rows are stored as they are: a serial number with a comma, a
    // name with a quote, the interval text and the channel lists come back. A
    // settings name with commas (the lite program names them after the serial
    // number) is stored with semicolons instead of refusing the whole run.
    void projectRecordsRoundTrip()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
        // The first name holds both a quote and a comma. Its channels are rows 0, 1 and 3, and B
        // has rows 2 and 4.
        SettingsRecord run = twoDeviceRun({"O'Brien, run 1", "B"}, {0, 0, 1, 0, 1});
        run.selectedDevices[0].channelConfig = "FLUKE,1586A,39";
        const QList<ProjectRecord> built = Acquisition::buildProjectRecords(run);
        for (const ProjectRecord &p : built)
            QVERIFY(insertProject(p));
        QList<ProjectRecord> read;
        // An empty filter reads back every stored project, which here is exactly the two just
        // inserted.
        QVERIFY(selectProjects(read, QString()));
        QCOMPARE(read.size(), built.size());
        for (int j = 0; j < read.size(); ++j) {
            QCOMPARE(read.at(j).name, built.at(j).name);
            // Serial numbers come back with their commas intact.
            QCOMPARE(read.at(j).serialNumbers, (QStringList{"FLUKE,1586A,39", "SN5"}));
            QCOMPARE(read.at(j).channelConfigs, (QStringList{"FLUKE;1586A;39", "cfgB"}));
            QCOMPARE(read.at(j).interval, QString("0.25"));
            QCOMPARE(read.at(j).channelIds, built.at(j).channelIds);
            QCOMPARE(read.at(j).channelUnits, built.at(j).channelUnits);
        }
    }

    void splitSample_data()
    {
        QTest::addColumn<QStringList>("merged");
        QTest::addColumn<int>("projects");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<QStringList>>("split");
        // Channel rows 1-101, 1-102, 1-103, 2-101, 2-102 go to projects 0, 2, 0, 1, 1.
        QTest::newRow("three projects from two devices")
            << QStringList{"20.1", "20.2", "55", "1.5", "19.9"} << 3 << true
            << QList<QStringList>{{"20.1", "55"}, {"1.5", "19.9"}, {"20.2"}};
        // Values are copied as text, without parsing: an empty string, "OL" and a decimal comma
        // all pass unchanged.
        QTest::newRow("values kept as delivered")
            << QStringList{"+2.01E+01", "", "-0", "OL", "1,5"} << 3 << true
            << QList<QStringList>{{"+2.01E+01", "-0"}, {"OL", "1,5"}, {""}};
        // Four values for five channel rows make the split fail.
        QTest::newRow("a value missing") << QStringList{"1", "2", "3", "4"} << 3 << false << QList<QStringList>{};
        QTest::newRow("a value too many")
            << QStringList{"1", "2", "3", "4", "5", "6"} << 3 << false << QList<QStringList>{};
        // Row 1 belongs to project 2, but only two projects (0 and 1) are allowed, so the split
        // fails.
        QTest::newRow("a channel's project not in the run")
            << QStringList{"1", "2", "3", "4", "5"} << 2 << false << QList<QStringList>{};
    }
    void splitSample()
    {
        QFETCH(QStringList, merged);
        QFETCH(int, projects);
        QFETCH(bool, ok);
        QFETCH(QList<QStringList>, split);
        const SettingsRecord s = twoDeviceRun({"A", "B", "C"}, {0, 2, 0, 1, 1});
        // The "stale" entry is gone in every row's expected result, so splitSample clears its
        // output first and leaves it empty when it fails.
        QList<QStringList> perProject{{"stale"}};
        QCOMPARE(Acquisition::splitSample(merged, s.projectChannels, projects, perProject), ok);
        QCOMPARE(perProject, split);
        if (ok) {
            const QList<ProjectRecord> records = Acquisition::buildProjectRecords(s);
            // Each project's values line up one for one with the channel ids its record lists, so
            // both follow the same row order.
            for (int j = 0; j < projects; ++j) // one value per channel id of the project
                QCOMPARE(perProject.at(j).size(), records.at(j).channelIds.size());
        }
    }
};

DAQ_TEST_CLASS(TstAcquisitionRecords)
#include "tst_acquisitionrecords.moc"
