/*
 * Checks how the batch dialog numbers the chosen channels and how its buttons close it. Channels
 * are numbered in order across the devices, which are labelled A, B and C. A new batch begins once
 * the given number of channels has been placed. Each data row gives the table the dialog should
 * show and the batch count it should report.
 */
#include "testregistry.h"

#include "calibration/channelbatch.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

// The batch plan: channels numbered across the devices, batches of the given
// size, the batch count.
class TstChannelBatch : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the batch size, the chosen channel numbers for each device slot, the expected
    // table rows and the expected batch count.
    void numbering_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<QStringList>>("selection");
        QTest::addColumn<QStringList>("rows"); // "config|batch|channel"
        QTest::addColumn<int>("count");
        const QStringList five{"101", "102", "103", "104", "105"};
        const QStringList six{"1", "2", "3", "4", "5", "6"};
        // Five channels of A and the first three of B fill batch 1, which holds eight channels.
        // Channels 4 to 6 of B go into batch 2, so there are 2 batches.
        QTest::newRow("batches run across devices")
            << 8 << QList<QStringList>{five, six, {}}
            << QStringList{"A|1|101", "A|1|102", "A|1|103", "A|1|104", "A|1|105", "B|1|1", "B|1|2", "B|1|3",
                           "B|2|4", "B|2|5", "B|2|6"}
            << 2;
        QTest::newRow("size beyond the channels") << 20 << QList<QStringList>{{"101", "102"}, {}, {"7"}}
                                                  << QStringList{"A|1|101", "A|1|102", "C|1|7"} << 1;
        QTest::newRow("size one") << 1 << QList<QStringList>{{"101", "102"}, {"1"}, {}}
                                  << QStringList{"A|1|101", "A|2|102", "B|3|1"} << 3;
        // B adds no rows, yet C keeps its own label. Channel 101 and channel 7 fill batch 1, and
        // channel 8 opens batch 2.
        QTest::newRow("an empty device keeps the numbering")
            << 2 << QList<QStringList>{{"101"}, {}, {"7", "8"}} << QStringList{"A|1|101", "C|1|7", "C|2|8"} << 2;
        QTest::newRow("exact multiple") << 2 << QList<QStringList>{{"101", "102", "103", "104"}, {}, {}}
                                        << QStringList{"A|1|101", "A|1|102", "A|2|103", "A|2|104"} << 2;
        // With no channels the table stays empty, but the count is still 1, not 0.
        QTest::newRow("nothing chosen") << 4 << QList<QStringList>{{}, {}, {}} << QStringList{} << 1;
    }
    void numbering()
    {
        QFETCH(int, size);
        QFETCH(QList<QStringList>, selection);
        QFETCH(QStringList, rows);
        QFETCH(int, count);
        ChannelBatch dialog;
        dialog.setBatches(size, {"A", "B", "C"}, selection);
        auto *table = dialog.findChild<QTableWidget *>("tableWidget_List");
        QStringList shown;
        // Each row is rebuilt as label|batch|channel from the first three columns, so it matches
        // the form of the data.
        for (int r = 0; r < table->rowCount(); ++r)
            shown << table->item(r, 0)->text() + "|" + table->item(r, 1)->text() + "|" + table->item(r, 2)->text();
        QCOMPARE(shown, rows);
        QCOMPARE(dialog.batchCount(), count);
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("批次"));
    }

    void buttons()
    {
        ChannelBatch dialog;
        dialog.findChild<QPushButton *>("pushButton_OK")->click();
        // The result is read back without running exec, which shows that the buttons themselves
        // set accept or reject.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        ChannelBatch quit;
        quit.findChild<QPushButton *>("pushButton_Quit")->click();
        QCOMPARE(quit.result(), int(QDialog::Rejected));
    }
};

DAQ_TEST_CLASS(TstChannelBatch)

#include "tst_channelbatch.moc"
