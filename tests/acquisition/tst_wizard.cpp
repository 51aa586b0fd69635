/*
 * Exercises the two wizard dialogs, ParametersMode and ParametersChannel, by setting their named
 * widgets directly and checking what each dialog writes into a SettingsRecord. Every test starts
 * from a freshly installed default database, into which storeDevices writes channel configurations
 * and device records. ParametersMode is checked before and after setSettings, because the counts
 * exist from construction while the mode and device boxes depend on the record. ParametersChannel
 * builds one table row per channel of the selected configurations; OK turns the rows' project
 * choices into projectChannels. Warnings are caught by a MessageSeam that expects texts in order.
 */
#include "fixtures.h"
#include "messageseam.h"
#include "testregistry.h"
#include "wizardfixtures.h"

#include "acquisition/parameterschannel.h"
#include "acquisition/parametersmode.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>

using namespace WizardFixtures;

namespace {

// Looks a descendant up by object name and aborts the whole run with qFatal when it is missing, so
// a renamed widget fails loudly instead of being dereferenced as null.
template <typename T>
T *child(QWidget *w, const char *name)
{
    T *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// Texts of all entries in index order; an empty box gives an empty list.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Names the count entries of the first wizard dialog in words, as a
// translation may.
class CountWords : public QTranslator
{
public:
    // Answers only in the ParametersMode context and only for the sources "1" to "3", mapping n to
    // the word at n-1 (for example "2" gives the second word); anything else returns an empty
    // string, which Qt treats as no translation, so the source text is shown.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "ParametersMode") != 0)
            return QString();
        const QStringList words{"一个", "两个", "三个"};
        const int n = QString::fromUtf8(source).toInt();
        return n >= 1 && n <= 3 ? words.at(n - 1) : QString();
    }
    // The translator loads no file and answers from code, so it reports itself as having content.
    bool isEmpty() const override { return false; }
};

// Two tested devices (numbers 3 and 5) with stored configurations, and a third
// device (7) that is registered but not tested.
void storeDevices(SettingsRecord &s)
{
    store(config("cfgA", {"101", "102", "103"}, {"℃", "℃", "%RH"}));
    store(config("cfgB", {"1", "2"}, {"V", "℃"}));
    const QList<DeviceRecord> devices{device(3, "1586A", "cfgA"), device(5, "159XA", "cfgB"),
                                      device(7, "M320", "cfgA")};
    for (const DeviceRecord &d : devices)
        store(d);
    // Only the first two devices, 3 and 5, count as tested; device 7 exists only in the store,
    // which is what separates the online lists from the import lists.
    s.connectedDevices = devices.mid(0, 2);
}

} // namespace

// Each test builds its own dialog; the tests that need devices also build their own
// SettingsRecord, so no test depends on what an earlier one left behind.
class TstParametersMode : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test: a fresh database is opened as the default connection, and cleanup
    // closes every connection afterwards.
    void init()
    {
        TestSupport::installDatabase();
        QVERIFY(Database::openDefault());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    // The count boxes are filled at construction, while the mode and device boxes are filled only
    // once setSettings supplies the record.
    void formOffersTestedDevicesOnlineAndStoredOnesForImport()
    {
        SettingsRecord s;
        storeDevices(s);
        ParametersMode d;
        QCOMPARE(d.windowTitle(), QString("采集参数"));
        auto *start = child<QDateTimeEdit>(&d, "dateTimeEdit_Start");
        auto *end = child<QDateTimeEdit>(&d, "dateTimeEdit_End");
        QCOMPARE(start->displayFormat(), QString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(start->minimumDateTime(), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        QCOMPARE(start->dateTime(), end->dateTime());
        // Start and end both default to the current time; the five-second bound leaves room for a
        // slow machine.
        QVERIFY(qAbs(start->dateTime().secsTo(QDateTime::currentDateTime())) < 5);
        for (const char *count : {"comboBox_Project", "comboBox_Device"}) {
            QCOMPARE(items(child<QComboBox>(&d, count)), (QStringList{"1", "2", "3"}));
            QCOMPARE(child<QComboBox>(&d, count)->currentIndex(), 0);
        }

        d.setSettings(&s);
        auto *mode = child<QComboBox>(&d, "comboBox_Mode");
        QCOMPARE(items(mode), (QStringList{"在线", "导入"}));
        QCOMPARE(mode->currentIndex(), 0);
        const QList<QComboBox *> boxes{child<QComboBox>(&d, "comboBox_Device1"), child<QComboBox>(&d, "comboBox_Device2"),
                                       child<QComboBox>(&d, "comboBox_Device3")};
        for (QComboBox *box : boxes)
            QCOMPARE(items(box), (QStringList{"3_1586A", "5_159XA"}));
        // Moving the second box away from index 0 shows that a change of mode resets every box to
        // its first entry.
        boxes[1]->setCurrentIndex(1);
        mode->setCurrentIndex(1);
        for (QComboBox *box : boxes) {
            QCOMPARE(items(box), (QStringList{"3_1586A", "5_159XA", "7_M320"}));
            QCOMPARE(box->currentIndex(), 0);
        }
        mode->setCurrentIndex(0);
        // Back in online mode, the untested device 7 is dropped again.
        QCOMPARE(items(boxes[2]), (QStringList{"3_1586A", "5_159XA"}));
    }

    // Counts are entry positions: project index 2 means three projects and enables all three name
    // fields; device index 1 means two devices and enables two device boxes.
    void countsEnableTheirFields()
    {
        ParametersMode d;
        auto *projects = child<QComboBox>(&d, "comboBox_Project");
        auto *devices = child<QComboBox>(&d, "comboBox_Device");
        auto enabled = [&d](const char *a, const char *b, const char *c) {
            return QList<bool>{child<QWidget>(&d, a)->isEnabled(), child<QWidget>(&d, b)->isEnabled(),
                               child<QWidget>(&d, c)->isEnabled()};
        };
        QCOMPARE(enabled("lineEdit_Name1", "lineEdit_Name2", "lineEdit_Name3"), (QList<bool>{true, false, false}));
        QCOMPARE(enabled("comboBox_Device1", "comboBox_Device2", "comboBox_Device3"),
                 (QList<bool>{true, false, false}));
        projects->setCurrentIndex(2);
        devices->setCurrentIndex(1);
        QCOMPARE(enabled("lineEdit_Name1", "lineEdit_Name2", "lineEdit_Name3"), (QList<bool>{true, true, true}));
        QCOMPARE(enabled("comboBox_Device1", "comboBox_Device2", "comboBox_Device3"),
                 (QList<bool>{true, true, false}));
        // Text in a field that is about to be disabled is kept, not cleared.
        child<QLineEdit>(&d, "lineEdit_Name3")->setText("kept");
        projects->setCurrentIndex(0);
        QCOMPARE(enabled("lineEdit_Name1", "lineEdit_Name2", "lineEdit_Name3"), (QList<bool>{true, false, false}));
        QCOMPARE(child<QLineEdit>(&d, "lineEdit_Name3")->text(), QString("kept"));
    }

    // OK through the form: the counts decide which fields are read; a refusal
    // leaves the record as it was; more than one device brings a note first.
    void okThroughTheForm_data()
    {
        // projects and devices are counts (one-based); boxes holds an index into each device box's
        // list of tested devices.
        QTest::addColumn<int>("projects");
        QTest::addColumn<QStringList>("names"); // the three name fields
        QTest::addColumn<QList<int>>("boxes");   // the three device boxes
        QTest::addColumn<int>("devices");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one device: no note")
            << 1 << QStringList{"P1", "", ""} << QList<int>{1, 0, 0} << 1 << QStringList{};
        // The third name repeats the first, yet this row is accepted because with two projects the
        // third field is never read; boxes 1 and 0 pick devices 5 and 3, so only the note appears.
        QTest::newRow("two devices: note on the first")
            << 2 << QStringList{"P1", "P2", "P1"} << QList<int>{1, 0, 0} << 2
            << QStringList{"采集设备参数将以第一台设备为准！"};
        // With two devices, boxes one and two both sit at index 0, which picks device 3 twice.
        QTest::newRow("refused: same device")
            << 1 << QStringList{"P1", "", ""} << QList<int>{0, 0, 1} << 2 << QStringList{"采集设备不能相同！"};
        QTest::newRow("refused: third name like the first")
            << 3 << QStringList{"P1", "P2", "P1"} << QList<int>{0, 1, 0} << 1 << QStringList{"项目名称相同！"};
    }
    // The record starts with "old" values so that a refused OK can be shown to leave it unchanged.
    void okThroughTheForm()
    {
        QFETCH(int, projects);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, boxes);
        QFETCH(int, devices);
        QFETCH(QStringList, shown);
        SettingsRecord s;
        storeDevices(s);
        s.acquisitionMode = "old";
        s.projectNames = QStringList{"old"};
        ParametersMode d;
        d.setSettings(&s);
        // Counts are set as index count - 1, matching the entry positions.
        child<QComboBox>(&d, "comboBox_Project")->setCurrentIndex(projects - 1);
        child<QComboBox>(&d, "comboBox_Device")->setCurrentIndex(devices - 1);
        for (int i = 0; i < 3; ++i) {
            // All three names and boxes are filled, including disabled ones, so the test shows
            // that the counts alone decide which fields are read.
            child<QLineEdit>(&d, qPrintable(QString("lineEdit_Name%1").arg(i + 1)))->setText(names.at(i));
            child<QComboBox>(&d, qPrintable(QString("comboBox_Device%1").arg(i + 1)))->setCurrentIndex(boxes.at(i));
        }
        TestSupport::MessageSeam seam;
        for (const QString &text : shown)
            seam.expect(text);
        QTest::mouseClick(child<QPushButton>(&d, "pushButton_OK"), Qt::LeftButton);
        QVERIFY(seam.allSeen());
        for (const auto &box : seam.shown())
            QCOMPARE(box.title, QString("警告"));

        // OK counts as accepted when nothing is shown or when the only message is the note about
        // the first device.
        const bool accepted = shown.isEmpty() || shown.first().contains("第一台");
        QCOMPARE(d.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (!accepted) {
            QCOMPARE(s.acquisitionMode, QString("old"));
            QCOMPARE(s.projectNames, QStringList{"old"});
            QVERIFY(s.selectedDevices.isEmpty());
            return;
        }
        QCOMPARE(s.acquisitionMode, QString("在线"));
        // For example, the "two devices" row stores P1 and P2; its third name is ignored.
        QCOMPARE(s.projectNames, names.mid(0, projects));
        QCOMPARE(s.selectedDevices.size(), devices);
        QCOMPARE(s.selectedConfigs.size(), devices);
        // The first selected device is the tested device at the first box's index; with box index
        // 1 that is device 5.
        QCOMPARE(s.selectedDevices.at(0).number, s.connectedDevices.at(boxes.at(0)).number);
        QCOMPARE(s.selectedConfigs.at(0).name, s.selectedDevices.at(0).channelConfig);
        // startTime is stored as text in this format, taken from the start editor.
        QCOMPARE(s.startTime, child<QDateTimeEdit>(&d, "dateTimeEdit_Start")->dateTime().toString("yyyy-MM-dd hh:mm:ss"));
    }

    // Without tested devices, or when the stored devices cannot be read, the
    // boxes stay empty and OK says no device was chosen.
    void nothingToOffer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("online, nothing tested") << 0;
        QTest::newRow("import, device table unreadable") << 1;
    }
    // Clearing the tested list empties the online lists, and dropping the device table leaves
    // import nothing to read; either way the device boxes stay empty.
    void nothingToOffer()
    {
        QFETCH(int, mode);
        SettingsRecord s;
        storeDevices(s);
        s.connectedDevices.clear();
        QVERIFY(QSqlQuery().exec("drop table AcquisitionDevice"));
        ParametersMode d;
        d.setSettings(&s);
        child<QComboBox>(&d, "comboBox_Mode")->setCurrentIndex(mode);
        // The end is set a day after the start so that the device message is the one expected.
        child<QDateTimeEdit>(&d, "dateTimeEdit_End")->setDateTime(QDateTime::currentDateTime().addDays(1));
        QCOMPARE(child<QComboBox>(&d, "comboBox_Device1")->count(), 0);
        child<QLineEdit>(&d, "lineEdit_Name1")->setText("P1");
        TestSupport::MessageSeam seam;
        seam.expect("未选择采集设备！");
        // The slot is called directly, without a click.
        d.pt_OK_clicked();
        QVERIFY(seam.allSeen());
        // A fresh record's mode is empty, and the refusal leaves it that way.
        QVERIFY(s.acquisitionMode.isEmpty());
    }

    // The lite program names the counts through its translation; the count is
    // the entry's position either way.
    void liteCountsComeFromTheTranslation()
    {
        // The translator is installed only while the two dialogs are constructed, so their entry
        // texts are fixed at construction and the later checks run without it.
        CountWords words;
        QCoreApplication::installTranslator(&words);
        SettingsRecord s;
        storeDevices(s);
        ParametersMode full;
        ParametersMode lite(nullptr, Acquisition::Edition::Lite);
        QCoreApplication::removeTranslator(&words);
        // The full edition keeps digits even with the translator installed.
        QCOMPARE(items(child<QComboBox>(&full, "comboBox_Project")), (QStringList{"1", "2", "3"}));
        QCOMPARE(items(child<QComboBox>(&lite, "comboBox_Project")), (QStringList{"一个", "两个", "三个"}));
        QCOMPARE(items(child<QComboBox>(&lite, "comboBox_Device")), (QStringList{"一个", "两个", "三个"}));

        lite.setSettings(&s);
        // Index 1 shows the second word and still means two projects, so the second name field is
        // enabled and both names are stored.
        child<QComboBox>(&lite, "comboBox_Project")->setCurrentIndex(1);
        QVERIFY(child<QLineEdit>(&lite, "lineEdit_Name2")->isEnabled());
        child<QLineEdit>(&lite, "lineEdit_Name1")->setText("A");
        child<QLineEdit>(&lite, "lineEdit_Name2")->setText("B");
        lite.pt_OK_clicked();
        QCOMPARE(lite.result(), int(QDialog::Accepted));
        QCOMPARE(s.projectNames, (QStringList{"A", "B"}));
    }
};

// Tests ParametersChannel with records built in memory; twoDevices supplies two devices whose
// configurations give three and two channels.
class TstParametersChannel : public QObject
{
    Q_OBJECT

private:
    // Devices 3 (channels 101-103) and 5 (channels 1-2), with the given units.
    static SettingsRecord twoDevices(const QStringList &projects, const QStringList &units)
    {
        SettingsRecord s;
        s.projectNames = projects;
        s.selectedDevices = {device(3, "1586A", "cfgA"), device(5, "159XA", "cfgB")};
        s.selectedConfigs = {config("cfgA", {"101", "102", "103"}, units.mid(0, 3)),
                             config("cfgB", {"1", "2"}, units.mid(3, 2))};
        return s;
    }
    static QComboBox *projectBox(ParametersChannel &d, int row)
    {
        // The project choice of a row lives in a QComboBox inside the cell widget of column 2.
        return child<QTableWidget>(&d, "tableWidget_List")->cellWidget(row, 2)->findChild<QComboBox *>();
    }

private slots:
    // Rows list every channel of device 3 first, then device 5, in configuration order, each
    // defaulting to the first project.
    void rowsInDeviceThenChannelOrder()
    {
        SettingsRecord s = twoDevices({"A", "B"}, {"℃", "℃", "℃", "℃", "℃"});
        ParametersChannel d;
        QCOMPARE(d.windowTitle(), QString("通道配置"));
        d.setSettings(&s);
        auto *table = child<QTableWidget>(&d, "tableWidget_List");
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("设备"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("通道"));
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QString("项目"));
        QVERIFY(!table->verticalHeader()->isVisible());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->rowCount(), 5);
        const QStringList devices{"3_1586A", "3_1586A", "3_1586A", "5_159XA", "5_159XA"};
        const QStringList channels{"101", "102", "103", "1", "2"};
        for (int r = 0; r < 5; ++r) {
            QCOMPARE(table->item(r, 0)->text(), devices.at(r));
            QCOMPARE(table->item(r, 1)->text(), channels.at(r));
            QCOMPARE(items(projectBox(d, r)), (QStringList{"A", "B"}));
            QCOMPARE(projectBox(d, r)->currentIndex(), 0);
        }
    }

    // Each project needs a channel and may carry at most two units; the first
    // project that fails is named. OK rebuilds the assignment each time.
    void assignment_data()
    {
        QTest::addColumn<QStringList>("projects");
        QTest::addColumn<QStringList>("units");    // per row
        QTest::addColumn<QList<int>>("assignment"); // per row
        QTest::addColumn<QString>("message");      // empty: accepted
        const QStringList sameUnit{"℃", "℃", "℃", "℃", "℃"};
        const QStringList mixed{"℃", "℃", "%RH", "V", "℃"};
        QTest::newRow("one project, one unit") << QStringList{"A"} << sameUnit << QList<int>{0, 0, 0, 0, 0} << "";
        QTest::newRow("everything left on project 1")
            << QStringList{"A", "B"} << sameUnit << QList<int>{0, 0, 0, 0, 0} << "项目2:未选择通道！";
        QTest::newRow("project 3 without channels")
            << QStringList{"A", "B", "C"} << sameUnit << QList<int>{1, 0, 1, 0, 1} << "项目3:未选择通道！";
        QTest::newRow("three units in project 1")
            << QStringList{"A"} << mixed << QList<int>{0, 0, 0, 0, 0} << "项目1:通道单位最多为两类！";
        QTest::newRow("units of project 1 before channels of project 2")
            << QStringList{"A", "B"} << mixed << QList<int>{0, 0, 0, 0, 0} << "项目1:通道单位最多为两类！";
        QTest::newRow("three units in project 2")
            << QStringList{"A", "B"} << mixed << QList<int>{0, 0, 1, 1, 1} << "项目2:通道单位最多为两类！";
        QTest::newRow("a unit twice counts once")
            << QStringList{"A", "B"} << mixed << QList<int>{0, 0, 1, 1, 0} << "";
        QTest::newRow("a project across both devices")
            << QStringList{"A", "B", "C"} << mixed << QList<int>{2, 0, 1, 1, 0} << "";
    }
    // projectChannels is seeded with one blank entry; the exact count of five afterwards shows
    // that OK replaces the list instead of appending to it.
    void assignment()
    {
        QFETCH(QStringList, projects);
        QFETCH(QStringList, units);
        QFETCH(QList<int>, assignment);
        QFETCH(QString, message);
        SettingsRecord s = twoDevices(projects, units);
        s.projectChannels = {ProjectChannel{}};
        ParametersChannel d;
        d.setSettings(&s);
        for (int r = 0; r < assignment.size(); ++r)
            projectBox(d, r)->setCurrentIndex(assignment.at(r));
        TestSupport::MessageSeam seam;
        if (!message.isEmpty())
            seam.expect(message);
        QTest::mouseClick(child<QPushButton>(&d, "pushButton_OK"), Qt::LeftButton);
        QVERIFY(seam.allSeen());
        if (!message.isEmpty())
            QCOMPARE(seam.shown().first().title, QString("警告"));
        QCOMPARE(d.result(), message.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));

        // The assignment follows the rows, also when OK was refused.
        const QStringList ids{"1-101", "1-102", "1-103", "2-1", "2-2"};
        QCOMPARE(s.projectChannels.size(), 5);
        for (int r = 0; r < 5; ++r) {
            const ProjectChannel &c = s.projectChannels.at(r);
            QCOMPARE(c.id, ids.at(r));
            QCOMPARE(c.name, QString(ids.at(r)).replace("-", "-CH"));
            QCOMPARE(c.unit, units.at(r));
            QCOMPARE(c.deviceIndex, r < 3 ? 0 : 1);
            QCOMPARE(c.projectIndex, assignment.at(r));
        }
    }

    // Configurations with no channels produce no rows, so project 1 has no channel, OK is refused
    // and no assignment is written.
    void configurationsWithoutChannels()
    {
        SettingsRecord s = twoDevices({"A"}, {});
        for (ChannelConfigRecord &c : s.selectedConfigs)
            c = config(c.name, {}, {});
        ParametersChannel d;
        d.setSettings(&s);
        QCOMPARE(child<QTableWidget>(&d, "tableWidget_List")->rowCount(), 0);
        TestSupport::MessageSeam seam;
        seam.expect("项目1:未选择通道！");
        d.pt_OK_clicked();
        QVERIFY(seam.allSeen());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(s.projectChannels.isEmpty());
    }

    // A single device with eight channels of one unit fills one project and is accepted; the ids
    // run from "1-101" to "1-108".
    void eightChannelsOneProject()
    {
        SettingsRecord s;
        s.projectNames = QStringList{"A"};
        s.selectedDevices = {device(9, "1586A", "cfg8")};
        const QStringList numbers{"101", "102", "103", "104", "105", "106", "107", "108"};
        // Eight copies of the same unit, one per channel.
        s.selectedConfigs = {config("cfg8", numbers, QStringList(QVector<QString>(8, "℃").toList()))};
        ParametersChannel d;
        d.setSettings(&s);
        QCOMPARE(child<QTableWidget>(&d, "tableWidget_List")->rowCount(), 8);
        d.pt_OK_clicked();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(s.projectChannels.size(), 8);
        for (int k = 0; k < 8; ++k)
            QCOMPARE(s.projectChannels.at(k).id, "1-" + numbers.at(k));
    }
};

// Both test classes are handed to DAQ_TEST_CLASS; the moc include supplies the Q_OBJECT code for
// the classes declared in this source file.
DAQ_TEST_CLASS(TstParametersMode)
DAQ_TEST_CLASS(TstParametersChannel)
#include "tst_wizard.moc"
