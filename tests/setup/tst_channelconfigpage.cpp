/*
 * Tests the channel-configuration setup screens: the dialog that starts a new configuration and
 * the page that lists, opens, deletes and exports configurations. Each test function starts from a
 * fresh database with chosen models enabled. Widgets are found by object name, and buttons are
 * clicked through the small helpers below. Message boxes and file dialogs are answered by a
 * MessageSeam, and nested dialogs by serveDialog. Both must be armed before the press that opens
 * them. Results are checked on the widgets and on what stored() reads back from the database.
 */
#include "messageseam.h"
#include "setuptesthelpers.h"
#include "testregistry.h"

#include "setup/channelconfig.h"
#include "setup/channelconfigadd.h"
#include "setup/channelconfignew.h"
#include "store/database.h"
#include "store/settingsrecord.h"
#include "store/utilities.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace SetupTest;

namespace {
// Returns every record selectChannelConfigs yields for the name; the tests read an empty list as
// "nothing stored under that name".
QList<ChannelConfigRecord> stored(const QString &name)
{
    QList<ChannelConfigRecord> list;
    selectChannelConfigs(list, name);
    return list;
}
// Clicks the push button with this object name among the parent's children, the way a user would,
// so the widget's clicked handling runs.
void press(QWidget *parent, const char *button) { QTest::mouseClick(parent->findChild<QPushButton *>(button), Qt::LeftButton); }
// Reads the named line edit; the name must match the form's object name or findChild gives null.
QString text(QWidget *parent, const char *edit) { return parent->findChild<QLineEdit *>(edit)->text(); }
} // namespace

// The new-configuration dialog: its checks, compensation and hand-over to the editor.
class TstChannelConfigNew : public QObject
{
    Q_OBJECT

private slots:
    // Both models are enabled so the model box offers them. The stored "it's" record, with its
    // apostrophe, lets the "existing, quoted" row prove that the existence check copes with a
    // quote in the name.
    void init()
    {
        enableModels({"1586A", "M450"});
        QVERIFY(freshDatabase());
        QVERIFY(insertChannelConfig(storedConfig("it's", 1)));
    }
    // Closes the test's database connections after each function, before the next init builds a
    // fresh database.
    void cleanup() { TestSupport::closeAllConnections(); }

    // The rows follow the dialog's order of checks: each row passes every check before its own and
    // fails at its own. For example, "a,b" with the database closed still reports the comma, which
    // proves the name checks run before the database is touched.
    void checksRunInOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("databaseOpen");
        QTest::addColumn<QString>("message");
        // An empty name fails first, even though the database is closed and the count is 0.
        QTest::newRow("empty name") << "" << "" << "0" << false << "请先输入文件名称!";
        QTest::newRow("comma, before the database") << "a,b" << "" << "0" << false << "文件名称不许使用逗号!";
        // "x" is a valid name, so with the default connection closed the database check is the
        // first to fail.
        QTest::newRow("database") << "x" << "" << "0" << false << "数据库连接失败!";
        QTest::newRow("existing, quoted") << "it's" << "" << "0" << true << "通道名称已存在!";
        // "new 'one'" contains quotes but matches no stored name, so it gets past the existence
        // check to the count checks.
        QTest::newRow("count 0") << "new 'one'" << "" << "0" << true << "通道数不能为0!";
        // An empty count field is reported the same way as a count of 0.
        QTest::newRow("no count") << "new 'one'" << "" << "" << true << "通道数不能为0!";
        // With the box left on its first entry the limit is 64 channels, so 65 is refused.
        QTest::newRow("empty model above 64") << "new 'one'" << "" << "65" << true << "超过最大通道数!";
        // For 1586A the limit is its 44 inputs, so 45 is refused even though it is below 64.
        QTest::newRow("1586A above its 44 inputs") << "new 'one'" << "1586A" << "45" << true << "超过最大通道数!";
    }
    void checksRunInOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, model);
        QFETCH(QString, count);
        QFETCH(bool, databaseOpen);
        QFETCH(QString, message);
        // The connection is closed before the dialog is built, so the dialog finds no open
        // database when Next is pressed.
        if (!databaseOpen)
            Database::closeDefault();
        ChannelConfigNew dialog;
        dialog.show();
        dialog.findChild<QLineEdit *>("lineEdit_Name")->setText(name);
        dialog.findChild<QLineEdit *>("lineEdit_Number")->setText(count);
        // An empty model leaves the box on its first entry, the placeholder.
        if (!model.isEmpty())
            dialog.findChild<QComboBox *>("comboBox_Mode")->setCurrentText(model);
        // The seam is set up after the dialog exists and before the press, so it catches exactly
        // the box that the press raises.
        TestSupport::MessageSeam seam;
        seam.expect(message);
        press(&dialog, "pushButton_Next");
        QVERIFY(seam.allSeen());
        // Exactly one box appears: the checks stop at the first failure instead of reporting every
        // problem.
        QCOMPARE(seam.shown().size(), 1);
        QCOMPARE(seam.shown().first().text, message);
        QCOMPARE(seam.shown().first().title, QString("警告"));
        // A failed check leaves the dialog open with the user's input in place, and no name is
        // handed on.
        QVERIFY(dialog.isVisible());
        QCOMPARE(text(&dialog, "lineEdit_Name"), name); // inputs stay
        QVERIFY(dialog.newName.isEmpty());
    }

    void formAndModelChoices()
    {
        ChannelConfigNew dialog;
        auto *modes = dialog.findChild<QComboBox *>("comboBox_Mode");
        // Three entries: the placeholder followed by the two models that init enabled.
        QCOMPARE(modes->count(), 3);
        QCOMPARE(modes->itemText(0), QString("空"));
        QCOMPARE(modes->itemText(1), QString("1586A"));
        // The count field starts at "0". Typing "1a23" into it leaves "12": the letter is dropped,
        // and nothing is taken after two digits.
        QCOMPARE(text(&dialog, "lineEdit_Number"), QString("0"));
        auto *number = dialog.findChild<QLineEdit *>("lineEdit_Number");
        number->clear();
        QTest::keyClicks(number, "1a23");
        QCOMPARE(number->text(), QString("12"));
    }

    void compensationAndColdJunction()
    {
        ChannelConfigNew dialog;
        dialog.show();
        auto *way = dialog.findChild<QComboBox *>("comboBox_Way");
        auto *temp = dialog.findChild<QLineEdit *>("lineEdit_Temp");
        // The placeholder model offers only internal compensation, and the cold-junction field
        // stays disabled.
        QCOMPARE(way->count(), 1);
        QCOMPARE(way->itemText(0), toDisplay("内部补偿"));
        QVERIFY(!temp->isEnabled());

        // Choosing 1586A refills the list with a second entry, a fixed cold junction.
        dialog.findChild<QComboBox *>("comboBox_Mode")->setCurrentText("1586A");
        QCOMPARE(way->count(), 2);
        QCOMPARE(way->itemText(1), toDisplay("固定冷端"));
        // Key presses on the focused box change the selection as a user would, which is what
        // switches the temperature field on and off here.
        way->setFocus();
        QTest::keyClick(way, Qt::Key_Down); // the user picks "固定冷端"
        QVERIFY(temp->isEnabled());
        QTest::keyClick(way, Qt::Key_Up); // and "内部补偿" again
        QVERIFY(!temp->isEnabled());
        QTest::keyClick(way, Qt::Key_Down);
        QVERIFY(temp->isEnabled());

        // Another model refills the list and leaves the field's state.
        dialog.findChild<QComboBox *>("comboBox_Mode")->setCurrentText("空");
        // The refill brings back the single entry, but the field keeps the enabled state that the
        // earlier choice gave it.
        QCOMPARE(way->count(), 1);
        QVERIFY(temp->isEnabled());

        // A typed temperature must be a number.
        dialog.findChild<QLineEdit *>("lineEdit_Name")->setText("cj");
        dialog.findChild<QLineEdit *>("lineEdit_Number")->setText("2");
        // A lone minus sign is not a number, so Next shows a warning and the editor is never
        // opened.
        temp->setText("-");
        TestSupport::MessageSeam seam;
        seam.expect("冷端温度不是有效的数字!");
        press(&dialog, "pushButton_Next");
        QVERIFY(seam.allSeen());

        // The field's text goes into the configuration.
        temp->setText("-5.5");
        // serveDialog answers the next ChannelConfigAdd that opens by pressing its Save. The
        // editor then stores the record and shows the success box that the seam expects.
        TestSupport::serveDialog<ChannelConfigAdd>([](ChannelConfigAdd *add) { press(add, "pushButton_Save"); });
        seam.expect("添加成功！");
        press(&dialog, "pushButton_Next");
        QVERIFY(seam.allSeen());
        // Once the editor has saved, the dialog is accepted and newName carries the name of the
        // new configuration.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.newName, QString("cj"));
        const auto rows = stored("cj");
        QCOMPARE(rows.size(), 1);
        // The cold junction is stored as the text that was typed. The model stays "空", the
        // compensation is the only one left in the refilled list, and two channels get the numbers
        // 101 and 102.
        QCOMPARE(rows.first().coldJunction, QString("-5.5"));
        QCOMPARE(rows.first().mode, QString("空"));
        QCOMPARE(rows.first().compensation, QString("内部补偿"));
        QCOMPARE(rows.first().channelNo, QStringList({"101", "102"}));
    }

    void cancelledEditorKeepsTheDialogOpen()
    {
        // An English translator is installed for the scope of this test, so every word the dialog
        // shows comes out translated.
        English english;
        ChannelConfigNew dialog;
        dialog.show();
        QCOMPARE(dialog.findChild<QComboBox *>("comboBox_Mode")->itemText(0), toDisplay("空"));
        dialog.findChild<QLineEdit *>("lineEdit_Name")->setText("kept");
        dialog.findChild<QLineEdit *>("lineEdit_Number")->setText("3");
        TestSupport::serveDialog<ChannelConfigAdd>([](ChannelConfigAdd *add) {
            // The editor opens with one table row for each requested channel, three here.
            QCOMPARE(add->findChild<QTableWidget *>()->rowCount(), 3);
            press(add, "pushButton_Cancel");
        });
        press(&dialog, "pushButton_Next");
        // Cancelling the editor keeps the dialog open and unaccepted, keeps the inputs, and stores
        // nothing.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(text(&dialog, "lineEdit_Name"), QString("kept"));
        QVERIFY(stored("kept").isEmpty());

        // Pressed again, the record's model is the canonical word in every language.
        TestSupport::serveDialog<ChannelConfigAdd>([](ChannelConfigAdd *add) { press(add, "pushButton_Save"); });
        TestSupport::MessageSeam seam;
        // The success text is expected in its translated form, because the English translator is
        // still active.
        seam.expect(QCoreApplication::translate("ChannelConfigAdd", "添加成功！"));
        press(&dialog, "pushButton_Next");
        QVERIFY(seam.allSeen());
        // The stored model and every row's type are the untranslated word, although the screens
        // showed them in English.
        QCOMPARE(stored("kept").value(0).mode, QString("空"));
        QCOMPARE(stored("kept").value(0).type, repeated(3, "空"));
    }
};

// The page with its open and new dialogs, delete and export.
class TstChannelConfigPage : public QObject
{
    Q_OBJECT

    QTableWidget *table(ChannelConfig &page) { return page.findChild<QTableWidget *>("tableWidget_List"); }

private slots:
    // Only 1586A is enabled, so it is the only real model that the dialogs offer in these tests.
    void init()
    {
        enableModels({"1586A"});
        QVERIFY(freshDatabase());
    }
    void cleanup() { TestSupport::closeAllConnections(); }

    void showsNineteenColumnsWithTranslatedWords()
    {
        English english;
        QVERIFY(english.loaded());
        // A record is built with three channels. Row 1 is given a different type, function and
        // wiring. Row 0 gets gain 1 and offset 0, while row 1 keeps the helper's values, which
        // show as "1.01_-0.1".
        ChannelConfigRecord c = storedConfig("shown", 3);
        c.type[1] = "铂电阻";
        c.function[1] = "PT385";
        c.wiring[1] = "四线制";
        c.gainM[0] = "1";
        c.offsetB[0] = "0";
        QVERIFY(insertChannelConfig(c));
        // A second configuration with one channel and the placeholder model, used below to check
        // how the model is shown.
        QVERIFY(insertChannelConfig(storedConfig("empty", 1, "空")));

        SettingsRecord settings;
        ChannelConfig page;
        // The page starts with an empty table although configurations exist; nothing is shown
        // until one is chosen.
        page.setSettings(&settings);
        QTableWidget *t = table(page);
        QCOMPARE(t->columnCount(), 19);
        QCOMPARE(t->rowCount(), 0);
        // Headers are translated in the ChannelConfig context. The formula and coefficient headers
        // are literals that stay the same in every language.
        auto tr = [](const char *s) { return QCoreApplication::translate("ChannelConfig", s); };
        const QStringList headers = {tr("序号"), tr("通道编号"), tr("通道标签"), tr("通道类型"), tr("通道功能"),
                                     tr("接线线制"), "Mx+B", tr("单位"), "A/B0", "B/B1", "C/B2", "D/B3", "R0/C4",
                                     "A4/C5", "B4/C6", tr("下限警告启用"), tr("下限警告"), tr("上限警告启用"),
                                     tr("上限警告")};
        // This confirms that the translation really loaded; otherwise the header comparison would
        // pass with the Chinese words.
        QVERIFY(headers.at(0) != QString("序号"));
        for (int i = 0; i < 19; ++i)
            QCOMPARE(t->horizontalHeaderItem(i)->text(), headers.at(i));
        QVERIFY(t->verticalHeader()->isHidden());

        page.showConfiguration("shown");
        QCOMPARE(t->rowCount(), 3);
        QCOMPARE(text(&page, "lineEdit_Name"), QString("shown"));
        QCOMPARE(text(&page, "lineEdit_Number"), QString("3"));
        QCOMPARE(text(&page, "lineEdit_Mode"), QString("1586A"));
        // Row 0 as shown: index, channel number, label, translated type, function and wiring, gain
        // and offset joined by an underscore, unit, the seven coefficients as stored text, and the
        // alarm flags as "true" or "false".
        const QStringList row0 = {"1", "101", "CH101", toDisplay("热电偶"), "K", toDisplay("二线制"), "1_0", "℃",
                                  "0.5", "0", "3.9083e-03", "0", "100.0", "0", "0", "true", "-10", "false", "200"};
        QCOMPARE(toDisplay("热电偶"), QCoreApplication::translate("QObject", "热电偶"));
        for (int i = 0; i < 19; ++i)
            QCOMPARE(cell(t, 0, i), row0.at(i));
        QCOMPARE(cell(t, 1, 3), toDisplay("铂电阻"));
        QCOMPARE(cell(t, 1, 5), toDisplay("四线制"));
        QCOMPARE(cell(t, 1, 6), QString("1.01_-0.1"));
        // The joined gain/offset cell spells out M and B in its tooltip.
        QCOMPARE(t->item(1, 6)->toolTip(), QString("M=1.01, B=-0.1"));
        // The table is read-only and selects whole rows.
        QCOMPARE(t->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(t->selectionBehavior(), QAbstractItemView::SelectRows);

        page.showConfiguration("empty");
        // The model field shows the stored word, untranslated even with English loaded.
        QCOMPARE(text(&page, "lineEdit_Mode"), QString("空")); // the model as stored
        // An unknown name empties the table but leaves the name and other fields as they were.
        page.showConfiguration("none such");                    // nothing read: the fields stay
        QCOMPARE(t->rowCount(), 0);
        QCOMPARE(text(&page, "lineEdit_Name"), QString("empty"));
    }

    void deleteFlow()
    {
        QVERIFY(insertChannelConfig(storedConfig("in use", 2)));
        // A device that refers to "in use" blocks its deletion.
        DeviceRecord device;
        device.number = 7;
        device.model = "1586A";
        device.serialNumber = "FLUKE,1586A,123";
        device.channelConfig = "in use";
        QVERIFY(insertAcquisitionDevice(device));

        ChannelConfig page;
        // With no configuration shown, both Delete and Export warn instead of acting.
        TestSupport::MessageSeam seam;
        seam.expect("请先选择需要删除的文件!");
        press(&page, "pushButton_Delete");
        seam.expect("请先选择需要导出的文件!");
        press(&page, "pushButton_Export");
        QVERIFY(seam.allSeen());

        page.showConfiguration("in use");
        // The refusal lists each device that uses the configuration as its number, model and
        // serial number.
        seam.expect("以下采集设备正在使用该配置文件，不能删除：\n编号7：1586A FLUKE,1586A,123");
        press(&page, "pushButton_Delete");
        QVERIFY(seam.allSeen());
        QCOMPARE(stored("in use").size(), 1);

        QVERIFY(deleteAcquisitionDevice(device.serialNumber));
        // The second argument answers the question box with that button index; the trailing
        // comment names it, and Yes is 0 below.
        seam.expect("是否删除in use?", 1); // No
        press(&page, "pushButton_Delete");
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().last().title, QString("提示"));
        QCOMPARE(stored("in use").size(), 1);
        QCOMPARE(table(page)->rowCount(), 2);

        seam.expect("是否删除in use?", 0); // Yes
        press(&page, "pushButton_Delete");
        QVERIFY(seam.allSeen());
        QVERIFY(stored("in use").isEmpty());
        // After deleting, the table empties but the name field still shows the deleted name.
        // Export still refuses, so it goes by the page's own selection and not by the field.
        QCOMPARE(table(page)->rowCount(), 0);
        QCOMPARE(text(&page, "lineEdit_Name"), QString("in use"));
        seam.expect("请先选择需要导出的文件!");
        press(&page, "pushButton_Export");
        QVERIFY(seam.allSeen());
    }

    void exportThenImportReproducesTheCoefficients()
    {
        const ChannelConfigRecord source = storedConfig("source", 8);
        QVERIFY(insertChannelConfig(source));
        ChannelConfig page;
        page.showConfiguration("source");
        TestSupport::MessageSeam seam;
        // expectFile answers the next file dialog with this path.
        seam.expectFile("exchange.ini");
        press(&page, "pushButton_Export");
        QVERIFY(seam.allSeen());
        // describe summarises the request: a save dialog with that title and filter.
        QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)), QString("Save: 保存文件 / Config Files (*.ini)"));
        QCOMPARE(seam.shown().size(), 0); // no message on success

        // A 1586A driver is passed to the editor, which loads the empty target with eight rows.
        auto d = driver("1586A");
        ChannelConfigRecord target;
        target.name = "target";
        target.mode = "1586A";
        target.channelCount = 8;
        target.compensation = "内部补偿";
        ChannelConfigAdd add;
        add.setChannelConfig(d.get(), target);
        seam.expectFile("exchange.ini");
        // Import reads the exported file into the editor's table, and Save then stores it under
        // the target's name.
        press(&add, "pushButton_Import");
        seam.expect("添加成功！");
        press(&add, "pushButton_Save");
        QVERIFY(seam.allSeen());
        const ChannelConfigRecord copy = stored("target").value(0);
        // Only the coefficient columns are compared, and they must match the source record list
        // for list.
        QCOMPARE(copy.gainM, source.gainM);
        QCOMPARE(copy.offsetB, source.offsetB);
        QCOMPARE(copy.a_c0, source.a_c0);
        QCOMPARE(copy.b_c1, source.b_c1);
        QCOMPARE(copy.c_c2, source.c_c2);
        QCOMPARE(copy.d_c3, source.d_c3);
        QCOMPARE(copy.r0_c4, source.r0_c4);
        QCOMPARE(copy.a4_c5, source.a4_c5);
        QCOMPARE(copy.b4_c6, source.b4_c6);
    }

    void olderFileFillsTheFirstFourCoefficients()
    {
        QFile f("old.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file has only the B0 to B3 keys, each listing two channels, in a Standardizer
        // section.
        f.write("[Standardizer]\nB0=1.1,1.2\nB1=2.1,2.2\nB2=3.1,3.2\nB3=4.1,4.2\n");
        f.close();
        auto d = driver("1586A");
        ChannelConfigRecord target;
        target.name = "old";
        target.mode = "1586A";
        target.channelCount = 3;
        ChannelConfigAdd add;
        add.setChannelConfig(d.get(), target);
        TestSupport::MessageSeam seam;
        seam.expectFile("old.ini");
        press(&add, "pushButton_Import");
        QVERIFY(seam.allSeen());
        QTableWidget *t = add.findChild<QTableWidget *>("tableWidget_List");
        // The first two rows take the file's values and the third keeps "0". R0 stays 0 and the
        // gain stays 1 everywhere, because the file has no such keys.
        QCOMPARE(columnTexts(t, ChannelConfigAdd::ColA_C0), QStringList({"1.1", "1.2", "0"}));
        QCOMPARE(columnTexts(t, ChannelConfigAdd::ColB_C1), QStringList({"2.1", "2.2", "0"}));
        QCOMPARE(columnTexts(t, ChannelConfigAdd::ColC_C2), QStringList({"3.1", "3.2", "0"}));
        QCOMPARE(columnTexts(t, ChannelConfigAdd::ColD_C3), QStringList({"4.1", "4.2", "0"}));
        QCOMPARE(columnTexts(t, ChannelConfigAdd::ColR0_C4), repeated(3, "0"));
        QCOMPARE(columnTexts(t, ChannelConfigAdd::ColGainM), repeated(3, "1"));
    }

    void exportFailuresAreReported()
    {
        QVERIFY(insertChannelConfig(storedConfig("gone", 2)));
        // A directory with an .ini name makes the write fail while the save dialog still returns a
        // path.
        QVERIFY(QDir().mkdir("adir.ini"));
        ChannelConfig page;
        page.showConfiguration("gone");
        TestSupport::MessageSeam seam;
        // An empty path stands for a cancelled dialog: nothing is written and no box is shown.
        seam.expectFile(QString()); // cancelled: nothing
        press(&page, "pushButton_Export");
        seam.expectFile("adir.ini");
        seam.expect("导出文件失败：无法写入文件");
        press(&page, "pushButton_Export");
        QVERIFY(seam.allSeen());

        // Export reads the configuration from the database again, so deleting it while it is shown
        // gives a read failure that names it.
        QVERIFY(deleteChannelConfig("gone")); // removed behind the page's back
        seam.expect("导出文件失败：读取配置文件gone失败!");
        press(&page, "pushButton_Export");
        QVERIFY(seam.allSeen());
    }

    void openAndNewDialogs()
    {
        QVERIFY(insertChannelConfig(storedConfig("first", 1)));
        QVERIFY(insertChannelConfig(storedConfig("second", 2)));
        ChannelConfig page;
        page.show();

        // The open dialog lists both configurations, each with its name and stored time.
        // Double-clicking a row chooses it and closes the dialog.
        TestSupport::serveDialog<ChannelConfigOpen>([](ChannelConfigOpen *open) {
            QTableWidget *t = open->findChild<QTableWidget *>("tableWidget_List");
            QCOMPARE(t->rowCount(), 2);
            QCOMPARE(cell(t, 1, 0), QString("second"));
            QCOMPARE(cell(t, 1, 1), QString("2026-01-02 03:04:05"));
            doubleClickCell(t, 1, 1);
        });
        press(&page, "pushButton_Open");
        QCOMPARE(text(&page, "lineEdit_Name"), QString("second"));
        // The chosen configuration is loaded into the page with its two rows.
        QCOMPARE(table(page)->rowCount(), 2);

        // Rejecting the open dialog leaves the page as it was.
        TestSupport::serveDialog<ChannelConfigOpen>([](ChannelConfigOpen *open) { open->reject(); });
        press(&page, "pushButton_Open");
        QCOMPARE(text(&page, "lineEdit_Name"), QString("second"));

        TestSupport::MessageSeam seam;
        seam.expect("添加成功！");
        // The new dialog's handler arms the editor's handler before pressing Next, because the
        // editor opens from inside the new dialog.
        TestSupport::serveDialog<ChannelConfigNew>([](ChannelConfigNew *dialog) {
            dialog->findChild<QLineEdit *>("lineEdit_Name")->setText("third");
            dialog->findChild<QComboBox *>("comboBox_Mode")->setCurrentText("1586A");
            dialog->findChild<QLineEdit *>("lineEdit_Number")->setText("15");
            TestSupport::serveDialog<ChannelConfigAdd>([](ChannelConfigAdd *add) {
                QTableWidget *t = add->findChild<QTableWidget *>("tableWidget_List");
                // With 15 channels the eleventh row is channel 201, and the last row, checked on
                // the page below, is 205.
                QCOMPARE(cell(t, 10, ChannelConfigAdd::ColNumber), QString("201"));
                press(add, "pushButton_Save");
            });
            press(dialog, "pushButton_Next");
        });
        press(&page, "pushButton_New");
        QVERIFY(seam.allSeen());
        // After the editor saves, the page shows the new configuration.
        QCOMPARE(text(&page, "lineEdit_Name"), QString("third"));
        QCOMPARE(text(&page, "lineEdit_Number"), QString("15"));
        QCOMPARE(cell(table(page), 14, 1), QString("205"));

        // Cancelling the new dialog leaves the page on the configuration it showed.
        TestSupport::serveDialog<ChannelConfigNew>([](ChannelConfigNew *dialog) { press(dialog, "pushButton_Cancel"); });
        press(&page, "pushButton_New");
        QCOMPARE(text(&page, "lineEdit_Name"), QString("third"));
    }
};

DAQ_TEST_CLASS(TstChannelConfigNew)
DAQ_TEST_CLASS(TstChannelConfigPage)
#include "tst_channelconfigpage.moc"
