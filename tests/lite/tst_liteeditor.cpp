/*
 * Drives the lite channel editor dialog through its widgets and checks both what it shows and what
 * it writes to the ChannelConfig table. Each test builds a record with settings(), opens the
 * editor on it, acts through cell clicks, combo choices and button presses, then reads the result
 * back from the table cells or from stored(). init gives every test a fresh database and cleanup
 * closes the editor and all connections, so no test sees rows left by another. Modal child dialogs
 * are answered by handlers registered with serveDialog before the press that opens them, and
 * message boxes are caught by a MessageSeam.
 */
#include "channeleditortest.h"
#include "messageseam.h"
#include "setuptesthelpers.h"
#include "testregistry.h"

#include "lite/channelconfigadd.h"
#include "lite/channelconfigbatch.h"
#include "lite/channelconfigset.h"
#include "store/utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace SetupTest;
using Col = Lite::ChannelConfigAdd;

namespace {

// Every record here is keyed by this serial, apostrophe included; savedRow checks the stored name
// comes back equal to it.
const QString kSerial = QStringLiteral("SN-2024'07");

// Settings as the device page hands them over: stored or defaults, named by the serial number.
ChannelConfigRecord settings(int count, const QString &model = QStringLiteral("1586A"))
{
    // The record comes from storedConfig for kSerial with the given count and model; pinning
    // createTime lets savedRow compare the stored time exactly.
    ChannelConfigRecord s = storedConfig(kSerial, count, model);
    s.createTime = QStringLiteral("2023-04-05 06:07:08");
    return s;
}

// Reads back every ChannelConfig row stored under kSerial; tests use its size to tell whether a
// save added, replaced or left the rows.
QList<ChannelConfigRecord> stored()
{
    QList<ChannelConfigRecord> rows;
    selectChannelConfigs(rows, kSerial);
    return rows;
}

} // namespace

// The lite channel editor against the 1586A's lists: rows, in-cell editors,
// channel count, batch, the coefficient dialog's rows, and the stored row.
class TstLiteChannelEditor : public QObject, ChannelEditorTest<Lite::ChannelConfigAdd>
{
    Q_OBJECT

    void open(const ChannelConfigRecord &s)
    {
        // Opens with the settings' own model, then hands the editor the collection, the settings
        // and a network connection to the local host.
        openWith(s.mode, [&](Lite::ChannelConfigAdd &editor, Collection *d) {
            editor.setChannelSettings(d, s);
            editor.setCommParams("网络", "127.0.0.1", "5025");
        });
    }
    // The box has as many entries as the driver's maximum channel count.
    QComboBox *countBox() const { return m_editor->findChild<QComboBox *>("comboBox_Number"); }
    // Opens the combo editor on a cell, picks the text, then clicks the index column, which only
    // writes back, so the choice is committed and no editor is left open. A failed QVERIFY returns
    // only from this helper, though the test is still marked failed.
    void choose(int row, int column, const QString &text)
    {
        clickCell(m_table, row, column);
        QVERIFY(comboEditor());
        comboEditor()->setCurrentText(text);
        clickCell(m_table, row, Col::ColIndex);
        QVERIFY(!comboEditor());
    }
    // Presses Save with a seam expecting exactly one message box of this text and the fixed title,
    // and checks the editor stays open, so a refused save keeps what the user entered.
    void saveExpecting(const QString &message)
    {
        TestSupport::MessageSeam seam;
        seam.expect(message);
        press("pushButton_Save");
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
        QCOMPARE(seam.shown().first().text, message);
        QCOMPARE(seam.shown().first().title, QString("提示"));
        QVERIFY(m_editor->isVisible());
    }

private slots:
    void init() { QVERIFY(freshDatabase()); }
    void cleanup()
    {
        // The editor is closed first, then the connections, so nothing is left open for the next
        // test's fresh database.
        closeEditor();
        TestSupport::closeAllConnections();
    }

    // Stored settings show as stored, in display words; a table longer than
    // the count box offers keeps all its rows while the box keeps its first
    // entry. The window is titled "添加配置文件", in English by what it sets.
    void openingShowsTheSettings()
    {
        open(settings(3));
        QCOMPARE(m_editor->windowTitle(), QString("添加配置文件"));
        // Reopening after English is loaded must change the title, so the window's words are set
        // when it opens.
        English english;
        QVERIFY(english.loaded());
        ChannelConfigRecord s = settings(3);
        s.type[1] = "铂电阻";
        s.function[1] = "ITS90";
        s.wiring[1] = "四线制";
        s.unit[2] = "℉";
        open(s);
        QCOMPARE(m_editor->windowTitle(), QString("Channel Settings"));
        QCOMPARE(m_table->columnCount(), 8);
        QCOMPARE(countBox()->count(), m_driver->maxChannelCount());
        QCOMPARE(countBox()->currentText(), QString("3"));
        QCOMPARE(columnTexts(m_table, Col::ColIndex), QStringList({"1", "2", "3"}));
        // Index items carry only the editable flag: not enabled, not selectable.
        QCOMPARE(m_table->item(0, Col::ColIndex)->flags(), Qt::ItemFlags(Qt::ItemIsEditable));
        QCOMPARE(columnTexts(m_table, Col::ColNumber), QStringList({"101", "102", "103"}));
        QCOMPARE(columnTexts(m_table, Col::ColLabel), QStringList({"CH101", "CH102", "CH103"}));
        QCOMPARE(columnTexts(m_table, Col::ColType),
                 QStringList({toDisplay("热电偶"), toDisplay("铂电阻"), toDisplay("热电偶")}));
        // This guards the next check: if toDisplay returned the word unchanged, the wiring
        // comparison would pass with no translation at all.
        QVERIFY(toDisplay("四线制") != QString("四线制"));
        QCOMPARE(cell(m_table, 1, Col::ColWiring), toDisplay("四线制"));
        QCOMPARE(columnTexts(m_table, Col::ColUnit), QStringList({"℃", "℃", "℉"}));
        QVERIFY(!checkBox(0, Col::ColSelect)->isChecked());

        // With a maximum of N, the table here has N + 2 rows while the box shows its first entry.
        open(settings(m_driver->maxChannelCount() + 2));
        QCOMPARE(m_table->rowCount(), m_driver->maxChannelCount() + 2);
        QCOMPARE(countBox()->currentText(), QString("1"));
    }

    // A new count rebuilds every row from the driver's first choices and loses the edits.
    void countChangeRebuildsTheRows()
    {
        open(settings(2));
        // The type edit is made first so the rebuild can be seen to drop it.
        choose(0, Col::ColType, toDisplay("铂电阻"));
        countBox()->setCurrentText("12");
        QCOMPARE(m_table->rowCount(), 12);
        const QStringList numbers = m_driver->channelNumberList(12);
        QCOMPARE(columnTexts(m_table, Col::ColNumber), numbers);
        QCOMPARE(cell(m_table, 11, Col::ColLabel), "CH" + numbers.at(11));
        // Types are asked for channel 101 and expected on all 12 rows, so every row's first
        // choices must match those of 101.
        const QString type = m_driver->channelTypeList(101).first();
        for (int row = 0; row < 12; ++row) {
            QCOMPARE(cell(m_table, row, Col::ColIndex), QString::number(row + 1));
            QCOMPARE(cell(m_table, row, Col::ColType), toDisplay(type));
            QCOMPARE(cell(m_table, row, Col::ColFunction), toDisplay(m_driver->channelFunctionList(type).first()));
            QCOMPARE(cell(m_table, row, Col::ColWiring), toDisplay(m_driver->wiringList(type).first()));
            QCOMPARE(cell(m_table, row, Col::ColUnit), QString("℃"));
        }
    }

    // One click opens the cell's editor; a click elsewhere writes it back.
    void cellEditors()
    {
        open(settings(3));
        for (int column : {int(Col::ColSelect), int(Col::ColIndex)}) {
            clickCell(m_table, 1, column);
            QVERIFY(!comboEditor() && !lineEditor());
        }
        clickCell(m_table, 1, Col::ColLabel);
        QVERIFY(lineEditor());
        lineEditor()->clear();
        // The comma is refused as typed, so the text holds "ovenleft" and the label never reaches
        // the save check with a separator.
        QTest::keyClicks(lineEditor(), "oven,left");
        QCOMPARE(lineEditor()->text(), QString("ovenleft"));
        clickCell(m_table, 1, Col::ColLabel); // the edited cell keeps its editor
        QVERIFY(lineEditor());
        clickCell(m_table, 0, Col::ColIndex); // columns 0 and 1 only write back
        QVERIFY(!lineEditor() && !comboEditor());
        QCOMPARE(cell(m_table, 1, Col::ColLabel), QString("ovenleft"));

        // A new number relabels the row; every number of the model is offered.
        clickCell(m_table, 2, Col::ColNumber);
        QCOMPARE(comboEditor()->count(), m_driver->channelNumberList(0).size());
        comboEditor()->setCurrentText("110");
        // Clicking another editable cell writes the number back, relabels the row from it, and
        // opens the unit's own combo.
        clickCell(m_table, 2, Col::ColUnit); // moves the editing to the unit
        QCOMPARE(cell(m_table, 2, Col::ColNumber), QString("110"));
        QCOMPARE(cell(m_table, 2, Col::ColLabel), QString("CH110"));
        QVERIFY(comboEditor());
        QCOMPARE(comboEditor()->currentText(), QString("℃"));
        // A click on the select column closes the unit editor without opening another.
        clickCell(m_table, 0, Col::ColSelect);

        // A new type resets the function; wiring and unit stay.
        choose(0, Col::ColUnit, "V");
        choose(0, Col::ColFunction, "T");
        choose(0, Col::ColType, toDisplay("铂电阻"));
        QCOMPARE(cell(m_table, 0, Col::ColFunction),
                 toDisplay(m_driver->channelFunctionList("铂电阻").first()));
        // Wiring was never edited, so it keeps the settings' wiring; the unit keeps the V chosen
        // before the type change.
        QCOMPARE(cell(m_table, 0, Col::ColWiring), toDisplay("二线制"));
        QCOMPARE(cell(m_table, 0, Col::ColUnit), QString("V"));

        // A button writes an open editor back before it acts.
        clickCell(m_table, 0, Col::ColLabel);
        lineEditor()->setText("inlet");
        // Save writes the still-open "inlet" back first; the stored labels then join all three
        // edits: that one, the typed label, and the relabel from the number change.
        press("pushButton_Save");
        QCOMPARE(m_editor->result(), int(QDialog::Accepted));
        QCOMPARE(stored().value(0).label, QStringList({"inlet", "ovenleft", "CH110"}));
    }

    // Batch choices reach only checked rows, and a cancelled batch changes nothing.
    void selectAllAndBatch()
    {
        open(settings(4));
        checkSelectAll(4, QString("提示"));
        // checkSelectAll reports failure through QtTest, so the test stops here rather than run on
        // a table in an unknown state.
        if (QTest::currentTestFailed())
            return;

        // Rows 1 and 3 are checked; row 0's four cells are kept to show the batch leaves an
        // unchecked row alone.
        checkBox(1, Col::ColSelect)->setChecked(true);
        checkBox(3, Col::ColSelect)->setChecked(true);
        const QStringList row0 = {cell(m_table, 0, Col::ColType), cell(m_table, 0, Col::ColFunction),
                                  cell(m_table, 0, Col::ColWiring), cell(m_table, 0, Col::ColUnit)};
        TestSupport::serveDialog<Lite::ChannelConfigBatch>([](Lite::ChannelConfigBatch *batch) {
            auto *type = batch->findChild<QComboBox *>("comboBox_Type");
            type->setCurrentText(toDisplay("铂电阻"));
            // Changing the type rebuilds the range list for it, with ITS90 first.
            QCOMPARE(batch->findChild<QComboBox *>("comboBox_Range")->itemText(0), QString("ITS90"));
            batch->findChild<QComboBox *>("comboBox_Range")->setCurrentText("CVD");
            batch->findChild<QComboBox *>("comboBox_Wire")->setCurrentText(toDisplay("三线制"));
            batch->findChild<QComboBox *>("comboBox_Unit")->setCurrentText("Ω");
            batch->findChild<QPushButton *>("pushButton_OK")->click();
        });
        press("pushButton_Batch");
        for (int row : {1, 3}) {
            QCOMPARE(cell(m_table, row, Col::ColType), toDisplay("铂电阻"));
            QCOMPARE(cell(m_table, row, Col::ColFunction), QString("CVD"));
            QCOMPARE(cell(m_table, row, Col::ColWiring), toDisplay("三线制"));
            QCOMPARE(cell(m_table, row, Col::ColUnit), QString("Ω"));
        }
        QCOMPARE((QStringList{cell(m_table, 0, Col::ColType), cell(m_table, 0, Col::ColFunction),
                              cell(m_table, 0, Col::ColWiring), cell(m_table, 0, Col::ColUnit)}),
                 row0);

        // Cancel throws away the V unit, so row 1 keeps the Ω applied before.
        TestSupport::serveDialog<Lite::ChannelConfigBatch>([](Lite::ChannelConfigBatch *batch) {
            batch->findChild<QComboBox *>("comboBox_Unit")->setCurrentText("V");
            batch->findChild<QPushButton *>("pushButton_Cancel")->click();
        });
        press("pushButton_Batch");
        QCOMPARE(cell(m_table, 1, Col::ColUnit), QString("Ω"));
    }

    // The coefficient dialog gets the table's channels in canonical words and
    // the editor's connection; nothing in the editor changes.
    void parameterButtonOpensTheCoefficientDialog()
    {
        English english;
        QVERIFY(english.loaded());
        ChannelConfigRecord s = settings(2);
        s.type[1] = "铂电阻";
        s.function[1] = "ITS90";
        s.wiring[1] = "四线制";
        open(s);
        // The dialog's type cell shows the display word while its function cell shows the function
        // as stored.
        TestSupport::serveDialog<Lite::ChannelConfigSet>([](Lite::ChannelConfigSet *dialog) {
            auto *t = dialog->findChild<QTableWidget *>("tableWidget_List");
            QCOMPARE(t->rowCount(), 2);
            QCOMPARE(columnTexts(t, Lite::ChannelConfigSet::ColNumber), QStringList({"101", "102"}));
            QCOMPARE(cell(t, 1, Lite::ChannelConfigSet::ColType), toDisplay("铂电阻"));
            QCOMPARE(cell(t, 1, Lite::ChannelConfigSet::ColFunction), QString("ITS90"));
            dialog->reject();
        });
        press("pushButton_Set");
        // Rejecting the dialog leaves the editor's types and its visibility as they were.
        QCOMPARE(columnTexts(m_table, Col::ColType), QStringList({toDisplay("热电偶"), toDisplay("铂电阻")}));
        QVERIFY(m_editor->isVisible());
    }

    // The stored row: the table as shown in canonical words, gain "-1000", zeros,
    // alarms off with limits 0 and 100, the settings' own name, time, model
    // and compensation; saving again leaves one row.
    void savedRow()
    {
        // With English loaded, the stored words still come out canonical rather than as the table
        // showed them.
        English english;
        open(settings(2));
        choose(1, Col::ColType, toDisplay("铂电阻"));
        clickCell(m_table, 0, Col::ColLabel);
        // The label carries both quote kinds and must be stored unchanged.
        lineEditor()->setText("it's \"in\"");
        press("pushButton_Save");
        QCOMPARE(m_editor->result(), int(QDialog::Accepted));
        QList<ChannelConfigRecord> rows = stored();
        QCOMPARE(rows.size(), 1);
        const ChannelConfigRecord &r = rows.first();
        QCOMPARE(r.name, kSerial);
        QCOMPARE(r.createTime, QString("2023-04-05 06:07:08"));
        QCOMPARE(r.mode, QString("1586A"));
        QCOMPARE(r.channelCount, 2);
        QCOMPARE(r.label, QStringList({"it's \"in\"", "CH102"}));
        QCOMPARE(r.type, QStringList({"热电偶", "铂电阻"}));
        // Row 1's function is the first one listed for the new type, because changing the type
        // resets it.
        QCOMPARE(r.function, QStringList({"K", m_driver->channelFunctionList("铂电阻").first()}));
        QCOMPARE(r.wiring, QStringList({"二线制", "二线制"}));
        QCOMPARE(r.unit, QStringList({"℃", "℃"}));
        QCOMPARE(r.gainM, repeated(2, "-1000"));
        for (const QStringList &l : {r.offsetB, r.a_c0, r.b_c1, r.c_c2, r.d_c3, r.r0_c4, r.a4_c5, r.b4_c6, r.lowerAlarm})
            QCOMPARE(l, repeated(2, "0"));
        QCOMPARE(r.upperAlarm, repeated(2, "100"));
        QCOMPARE(r.lowerAlarmOn, QList<bool>({false, false}));
        QCOMPARE(r.upperAlarmOn, QList<bool>({false, false}));
        QCOMPARE(r.compensation, QString("内部补偿"));

        // Saved again, from settings made for another model: still one row.
        QVERIFY(insertChannelConfig(settings(1, "M310-NTC-V2")));
        QCOMPARE(stored().size(), 2);
        open(settings(3));
        press("pushButton_Save");
        rows = stored();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().channelCount, 3);
    }

    // Enter accepts what was typed: in the table's cell editor it saves the
    // table (after its checks), in the batch dialog it applies the choices;
    // neither ends with the input thrown away.
    void enterAcceptsTheForms()
    {
        open(settings(2));
        checkBox(1, Col::ColSelect)->setChecked(true);
        QString unitChosen;
        TestSupport::serveDialog<Lite::ChannelConfigBatch>([&](Lite::ChannelConfigBatch *batch) {
            // OK is the batch dialog's default button, so Return in the unit combo accepts the
            // choices.
            QVERIFY(batch->findChild<QPushButton *>("pushButton_OK")->isDefault());
            auto *unit = batch->findChild<QComboBox *>("comboBox_Unit");
            QVERIFY(unit->count() > 1);
            unit->setCurrentIndex(unit->count() - 1);
            unitChosen = unit->currentText();
            QTest::keyClick(unit, Qt::Key_Return);
            QCOMPARE(batch->result(), int(QDialog::Accepted));
        });
        press("pushButton_Batch");
        QCOMPARE(cell(m_table, 1, Col::ColUnit), unitChosen);

        // Save is the editor's default button, so Return in the label's line editor commits the
        // text and runs the save.
        QVERIFY(m_editor->findChild<QPushButton *>("pushButton_Save")->isDefault());
        clickCell(m_table, 0, Col::ColLabel);
        QVERIFY(lineEditor());
        lineEditor()->selectAll();
        QTest::keyClicks(lineEditor(), "Oven 1");
        QTest::keyClick(lineEditor(), Qt::Key_Return);
        QCOMPARE(m_editor->result(), int(QDialog::Accepted));
        const QList<ChannelConfigRecord> rows = stored();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().label, QStringList({"Oven 1", "CH102"}));
        QCOMPARE(rows.first().unit.value(1), unitChosen);
    }

    // Each case carries the faults of the cases after it: the first check speaks.
    void saveChecksInOrder_data()
    {
        // Each row drops the faults ahead of it, so the first fault still present decides the
        // message: the "increasing" row keeps order, driver and database and expects only the
        // order message.
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("message");
        const QStringList all = {"separator", "duplicate", "order", "driver", "database"};
        QTest::newRow("label separator") << all << "第2行“通道标签”不能包含逗号！";
        QTest::newRow("duplicate") << QStringList(all.mid(1)) << "通道编号不能重复！";
        QTest::newRow("increasing") << QStringList(all.mid(2)) << "通道编号需要递增！";
        QTest::newRow("driver") << QStringList(all.mid(3)) << "101:量程错误！";
        QTest::newRow("database") << QStringList(all.mid(4)) << "添加数据失败！";
    }
    void saveChecksInOrder()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, message);
        // This earlier one-channel row must survive every refused save; its gain of "1.00", unlike
        // the "-1000" the editor stores, shows it was not rewritten.
        QVERIFY(insertChannelConfig(settings(1)));
        open(settings(3));
        if (faults.contains("separator"))
            m_table->item(1, Col::ColLabel)->setText("a,b");
        if (faults.contains("duplicate"))
            m_table->item(2, Col::ColNumber)->setText("102");
        if (faults.contains("order"))
            m_table->item(0, Col::ColNumber)->setText("104");
        if (faults.contains("driver"))
            choose(0, Col::ColType, toDisplay("频率"));
        if (faults.contains("database"))
            QVERIFY(QSqlQuery().exec(
                "create trigger refuse before insert on ChannelConfig begin select raise(abort, 'full'); end"));
        saveExpecting(message);
        // Every refused save leaves the dialog rejected and still open.
        QCOMPARE(m_editor->result(), int(QDialog::Rejected));
        // What was stored before stays.
        const QList<ChannelConfigRecord> rows = stored();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().channelCount, 1);
        QCOMPARE(rows.first().gainM, QStringList({"1.00"}));
    }

    // Cancel closes the editor as rejected and writes no row.
    void cancelStoresNothing()
    {
        open(settings(2));
        press("pushButton_Cancel");
        QCOMPARE(m_editor->result(), int(QDialog::Rejected));
        QVERIFY(!m_editor->isVisible());
        QVERIFY(stored().isEmpty());
    }
};

DAQ_TEST_CLASS(TstLiteChannelEditor)
#include "tst_liteeditor.moc"
