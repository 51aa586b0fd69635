/*
 * Exercises the channel selection dialog with three devices. Slot 1 holds one channel of each
 * sensor kind plus an empty one, slot 2 takes no part, and slot 3 holds two more channels. Fixture
 * hands these to the dialog through setChannels and then reads the table: the check box in column
 * 0 and the channel number in column 4. With that, each test can compare which rows may be ticked,
 * and which are ticked, after a change of type, select-all or OK.
 */
#include "calpagetest.h"
#include "messageseam.h"
#include "testregistry.h"

#include "calibration/channelset.h"
#include "widgets/checkboxcells.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using CalPageTest::Channel;

namespace {

// Devices: slot 1 mixed sensors, slot 2 does not take part, slot 3 two more.
const QList<Channel> Slot1{{"101", "热电偶", "K"},      {"102", "热敏电阻", "R(T)"}, {"103", "热敏电阻", "T(R)"},
                           {"104", "铂电阻", "ITS90"}, {"105", "铂电阻", "PT100"},  {"106", "空", "空"}};
// Slot 2's channel must never appear in the table, since its device does not take part.
const QList<Channel> Slot2{{"1", "热电偶", "K"}};
const QList<Channel> Slot3{{"201", "铂电阻", "ITS90"}, {"202", "热电偶", "T"}};

struct Fixture {
    ChannelSet dialog;
    QComboBox *mode = dialog.findChild<QComboBox *>("comboBox_Mode");
    QTableWidget *table = dialog.findChild<QTableWidget *>("tableWidget_List");
    QPushButton *all = dialog.findChild<QPushButton *>("pushButton_All");

    // By default the three devices above; a test may pass other channel lists and participation
    // flags, with one entry per device.
    explicit Fixture(const QList<QList<Channel>> &channels = {Slot1, Slot2, Slot3},
                     const QList<bool> &takingPart = {true, false, true})
    {
        // Each device record carries the configuration name that column 1 shows for its rows.
        QList<DeviceRecord> devices{CalPageTest::device(1, "cfgA"), CalPageTest::device(2, "cfgB"),
                                    CalPageTest::device(3, "cfgC")};
        QList<QList<ChannelRecord>> records;
        for (const auto &list : channels)
            records << CalPageTest::records(list);
        dialog.setChannels(takingPart, devices, records);
    }
    // Column 0 holds a cell widget; CheckBoxCells returns the check box inside it.
    QCheckBox *box(int row) const { return CheckBoxCells::checkBoxOf(table->cellWidget(row, 0)); }
    // "channel" of every row whose box can be ticked.
    QStringList selectable() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            if (box(r)->isEnabled())
                out << table->item(r, 4)->text();
        return out;
    }
    QStringList ticked() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            if (box(r)->isChecked())
                out << table->item(r, 4)->text();
        return out;
    }
};

} // namespace

// The channel selection: the types offered and their order, which rows can be
// ticked, select-all, and OK with and without a selection.
class TstChannelSet : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndTypes()
    {
        Fixture f;
        QCOMPARE(f.table->rowCount(), 8); // slot 2 takes no part
        QCOMPARE(f.table->item(0, 1)->text(), QString("cfgA"));
        // Row 6 is the first row of slot 3, after the six rows of slot 1.
        QCOMPARE(f.table->item(6, 1)->text(), QString("cfgC"));
        QCOMPARE(f.table->item(1, 2)->text(), QString("热敏电阻"));
        QCOMPARE(f.table->item(1, 3)->text(), QString("R(T)"));
        QStringList types;
        for (int i = 0; i < f.mode->count(); ++i)
            types << f.mode->itemText(i);
        // The types come in a fixed order, not in the order the rows first show them (thermocouple
        // first), and the empty type is left out.
        QCOMPARE(types, (QStringList{"铂电阻", "热敏电阻", "热电偶"}));
        QCOMPARE(f.mode->currentIndex(), 0);
    }

    // Only rows of the chosen type, and for resistance thermometers only
    // those with their fit's function.
    void selectableRows_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("rows");
        // Platinum rows need the ITS90 function, so 105 with PT100 is not selectable; thermistor
        // rows need R(T), so 103 with T(R) is not.
        QTest::newRow("platinum") << "铂电阻" << QStringList{"104", "201"};
        QTest::newRow("thermistor") << "热敏电阻" << QStringList{"102"};
        QTest::newRow("thermocouple") << "热电偶" << QStringList{"101", "202"};
    }
    void selectableRows()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, rows);
        Fixture f;
        f.mode->setCurrentText(type);
        QCOMPARE(f.selectable(), rows);
    }

    void nothingCalibratable()
    {
        // Only an empty and a voltage channel: the combo offers just the empty type, under which
        // the empty row becomes selectable.
        Fixture f({{{"101", "空", "空"}, {"102", "电压", "DC"}}, {}, {}}, {true, false, false});
        QCOMPARE(f.mode->count(), 1);
        QCOMPARE(f.mode->itemText(0), QString("空"));
        QCOMPARE(f.selectable(), QStringList{"101"});
    }

    // Select-all ticks the enabled rows; a type change clears them but leaves
    // the button's text; pressing it then clears all and restores "全选".
    void selectAll()
    {
        Fixture f;
        // The dialog starts on platinum, so select-all ticks 104 and 201 and switches the button
        // to its cancel text.
        f.all->click();
        QCOMPARE(f.all->text(), QString("取消全选"));
        QCOMPARE(f.ticked(), (QStringList{"104", "201"}));
        f.mode->setCurrentText("热电偶");
        QVERIFY(f.ticked().isEmpty());
        QCOMPARE(f.all->text(), QString("取消全选"));
        // A box ticked by hand leaves the button's text unchanged, so the next press clears all
        // rows, including this one.
        f.box(0)->setChecked(true);
        f.all->click();
        QVERIFY(f.ticked().isEmpty());
        QCOMPARE(f.all->text(), QString("全选"));
    }

    void okWithoutSelectionStaysOpen()
    {
        Fixture f;
        TestSupport::MessageSeam seam;
        seam.expect("请先选择需要校准的通道！");
        f.dialog.findChild<QPushButton *>("pushButton_OK")->click();
        QVERIFY(seam.allSeen());
        QCOMPARE(seam.shown().first().title, QString("提示"));
        // 0 means the dialog was neither accepted nor rejected; the selection stays empty and the
        // type unchanged.
        QCOMPARE(f.dialog.result(), 0);
        QVERIFY(f.dialog.selectedChannels().isEmpty());
        QCOMPARE(f.mode->currentText(), QString("铂电阻"));
    }

    // One list per device given, the non-taking-part one empty.
    void okReturnsTheSelection()
    {
        Fixture f;
        f.mode->setCurrentText("热电偶");
        // Under thermocouple, rows 0 and 7 are channels 101 and 202.
        f.box(0)->setChecked(true);
        f.box(7)->setChecked(true);
        f.dialog.findChild<QPushButton *>("pushButton_OK")->click();
        QCOMPARE(f.dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.dialog.sensorType(), QString("热电偶"));
        // Slot 2 still gets an empty list, so each position matches a given device.
        QCOMPARE(f.dialog.selectedChannels(), (QList<QStringList>{{"101"}, {}, {"202"}}));
    }

    void quitRejects()
    {
        Fixture f;
        f.dialog.findChild<QPushButton *>("pushButton_Quit")->click();
        QCOMPARE(f.dialog.result(), int(QDialog::Rejected));
    }
};

DAQ_TEST_CLASS(TstChannelSet)

#include "tst_channelset.moc"
