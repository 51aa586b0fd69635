/*
 * Drives the ChannelConfigAdd dialog through the ChannelEditorTest fixture. Each test opens the
 * editor on a driver model and a row count, then edits cells with simulated clicks or by writing
 * items directly. It presses the dialog's buttons and checks both the table and what
 * selectChannelConfigs reads back from the database. init gives every test an empty database, so a
 * count of one stored record or an empty result is exact. Message boxes and file dialogs are
 * answered through MessageSeam, and the batch dialog through serveDialog; both must be primed
 * before the button press that opens them, because the dialogs are modal.
 */
#include "channeleditortest.h"
#include "messageseam.h"
#include "setuptesthelpers.h"
#include "testregistry.h"

#include "setup/channelconfigadd.h"
#include "setup/channelconfigbatch.h"
#include "store/utilities.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace SetupTest;
using Col = ChannelConfigAdd;

namespace {
// Builds the record the editor is opened with. Only the header fields are set and every
// per-channel list is left empty, so the rows the editor shows come from its driver defaults and
// not from this record.
ChannelConfigRecord newRecord(const QString &model, int count, const QString &name = QStringLiteral("cfg"))
{
    ChannelConfigRecord r;
    r.name = name;
    r.mode = model;
    r.channelCount = count;
    r.compensation = QStringLiteral("内部补偿");
    r.coldJunction = QStringLiteral("0");
    return r;
}

// Reads back what the editor wrote. Tests call it with an empty name when they check that a
// refused save stored nothing under any name.
QList<ChannelConfigRecord> stored(const QString &name)
{
    QList<ChannelConfigRecord> list;
    selectChannelConfigs(list, name);
    return list;
}
} // namespace

// The editor against a driver: rows, cell editors, batch, import and save.
class TstChannelConfigAdd : public QObject, ChannelEditorTest<ChannelConfigAdd>
{
    Q_OBJECT

    void openEditor(const QString &model, int count, const QString &name = QStringLiteral("cfg"))
    {
        // The record is built with the same model that openWith selects the driver by, so the
        // model field the dialog shows matches its driver.
        openWith(model, [&](ChannelConfigAdd &add, Collection *d) { add.setChannelConfig(d, newRecord(model, count, name)); });
    }
    // Opens the cell's combo editor by double-click, sets its text and commits it by clicking
    // another cell, by default the index column. The last check proves that the click closed the
    // editor. QVERIFY only returns from this helper, so a failure here does not stop the calling
    // test.
    void chooseInCell(int row, int column, const QString &text, int thenClickColumn = Col::ColIndex)
    {
        doubleClickCell(m_table, row, column);
        QComboBox *box = comboEditor();
        QVERIFY(box);
        box->setCurrentText(text);
        clickCell(m_table, row, thenClickColumn);
        QVERIFY(!comboEditor());
    }

private slots:
    // Each test starts on an empty database, so stored(...).size() == 1 and isEmpty() can be
    // checked exactly.
    void init() { QVERIFY(freshDatabase()); }
    void cleanup()
    {
        // The editor is closed before every connection is dropped.
        closeEditor();
        TestSupport::closeAllConnections();
    }

    // Channel numbers run 101 to 110 and then 201 for the 1586A. The empty model numbers its rows
    // 101 upward too, and its default type is the same text as its model.
    void defaultRowsFollowTheDriver_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("type");
        QTest::newRow("1586A, 15") << "1586A" << 15
                                   << QStringList{"101", "102", "103", "104", "105", "106", "107", "108", "109", "110",
                                                  "201", "202", "203", "204", "205"}
                                   << "热电偶";
        QTest::newRow("empty, 3") << "空" << 3 << QStringList{"101", "102", "103"} << "空";
    }
    void defaultRowsFollowTheDriver()
    {
        QFETCH(QString, model);
        QFETCH(int, count);
        QFETCH(QStringList, numbers);
        QFETCH(QString, type);
        openEditor(model, count);
        QCOMPARE(m_editor->windowTitle(), QString("添加配置文件"));
        // The column count is the same for both models.
        QCOMPARE(m_table->columnCount(), 21);
        QCOMPARE(m_table->rowCount(), count);
        QCOMPARE(columnTexts(m_table, Col::ColNumber), numbers);
        QCOMPARE(m_editor->findChild<QLineEdit *>("lineEdit_Number")->text(), QString::number(count));
        QCOMPARE(m_editor->findChild<QLineEdit *>("lineEdit_Mode")->text(), model);
        for (int row = 0; row < count; ++row) {
            QCOMPARE(cell(m_table, row, Col::ColIndex), QString::number(row + 1));
            // The flags are exactly ItemIsEditable, so the position cell is neither enabled nor
            // selectable.
            QCOMPARE(m_table->item(row, Col::ColIndex)->flags(), Qt::ItemFlags(Qt::ItemIsEditable));
            QCOMPARE(cell(m_table, row, Col::ColLabel), "CH" + numbers.at(row));
            QCOMPARE(cell(m_table, row, Col::ColType), toDisplay(type));
            // Ten columns from ColGainM onward in column order: gain 1, then the remaining
            // defaults, including the unit as the third value and seven zero coefficients.
            const QStringList rest = {"1", "0", "℃", "0", "0", "0", "0", "0", "0", "0"};
            for (int k = 0; k < rest.size(); ++k)
                QCOMPARE(cell(m_table, row, Col::ColGainM + k), rest.at(k));
            QCOMPARE(cell(m_table, row, Col::ColLower), QString("0"));
            QCOMPARE(cell(m_table, row, Col::ColUpper), QString("100"));
            for (int c : {int(Col::ColSelect), int(Col::ColLowerOn), int(Col::ColUpperOn)})
                QVERIFY(!checkBox(row, c)->isChecked());
            // Labels are changed only through the editor's own line edit, never by in-place item
            // editing.
            QVERIFY(!(m_table->item(row, Col::ColLabel)->flags() & Qt::ItemIsEditable));
        }
    }

    // A table longer than the driver's number list (the 1586A has 44 inputs), and
    // frequency rows, which have no functions or wirings: the editor shows empty
    // cells instead of reading past a list.
    void shortDriverListsGiveEmptyCells()
    {
        // One row more than the 1586A has numbers: row 43 takes the last number, 222, and row 44
        // gets an empty number, so its label is the bare prefix.
        openEditor("1586A", 45);
        QCOMPARE(m_table->rowCount(), 45);
        QCOMPARE(cell(m_table, 43, Col::ColNumber), QString("222"));
        QCOMPARE(cell(m_table, 44, Col::ColNumber), QString());
        QCOMPARE(cell(m_table, 44, Col::ColLabel), QString("CH"));

        // After the type changes, the function cell is emptied and both function and wiring combos
        // open with no items. Committing them by a click elsewhere writes nothing.
        chooseInCell(0, Col::ColType, toDisplay("频率"));
        QCOMPARE(cell(m_table, 0, Col::ColFunction), QString());
        doubleClickCell(m_table, 0, Col::ColFunction);
        QVERIFY(comboEditor());
        QCOMPARE(comboEditor()->count(), 0);
        clickCell(m_table, 1, Col::ColLabel);
        QCOMPARE(cell(m_table, 0, Col::ColFunction), QString());
        doubleClickCell(m_table, 0, Col::ColWiring);
        QCOMPARE(comboEditor()->count(), 0);
        clickCell(m_table, 1, Col::ColLabel);
        QCOMPARE(cell(m_table, 0, Col::ColWiring), QString());
    }

    void cellEditorsCommitOnAClickElsewhere()
    {
        openEditor("1586A", 4);
        // Check boxes and the position open nothing.
        for (int column : {int(Col::ColIndex), int(Col::ColSelect), int(Col::ColLowerOn), int(Col::ColUpperOn)}) {
            // The slot is called directly for these columns, and neither a combo nor a line editor
            // may result.
            m_editor->tw_cellDoubleClicked(1, column);
            QVERIFY(!comboEditor() && !lineEditor());
        }
        doubleClickCell(m_table, 1, Col::ColLabel);
        QLineEdit *label = lineEditor();
        QVERIFY(label);
        label->clear();
        QTest::keyClicks(label, "oven,left");
        // The comma is dropped as it is typed, so the stored comma-joined list keeps one entry per
        // channel.
        QCOMPARE(label->text(), QString("ovenleft")); // the list separator is refused
        clickCell(m_table, 1, Col::ColLabel);           // a click in the edited cell keeps it open
        QVERIFY(lineEditor());
        // Called directly while the label editor is open; counting editors by object name shows
        // that none was added.
        m_editor->tw_cellDoubleClicked(2, Col::ColGainM);  // no second editor while one is open
        QCOMPARE(m_table->findChildren<QLineEdit *>("lineEdit_CellEditor").size(), 1);
        // Clicking a different cell commits the label editor and closes it.
        clickCell(m_table, 3, Col::ColUnit);
        QVERIFY(!lineEditor());
        QCOMPARE(cell(m_table, 1, Col::ColLabel), QString("ovenleft"));

        doubleClickCell(m_table, 2, Col::ColGainM);
        QLineEdit *gain = lineEditor();
        QVERIFY(gain);
        gain->clear();
        // The letter is refused, so "1.0a5" becomes "1.05".
        QTest::keyClicks(gain, "1.0a5");
        QCOMPARE(gain->text(), QString("1.05"));

        // A double-click on another cell moves the editing there.
        doubleClickCell(m_table, 0, Col::ColUpper);
        // Moving the edit by double-click committed the gain first.
        QCOMPARE(cell(m_table, 2, Col::ColGainM), QString("1.05"));
        QCOMPARE(m_table->findChildren<QLineEdit *>("lineEdit_CellEditor").size(), 1);
        // The text is set but not committed, so the save below has to take it from the open
        // editor.
        lineEditor()->setText("250");

        // Save closes the open editor and stores its text.
        TestSupport::MessageSeam seam;
        // The expectation is registered before the press because the success box is modal.
        seam.expect("添加成功！");
        press("pushButton_Save");
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("提示"));
        QCOMPARE(m_editor->result(), int(QDialog::Accepted));
        const auto rows = stored("cfg");
        QCOMPARE(rows.size(), 1);
        // Row 0's upper limit is the uncommitted "250". The gains are one per row: the three
        // untouched rows keep 1 and row 2 holds the typed 1.05.
        QCOMPARE(rows.first().upperAlarm.first(), QString("250"));
        QCOMPARE(rows.first().gainM, QStringList({"1", "1", "1.05", "1"}));
        QCOMPARE(rows.first().label.at(1), QString("ovenleft"));
    }

    void numberAndTypeChangesRewriteTheirDependants()
    {
        openEditor("1586A", 3);
        doubleClickCell(m_table, 0, Col::ColLabel);
        lineEditor()->setText("probe A");
        // Clicking row 2's index cell commits the label.
        clickCell(m_table, 2, Col::ColIndex);

        // Choosing the same number keeps the label; another number rewrites it.
        chooseInCell(0, Col::ColNumber, "101");
        QCOMPARE(cell(m_table, 0, Col::ColLabel), QString("probe A"));
        doubleClickCell(m_table, 0, Col::ColNumber);
        // The number combo lists all 44 numbers even though the table has 3 rows.
        QCOMPARE(comboEditor()->count(), 44); // every number of the instrument
        comboEditor()->setCurrentText("121");
        clickCell(m_table, 1, Col::ColIndex);
        QCOMPARE(cell(m_table, 0, Col::ColNumber), QString("121"));
        QCOMPARE(cell(m_table, 0, Col::ColLabel), QString("CH121"));
        doubleClickCell(m_table, 0, Col::ColType); // channel 121 takes voltages only
        QCOMPARE(comboEditor()->count(), 2);
        clickCell(m_table, 1, Col::ColIndex);

        // A new type resets the function; wiring and unit stay.
        chooseInCell(1, Col::ColUnit, "V");
        chooseInCell(1, Col::ColFunction, "T");
        // Choosing the current type again leaves the function as it was.
        chooseInCell(1, Col::ColType, toDisplay("热电偶")); // the same type: nothing else changes
        QCOMPARE(cell(m_table, 1, Col::ColFunction), QString("T"));
        // A different type resets the function to ITS90, the same entry the batch dialog
        // preselects for this type.
        chooseInCell(1, Col::ColType, toDisplay("铂电阻"));
        QCOMPARE(cell(m_table, 1, Col::ColFunction), QString("ITS90"));
        QCOMPARE(cell(m_table, 1, Col::ColWiring), toDisplay("二线制"));
        QCOMPARE(cell(m_table, 1, Col::ColUnit), QString("V"));

        // A unit not offered for the type: the box shows the first unit and writes it.
        m_table->item(2, Col::ColUnit)->setText("xx");
        chooseInCell(2, Col::ColUnit, "nothing such");
        QCOMPARE(cell(m_table, 2, Col::ColUnit), QString("℃"));
    }

    void selectAllAndBatch()
    {
        openEditor("1586A", 4);
        // checkSelectAll is given the row count and the expected warning title. Because a failed
        // QVERIFY inside it only leaves the helper, the test stops here by itself.
        checkSelectAll(4, QString("警告"));
        if (QTest::currentTestFailed())
            return;

        // Nonzero coefficients on the two checked rows show later that a batch value of "0" leaves
        // a coefficient as it was.
        m_table->item(0, Col::ColA_C0)->setText("7");
        m_table->item(2, Col::ColA_C0)->setText("8");
        checkBox(0, Col::ColSelect)->setChecked(true);
        checkBox(2, Col::ColSelect)->setChecked(true);
        // A switch that is on before the batch shows later that the batch overwrites switches.
        checkBox(2, Col::ColLowerOn)->setChecked(true);
        // Snapshot of the unchecked row 1, from the type column to the last, to compare after the
        // batch.
        const QStringList before1 = [&] {
            QStringList r;
            for (int c = Col::ColType; c < Col::ColumnCount; ++c)
                r << cell(m_table, 1, c);
            return r;
        }();

        // The batch dialog is answered before the press that opens it. A_C0 is left at its default
        // "0", so the rows keep 7 and 8 there.
        TestSupport::serveDialog<ChannelConfigBatch>([](ChannelConfigBatch *batch) {
            batch->findChild<QComboBox *>("comboBox_Type")->setCurrentText(toDisplay("铂电阻"));
            batch->findChild<QComboBox *>("comboBox_Range")->setCurrentText("CVD");
            batch->findChild<QLineEdit *>("lineEdit_B_C1")->setText("2.5");
            batch->findChild<QLineEdit *>("lineEdit_MX_B_B")->setText("0");
            batch->findChild<QLineEdit *>("lineEdit_MX_B_M")->setText("1.5");
            batch->findChild<QComboBox *>("comboBox_Unit")->setCurrentText("℉");
            batch->findChild<QCheckBox *>("checkBox_HightState")->setChecked(true);
            // The upper limit is given as "0" and the rows show "0" afterwards, while a
            // coefficient of "0" keeps the old value.
            batch->findChild<QLineEdit *>("lineEdit_Hight")->setText("0");
            batch->findChild<QPushButton *>("pushButton_OK")->click();
        });
        press("pushButton_Batch");
        // Only rows 0 and 2 were checked, so only they take the batch values.
        for (int row : {0, 2}) {
            QCOMPARE(cell(m_table, row, Col::ColType), toDisplay("铂电阻"));
            QCOMPARE(cell(m_table, row, Col::ColFunction), QString("CVD"));
            QCOMPARE(cell(m_table, row, Col::ColGainM), QString("1.5"));
            QCOMPARE(cell(m_table, row, Col::ColOffsetB), QString("0"));
            QCOMPARE(cell(m_table, row, Col::ColUnit), QString("℉"));
            QCOMPARE(cell(m_table, row, Col::ColA_C0), QString(row == 0 ? "7" : "8")); // "0" keeps a coefficient
            QCOMPARE(cell(m_table, row, Col::ColB_C1), QString("2.5"));
            QVERIFY(!checkBox(row, Col::ColLowerOn)->isChecked()); // switches are set in every case
            QVERIFY(checkBox(row, Col::ColUpperOn)->isChecked());
            QCOMPARE(cell(m_table, row, Col::ColUpper), QString("0"));
        }
        QStringList after1;
        for (int c = Col::ColType; c < Col::ColumnCount; ++c)
            after1 << cell(m_table, 1, c);
        QCOMPARE(after1, before1); // unchecked rows are untouched

        // A cancelled batch changes nothing.
        TestSupport::serveDialog<ChannelConfigBatch>([](ChannelConfigBatch *batch) {
            batch->findChild<QLineEdit *>("lineEdit_B_C1")->setText("9");
            batch->findChild<QPushButton *>("pushButton_Cancel")->click();
        });
        press("pushButton_Batch");
        QCOMPARE(cell(m_table, 0, Col::ColB_C1), QString("2.5"));
    }

    // Each case also carries every fault of the cases after it: the first check that fails speaks.
    void saveChecksInOrder_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("message");
        // Fault names in check order. Each data row uses the slice from its own check onward, so
        // only the earliest check can produce the message.
        const QStringList all = {"number", "duplicate", "order", "driver", "database"};
        QTest::newRow("numeric cell") << all << "第2行“C/B2”的值“-”不是有效的数字！";
        // This row swaps the number fault for the label fault and keeps every later one.
        QTest::newRow("label separator") << QStringList(QStringList{"label"} + all.mid(1)) << "第3行“通道标签”不能包含逗号！";
        QTest::newRow("duplicate") << QStringList(all.mid(1)) << "通道编号不能重复！";
        QTest::newRow("increasing") << QStringList(all.mid(2)) << "通道编号需要递增！";
        // The driver rejects row 1 once its type is set to the one without functions, and the
        // message names its channel, 102.
        QTest::newRow("driver") << QStringList(all.mid(3)) << "102:量程错误！";
        QTest::newRow("database") << QStringList(all.mid(4)) << "添加数据失败！";
    }
    void saveChecksInOrder()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, message);
        // The name contains both quote characters, so any save that reaches the database has to
        // store it as written.
        openEditor("1586A", 3, "it's \"quoted\"");
        if (faults.contains("number"))
            m_table->item(1, Col::ColC_C2)->setText("-");
        if (faults.contains("label"))
            m_table->item(2, Col::ColLabel)->setText("a,b");
        // Row 2 is given row 1's number, 102.
        if (faults.contains("duplicate"))
            m_table->item(2, Col::ColNumber)->setText("102");
        // 104 before 102 breaks the increasing order. When the duplicate fault is also present,
        // the duplicate message wins because that check comes earlier.
        if (faults.contains("order"))
            m_table->item(0, Col::ColNumber)->setText("104");
        if (faults.contains("driver"))
            chooseInCell(1, Col::ColType, toDisplay("频率"));
        if (faults.contains("database"))
            QVERIFY(QSqlQuery().exec("alter table ChannelConfig rename to Moved"));

        TestSupport::MessageSeam seam;
        seam.expect(message);
        press("pushButton_Save");
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
        QCOMPARE(seam.shown().first().text, message);
        QCOMPARE(seam.shown().first().title, QString("警告"));
        // A refused save leaves the dialog open and not accepted, so the user can correct the
        // table.
        QCOMPARE(m_editor->result(), int(QDialog::Rejected));
        QVERIFY(m_editor->isVisible());
        if (faults.contains("database"))
            QVERIFY(QSqlQuery().exec("alter table Moved rename to ChannelConfig"));
        // No fault case may write a record.
        QVERIFY(stored(QString()).isEmpty());
    }

    // A gain of 0, typed, set by batch or imported, is refused on save with
    // a message naming the channel, for a model whose driver sends gains;
    // nothing is stored. A model that sends none keeps it.
    void zeroGainIsRefusedOnSave_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message"); // empty: saved
        // The same channel message is expected for each way of entering the zero, and for each
        // model whose driver sends gains.
        QTest::newRow("1586A, typed") << "1586A" << "typed" << "通道102：增益不能为0！";
        QTest::newRow("1586A, typed -0.0") << "1586A" << "typed -0.0" << "通道102：增益不能为0！";
        QTest::newRow("1586A, batch") << "1586A" << "batch" << "通道102：增益不能为0！";
        QTest::newRow("1586A, imported") << "1586A" << "imported" << "通道102：增益不能为0！";
        QTest::newRow("M320, typed") << "M320" << "typed" << "通道102：增益不能为0！";
        // An empty message means the save is expected to succeed.
        QTest::newRow("159XA sends no gain") << "159XA" << "typed" << QString();
    }
    void zeroGainIsRefusedOnSave()
    {
        QFETCH(QString, model);
        QFETCH(QString, how);
        QFETCH(QString, message);
        openEditor(model, 3);
        // The expected channel is read from the table, so the check does not depend on the model's
        // numbering.
        const QString number = cell(m_table, 1, Col::ColNumber);
        if (how.startsWith("typed")) {
            // "-0.0" must count as zero just like "0".
            m_table->item(1, Col::ColGainM)->setText(how == "typed" ? "0" : "-0.0");
        } else if (how == "batch") {
            checkBox(1, Col::ColSelect)->setChecked(true);
            TestSupport::serveDialog<ChannelConfigBatch>([](ChannelConfigBatch *batch) {
                batch->findChild<QLineEdit *>("lineEdit_MX_B_M")->setText("0");
                batch->findChild<QPushButton *>("pushButton_OK")->click();
            });
            press("pushButton_Batch");
        } else {
            QFile f("gains.ini");
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Gains are imported by position, so row 1 takes the 0.
            f.write("[Standardizer]\nMX_B_M=1.5,0,2\n");
            f.close();
            TestSupport::MessageSeam seam;
            seam.expectFile("gains.ini");
            press("pushButton_Import");
            QVERIFY(seam.allSeen());
        }
        // Every path has to end with a zero gain on row 1 before the save.
        QCOMPARE(cell(m_table, 1, Col::ColGainM).toDouble(), 0.0);

        TestSupport::MessageSeam seam;
        seam.expect(message.isEmpty() ? QString("添加成功！") : message);
        press("pushButton_Save");
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().size(), 1);
        if (message.isEmpty()) {
            QCOMPARE(stored("cfg").size(), 1);
            return;
        }
        // The refusal message has to name the channel of the offending row.
        QVERIFY(message.contains(number));
        QCOMPARE(seam.shown().first().text, message);
        QCOMPARE(seam.shown().first().title, QString("警告"));
        QVERIFY(m_editor->isVisible());
        QVERIFY(stored(QString()).isEmpty());
    }

    void savedConfigurationHoldsCanonicalWords()
    {
        // With the translation loaded, the display text differs from the stored word. The later
        // checks therefore prove that saving maps display text back to the stored words.
        English english;
        QVERIFY(english.loaded());
        QVERIFY(toDisplay("热电偶") != QString("热电偶"));
        openEditor("1586A", 2, "it's mine");
        QCOMPARE(cell(m_table, 0, Col::ColType), toDisplay("热电偶"));
        chooseInCell(1, Col::ColType, toDisplay("铂电阻"));
        chooseInCell(1, Col::ColWiring, toDisplay("四线制"));
        checkBox(1, Col::ColLowerOn)->setChecked(true);
        // One second is subtracted because createTime is stored only to the second.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        TestSupport::MessageSeam seam;
        // The success text is compared in its translated form, since the English translation is
        // active.
        seam.expect(QCoreApplication::translate("ChannelConfigAdd", "添加成功！"));
        press("pushButton_Save");
        QVERIFY(seam.allSeen());
        const auto rows = stored("it's mine");
        QCOMPARE(rows.size(), 1);
        const ChannelConfigRecord &c = rows.first();
        QCOMPARE(c.channelCount, 2);
        QCOMPARE(c.mode, QString("1586A"));
        QCOMPARE(c.compensation, QString("内部补偿"));
        QCOMPARE(c.channelNo, QStringList({"101", "102"}));
        QCOMPARE(c.type, QStringList({"热电偶", "铂电阻"}));
        // Row 0 keeps the driver's default function; row 1 takes ITS90 from its type change.
        QCOMPARE(c.function, QStringList({"K", "ITS90"}));
        QCOMPARE(c.wiring, QStringList({"二线制", "四线制"}));
        QCOMPARE(c.unit, QStringList({"℃", "℃"}));
        QCOMPARE(c.lowerAlarmOn, QList<bool>({false, true}));
        QCOMPARE(c.upperAlarmOn, QList<bool>({false, false}));
        const QDateTime created = QDateTime::fromString(c.createTime, "yyyy-MM-dd hh:mm:ss");
        QVERIFY(created >= before && created <= QDateTime::currentDateTime());
    }

    void importTakesNumbersByPosition()
    {
        openEditor("1586A", 8);
        QFile f("coeff.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Values are taken by position down the rows. Extra values are dropped: ten gains for
        // eight rows. Rows past the end of a list keep their text, as row 5 keeps 42.
        f.write("[Standardizer]\nB0=1.5,2.5,3.5\nB_C1=-1,x1,\nMX_B_M=1.01,0.99,1.02,1.03,1.04,1.05,1.06,1.07,1.08,1.09\n"
                "B4_C6=4e-3\n");
        f.close();
        m_table->item(5, Col::ColA_C0)->setText("42");

        TestSupport::MessageSeam seam;
        seam.expectFile("coeff.ini");
        // The bad B_C1 entries "x1" and the empty last one are listed with 1-based rows. They are
        // not imported, so those cells keep "0".
        seam.expect("以下参数不是有效的数字，未导入：\n第2行 B/B1：“x1”\n第3行 B/B1：“”");
        press("pushButton_Import");
        QVERIFY(seam.allSeen());
        // The file dialog must be an open dialog with this title and filter.
        QCOMPARE(TestSupport::describe(seam.fileRequests().value(0)), QString("Open: 打开文件 / Config Files (*.ini)"));
        QCOMPARE(columnTexts(m_table, Col::ColA_C0), QStringList({"1.5", "2.5", "3.5", "0", "0", "42", "0", "0"}));
        QCOMPARE(columnTexts(m_table, Col::ColB_C1), QStringList({"-1", "0", "0", "0", "0", "0", "0", "0"}));
        QCOMPARE(columnTexts(m_table, Col::ColGainM),
                 QStringList({"1.01", "0.99", "1.02", "1.03", "1.04", "1.05", "1.06", "1.07"}));
        // Imported text is stored as written: "4e-3" is not reformatted.
        QCOMPARE(cell(m_table, 0, Col::ColB4_C6), QString("4e-3"));
        QCOMPARE(cell(m_table, 1, Col::ColB4_C6), QString("0"));
        // No OffsetB key is in the file, so the column keeps its defaults.
        QCOMPARE(columnTexts(m_table, Col::ColOffsetB), repeated(8, "0"));
    }

    void importFailuresAreReported()
    {
        openEditor("空", 2);
        QFile f("foreign.ini");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Other]\nA_C0=5\n");
        f.close();
        TestSupport::MessageSeam seam;
        // An empty file name stands for a cancelled dialog. It must show no message and change
        // nothing.
        seam.expectFile(QString()); // cancelled: nothing at all
        press("pushButton_Import");
        seam.expectFile("missing.ini");
        seam.expect("导入文件失败：无法读取文件");
        press("pushButton_Import");
        seam.expectFile("foreign.ini");
        // A readable file without channel parameters in the expected section is reported and
        // imports nothing.
        seam.expect("导入文件失败：文件中没有通道参数。");
        press("pushButton_Import");
        QVERIFY(seam.allSeen());
        // After the three failed imports, A_C0 still holds its defaults.
        QCOMPARE(columnTexts(m_table, Col::ColA_C0), QStringList({"0", "0"}));
    }

    void cancelStoresNothing()
    {
        openEditor("空", 2);
        doubleClickCell(m_table, 0, Col::ColLabel);
        // The text is left uncommitted, and cancelling must discard it.
        lineEditor()->setText("changed");
        press("pushButton_Cancel");
        QCOMPARE(m_editor->result(), int(QDialog::Rejected));
        // Cancelling writes no record of any name.
        QVERIFY(stored(QString()).isEmpty());
    }
};

// Registers the test class with the suite's registry.
DAQ_TEST_CLASS(TstChannelConfigAdd)
#include "tst_channelconfigadd.moc"
