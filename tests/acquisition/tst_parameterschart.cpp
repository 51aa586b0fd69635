// The live project view and the statistics tab, fed as the online run feeds them.

#include "fixtures.h"
#include "liveviewfixtures.h"
#include "margins.h"
#include "testregistry.h"

#include "chart/chartcolours.h"
#include "chart/chartview.h"
#include "acquisition/parameterschart.h"
#include "acquisition/parametersstatistics.h"
#include "acquisition/projectalarms.h"
#include "services/mailaccount.h"
#include "store/timing.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTableView>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>

#include <cmath>
#include <memory>

using namespace LiveFixtures;
using Ink = LiveTableModel::Ink;

namespace {

// Quiet NaN used in the data rows for a reading that is not a number; the tests check it with
// std::isnan because NaN never compares equal, not even to itself.
const double NaN = std::nan("");

// The project of most tests: two temperature channels and a humidity channel
// between them; limits on the first two.
QList<ProjectChannel> mixedProject()
{
    // The humidity channel sits between the two temperature channels, so group order can be
    // checked apart from channel order; in alarmsByEdition the sample {-1, 95, 12} against these
    // channels raises exactly two alarm rows, for 1-CH1 and 1-CH2.
    return {channel("1-CH1", "℃", "0", "50"), channel("1-CH2", "%RH", QString(), "90"), channel("1-CH3", "℃", "10")};
}

// Hands the settings and channels over before the view is returned, so every test starts from a
// configured view before its first addSample; the caller keeps the SettingsRecord in scope for as
// long as the view, since only its address is passed.
std::unique_ptr<ParametersChart> chartTab(SettingsRecord &settings, const QList<ProjectChannel> &channels,
                                          Acquisition::Edition edition = Acquisition::Edition::Full)
{
    auto view = std::make_unique<ParametersChart>(nullptr, edition);
    view->setSettings(&settings, channels);
    return view;
}

// The inks of one row, columns 1 .. n, as "R", "G" or "-".
QString inks(const LiveTableModel &model, int row)
{
    // One character per value column; column 0 holds the sample time and is skipped, so a
    // three-channel row gives a three-letter string such as "GR-".
    QString out;
    for (int c = 1; c < model.columnCount(); ++c) {
        const Ink ink = model.cellInk(row, c);
        out += ink == Ink::Red ? 'R' : ink == Ink::Green ? 'G' : '-';
    }
    return out;
}

// Same columns as inks(): the value cells only, without the time in column 0.
QStringList rowTexts(const LiveTableModel &model, int row)
{
    QStringList out;
    for (int c = 1; c < model.columnCount(); ++c)
        out << model.cellText(row, c);
    return out;
}

// Unlike rowTexts(), this includes column 0, so the time header is the first entry.
QStringList headers(const QAbstractItemModel &model)
{
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c)
        out << model.headerData(c, Qt::Horizontal).toString();
    return out;
}

} // namespace

// Drives ParametersChart directly with samples, the way the acquisition run hands them over, and
// checks its table model, legend, chart axes, refresh modes and alarm handling.
class TstParametersChart : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts on a database with an empty audit log, so auditRows() shows only the rows
    // that test caused; cleanup closes every connection so the next init opens fresh.
    void init() { QVERIFY(openWithEmptyAuditLog()); }
    void cleanup() { TestSupport::closeAllConnections(); }

    void setUpFromTheProject()
    {
        SettingsRecord s = settings(3);
        auto view = chartTab(s, mixedProject());
        QCOMPARE(view->objectName(), QStringLiteral("ParametersChart"));
        for (const char *name : {"tableWidget_Data", "tableWidget_Chart", "pushButton_All", "pushButton_Renovate",
                                 "label", "label_ChartName"})
            QVERIFY2(view->findChild<QWidget *>(name), name);
        // The time column comes first, then one "name(unit)" header per channel in project order,
        // with the humidity channel left in the middle.
        QCOMPARE(headers(*view->dataModel()), QStringList({"采集时间", "1-CH1(℃)", "1-CH2(%RH)", "1-CH3(℃)"}));
        QVERIFY(view->dataTable()->verticalHeader()->isHidden());
        // The temperature group first and on the left axis, whatever the channel order.
        QCOMPARE(view->groupUnits(), QStringList({"℃", "%RH"}));
        ChartView *chart = view->chartView();
        QVERIFY(chart);
        QCOMPARE(chart->numberOfSeries(), 3);
        // Series 1 is the %RH channel, so it alone goes to the right axis; that axis is visible
        // because a second unit group exists.
        QCOMPARE(QList<bool>({chart->isOnLeftAxis(0), chart->isOnLeftAxis(1), chart->isOnLeftAxis(2)}),
                 QList<bool>({true, false, true}));
        QVERIFY(chart->rightAxisItem()->isVisible());

        // The legend: a ticked box, the series' colour, the name.
        QTableWidget *legend = view->legendTable();
        QCOMPARE(legend->rowCount(), 3);
        QCOMPARE(legend->columnCount(), 3);
        // Column 2 of the legend holds the channel name and carries no item flags, so it can be
        // neither selected nor edited.
        QCOMPARE(legend->item(2, 2)->text(), QStringLiteral("1-CH3"));
        QCOMPARE(legend->item(2, 2)->flags(), Qt::NoItemFlags);
        QColor colour;
        // seriesColor() fills its out-parameter; the swatch in legend column 1 must carry exactly
        // that colour in its style sheet.
        chart->seriesColor(1, colour);
        auto *swatch = legend->cellWidget(1, 1)->findChild<QLabel *>();
        QVERIFY(swatch);
        QCOMPARE(swatch->styleSheet(), QStringLiteral("QLabel{background-color:rgb(%1,%2,%3);}")
                                           .arg(colour.red()).arg(colour.green()).arg(colour.blue()));
        QCOMPARE(view->shownSeries(), QList<bool>({true, true, true}));

        // One unit: no second group.
        SettingsRecord one = settings();
        auto single = chartTab(one, {channel("1-CH1", "℃"), channel("1-CH2", "℃")});
        // With a single unit the list still has two entries, the second empty, so callers can
        // always read both slots.
        QCOMPARE(single->groupUnits(), QStringList({"℃", ""}));
    }

    // Per row, inks marks each value column R for its group's maximum, G for its minimum and -
    // otherwise; e.g. "two groups" has %RH 40 and 60 (G at column 1, R at column 3) and ℃ 20 and
    // 25 (G at 2, R at 4), giving "GGRR".
    void rowTextsAndColours_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("inks");
        QTest::addColumn<QStringList>("shown");
        const QStringList three{"℃", "℃", "℃"};
        // An empty texts list means no reading needs its own text, so every cell is formatted from
        // its value.
        QTest::newRow("one group") << three << QList<double>{20, 22.5, 21} << QStringList{} << "GR-"
                                   << QStringList{"20.00", "22.50", "21.00"};
        // Four values for three channels: the extra value is ignored, and of the two 22s only the
        // first channel gets red.
        QTest::newRow("ties: first channel") << three << QList<double>{22, 20, 22, 20} << QStringList{} << "RG-"
                                             << QStringList{"22.00", "20.00", "22.00"};
        // Equal values make one cell both maximum and minimum; the row ends with only that first
        // cell green.
        QTest::newRow("all equal: first ends green") << three << QList<double>{5, 5, 5} << QStringList{} << "G--"
                                                     << QStringList{"5.00", "5.00", "5.00"};
        QTest::newRow("two groups")
            << QStringList{"%RH", "℃", "%RH", "℃"} << QList<double>{40, 20, 60, 25} << QStringList{} << "GGRR"
            << QStringList{"40.00", "20.00", "60.00", "25.00"};
        // A reading that is not a number shows its text and takes no colour.
        QTest::newRow("open sensor")
            << three << QList<double>{NaN, 3, 4} << QStringList{"OPEN", "3", "4"} << "-GR"
            << QStringList{"OPEN", "3.00", "4.00"};
        // A group whose only reading is NaN takes no colour at all, while the V group's lone 1.5
        // is its own minimum and shows green.
        QTest::newRow("group without numbers")
            << QStringList{"℃", "V"} << QList<double>{NaN, 1.5} << QStringList{"Err", "1.5"} << "-G"
            << QStringList{"Err", "1.50"};
        // A sample shorter than the channel list leaves the missing cells empty; the single value
        // present is green.
        QTest::newRow("short sample") << three << QList<double>{7} << QStringList{} << "G--"
                                      << QStringList{"7.00", "", ""};
    }
    void rowTextsAndColours()
    {
        QFETCH(QStringList, units);
        QFETCH(QList<double>, values);
        QFETCH(QStringList, texts);
        QFETCH(QString, inks);
        QFETCH(QStringList, shown);
        QList<ProjectChannel> channels;
        for (int i = 0; i < units.size(); ++i)
            channels << channel("1-CH" + QString::number(i + 1), units.at(i));
        SettingsRecord s = settings(2);
        auto view = chartTab(s, channels);
        // The millisecond part checks that the time column keeps milliseconds in yyyy-MM-dd
        // HH:mm:ss.zzz form.
        const QDateTime t(QDate(2026, 5, 1), QTime(9, 30, 0, 125));
        view->addSample(t, values, texts);
        const LiveTableModel &m = *view->dataModel();
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.cellText(0, 0), QStringLiteral("2026-05-01 09:30:00.125"));
        QCOMPARE(rowTexts(m, 0), shown);
        QCOMPARE(::inks(m, 0), inks);
        QCOMPARE(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // Red is checked only in rows that have a red cell; every data row has a green cell, so
        // the green check always runs. indexOf + 1 turns the ink position into a model column.
        if (inks.contains('R'))
            QCOMPARE(m.data(m.index(0, inks.indexOf('R') + 1), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        QCOMPARE(m.data(m.index(0, inks.indexOf('G') + 1), Qt::ForegroundRole).value<QColor>(), QColor(0, 255, 0));
        // The chart leaves a gap for the reading that is not a number.
        const ChartSamples &first = view->chartView()->samplesOf(0);
        QCOMPARE(first.size(), 1);
        QCOMPARE(std::isnan(first.values().at(0)), std::isnan(values.value(0)));
    }

    void bothTablesKeepTheNewest1200_data()
    {
        QTest::addColumn<int>("edition");
        QTest::newRow("program") << int(Acquisition::Edition::Full);
        QTest::newRow("lite program") << int(Acquisition::Edition::Lite);
    }
    // 1201 samples of {i, 50 + i}, one per second, fed to both the live view and the statistics
    // tab, one more than either keeps.
    void bothTablesKeepTheNewest1200()
    {
        QFETCH(int, edition);
        SettingsRecord s = settings(1);
        const QList<ProjectChannel> channels{channel("1-CH1", "℃"), channel("1-CH2", "%RH")};
        auto view = chartTab(s, channels, Acquisition::Edition(edition));
        ParametersStatistics stats;
        stats.setChannels(1, {"1-CH1", "1-CH2"}, {"℃", "%RH"});
        const QDateTime t0(QDate(2026, 5, 1), QTime(9, 0));
        for (int i = 0; i < 1201; ++i) {
            const QList<double> v{double(i), 50.0 + i};
            view->addSample(t0.addSecs(i), v);
            stats.addSample(t0.addSecs(i), v);
        }
        // Both tables stop at 1200 rows, in both editions.
        QCOMPARE(view->dataModel()->rowCount(), 1200);
        QCOMPARE(stats.model()->rowCount(), 1200);
        // The first sample went; the second is now the oldest row.
        QCOMPARE(view->dataModel()->cellText(0, 1), QStringLiteral("1.0"));
        QCOMPARE(stats.model()->cellText(0, 0), t0.addSecs(1).toString("yyyy-MM-dd HH:mm:ss.zzz"));
        // The newest row is i = 1200, whose second value is 50 + 1200 = 1250.
        QCOMPARE(view->dataModel()->cellText(1199, 2), QStringLiteral("1250.0"));
        // The chart's timestamps and each series are trimmed to the same 1200 points as the table.
        QCOMPARE(view->chartView()->liveTimestamps().size(), 1200);
        QCOMPARE(view->chartView()->samplesOf(1).size(), 1200);
    }

    // The first sample uses narrow digits in both time and values, the second wide digits and a
    // long negative number, the third short texts again, so growth and non-shrinking can both be
    // seen.
    void columnsGrowWithTheirTexts()
    {
        SettingsRecord s = settings(2);
        auto view = chartTab(s, {channel("1-CH1", "℃"), channel("1-CH2", "℃")});
        LiveTable *table = view->dataTable();
        // The first sample's time has narrow digits; values of few digits.
        const QDateTime t0(QDate(2026, 1, 11), QTime(11, 11, 11, 111));
        view->addSample(t0, {1.11, 1.11});
        const int firstValueWidth = table->columnWidth(1);
        view->addSample(QDateTime(QDate(2026, 8, 28), QTime(20, 58, 58, 888)), {1.5, -123456789.25});
        view->addSample(t0.addSecs(2), {1.7, 2});
        // Polishing first makes the table's font the one its layout uses, so the measured text
        // widths match what is drawn.
        table->ensurePolished();
        const QFontMetrics metrics(table->font());
        const LiveTableModel &m = *view->dataModel();
        // Every cell text, time column included, must fit strictly inside its column.
        for (int row = 0; row < m.rowCount(); ++row)
            for (int c = 0; c < m.columnCount(); ++c)
                QVERIFY2(metrics.horizontalAdvance(m.cellText(row, c)) < table->columnWidth(c),
                         qPrintable(QString("row %1 column %2: %3").arg(row).arg(c).arg(m.cellText(row, c))));
        // A column never shrinks, nor grows for a text no longer than before.
        QCOMPARE(table->columnWidth(1), firstValueWidth);
        QVERIFY(table->columnWidth(2) > firstValueWidth);
    }

    // Scrolled to its newest row, the live table shows whole rows: the top
    // row starts at the top of the view (not cut under the header) and the
    // newest row ends inside it, whatever height the table has.
    void rowsShowWhole_data()
    {
        QTest::addColumn<int>("height");
        for (int h : {200, 213, 227, 241})
            QTest::newRow(qPrintable(QString::number(h))) << h;
    }
    // Heights that are probably not whole multiples of a row height, so a partly shown row would
    // appear if the view scrolled by pixels instead of whole rows.
    void rowsShowWhole()
    {
        QFETCH(int, height);
        SettingsRecord s = settings(2);
        auto view = chartTab(s, {channel("1-CH1", "℃")});
        LiveTable *table = view->dataTable();
        table->setFixedHeight(height);
        view->resize(900, 700);
        view->show();
        // Waiting for exposure gives the viewport its real geometry before any position is
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        const QDateTime t0(QDate(2026, 5, 1), QTime(9, 0));
        for (int i = 0; i < 30; ++i) {
            view->addSample(t0.addSecs(i), {20.0 + i});
            // Lets the view apply the scroll to the newest row before its positions are read.
            QApplication::processEvents();
            const int rows = table->model()->rowCount();
            const int top = table->rowAt(0);
            QVERIFY(top >= 0);
            // rowAt(0) is the row under the viewport's top edge; its top at 0 means it is not cut
            // under the header.
            QCOMPARE(table->rowViewportPosition(top), 0);
            const int last = rows - 1;
            QVERIFY2(table->rowViewportPosition(last) >= 0
                         && table->rowViewportPosition(last) + table->rowHeight(last) <= table->viewport()->height(),
                     qPrintable(QString("sample %1").arg(i)));
        }
    }

    // Later samples that fall inside the range set by the first leave the stored time range as it
    // is.
    void chartRangesSetOnlyByTheFirstSample()
    {
        SettingsRecord s = settings();
        auto view = chartTab(s, {channel("1-CH1", "℃")});
        const QDateTime t0(QDate(2026, 5, 1), QTime(9, 0));
        view->addSample(t0, {20});
        view->addSample(t0.addSecs(3), {21});
        // Set from the first sample (ten seconds ahead), not moved by the second.
        const ChartView::StoredRanges r = view->chartView()->storedRanges();
        QCOMPARE(r.timeMin, t0);
        // The first sample at t0 sets the time range from t0 to t0 plus ten seconds; the second,
        // at plus three seconds, lies inside it.
        QCOMPARE(r.timeMax, t0.addSecs(10));
    }

    // The legend's names are no items to select, yet read well: the text of
    // every name drawn at least 4.5:1 against the cell it is drawn on (the
    // disabled grey of an item without flags is about 1.9:1 on white).
    void legendNamesAreReadable()
    {
        SettingsRecord s = settings();
        // Twelve rows are more than the legend may show at once, so some rows can lie out of
        // sight.
        QList<ProjectChannel> twelve;
        for (int i = 1; i <= 12; ++i)
            twelve << channel(QString("1-CH%1").arg(i), "℃");
        auto view = chartTab(s, twelve);
        view->resize(1000, 1000);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        QTableWidget *legend = view->legendTable();
        const QImage picture = legend->viewport()->grab().toImage();
        int measured = 0;
        for (int row = 0; row < legend->rowCount(); ++row) {
            QTableWidgetItem *name = legend->item(row, 2);
            QCOMPARE(name->flags(), Qt::NoItemFlags);
            const QRect cell = legend->visualItemRect(name) & picture.rect();
            // Rows shown only in part are skipped, since their cell rectangle has been cut to the
            // grabbed picture.
            if (cell.height() < legend->rowHeight(row))
                continue; // scrolled out of sight
            // The cell's background is its right edge (the names are short);
            // the text is the pixel of most contrast to it.
            const QRgb background = picture.pixel(cell.right() - 1, cell.center().y());
            // 1 is the ratio of any colour to itself, the least a cell can give.
            double contrast = 1;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    contrast = qMax(contrast, ChartColours::contrastRatio(picture.pixel(x, y), background));
            QVERIFY2(contrast >= 4.5, qPrintable(QString("%1: %2").arg(name->text()).arg(contrast)));
            ++measured;
        }
        // At least six names must be fully visible and measured, so the check cannot pass on an
        // empty or hidden legend.
        QVERIFY(measured >= 6);
    }

    void legendTicks()
    {
        SettingsRecord s = settings();
        auto view = chartTab(s, mixedProject());
        ChartView *chart = view->chartView();
        QTableWidget *legend = view->legendTable();
        // The ticked icon's cache key, compared later to see that unticking swapped the icon.
        const qint64 checkedKey = legend->item(1, 0)->icon().cacheKey();
        // The colour and the name do nothing.
        view->pt_Chart_clicked(1, 1);
        view->pt_Chart_clicked(1, 2);
        QVERIFY(chart->isSeriesShown(1));
        // Emitting the legend's cellClicked signal on column 0 toggles the series; the tick is
        // shown by the icon alone, the text stays empty.
        legend->cellClicked(1, 0);
        QCOMPARE(view->shownSeries(), QList<bool>({true, false, true}));
        QVERIFY(!chart->isSeriesShown(1));
        QVERIFY(legend->item(1, 0)->icon().cacheKey() != checkedKey);
        QVERIFY(legend->item(1, 0)->text().isEmpty());
        legend->cellClicked(1, 0);
        QVERIFY(chart->isSeriesShown(1));
        // Ticking boxes never changes the button's label; only pressing the button does.
        QCOMPARE(view->allButton()->text(), QStringLiteral("全选"));

        // "全选" only turns into "全不选" while all are shown; the next press hides all.
        view->allButton()->click();
        QCOMPARE(view->allButton()->text(), QStringLiteral("全不选"));
        QCOMPARE(view->shownSeries(), QList<bool>({true, true, true}));
        view->allButton()->click();
        QCOMPARE(view->allButton()->text(), QStringLiteral("全选"));
        QCOMPARE(view->shownSeries(), QList<bool>({false, false, false}));
        QVERIFY(!chart->isSeriesShown(0) && !chart->isSeriesShown(2));
        // With one series shown again, pressing the button shows all three, whatever was ticked
        // before.
        legend->cellClicked(2, 0);
        view->allButton()->click();
        QCOMPARE(view->shownSeries(), QList<bool>({true, true, true}));
        QVERIFY(chart->isSeriesShown(0) && chart->isSeriesShown(1) && chart->isSeriesShown(2));
    }

    // The first sample sets the ranges while the button reads "刷新中"; every later sample carries a
    // new maximum (200, 300, 400, 500) and lies 60 s further on, outside the ten-second range, so
    // each mode's effect on both axes shows.
    void refreshModes()
    {
        SettingsRecord s = settings();
        auto view = chartTab(s, {channel("1-CH1", "℃")});
        const QDateTime t0(QDate(2026, 5, 1), QTime(9, 0));
        view->addSample(t0, {20});
        QPushButton *button = view->refreshButton();
        QCOMPARE(button->text(), QStringLiteral("刷新中"));
        const QStringList cycle{"X轴刷新", "Y轴刷新", "停止刷新", "刷新中"};
        // Per mode: does a new extreme move the left axis, does a later time move the time axis?
        const QList<QPair<bool, bool>> follows{{false, true}, {true, false}, {false, false}, {true, true}};
        double value = 100;
        for (int i = 0; i < cycle.size(); ++i) {
            button->click();
            QCOMPARE(button->text(), cycle.at(i));
            // The axis items are fetched again on each pass and their old maxima saved before the
            // sample.
            QtCharts::QValueAxis *left = view->chartView()->leftAxisItem();
            QtCharts::QDateTimeAxis *time = view->chartView()->timeAxisItem();
            const double leftMax = left->max();
            const QDateTime timeMax = time->max();
            value += 100;
            view->addSample(t0.addSecs(60 * (i + 1)), {value});
            QCOMPARE(left->max() != leftMax, follows.at(i).first);
            QCOMPARE(time->max() != timeMax, follows.at(i).second);
        }
    }

    void alarmsByEdition()
    {
        SettingsRecord s = settings(2, true, 0);
        LiveFixtures::RecordingSender sender;
        AlarmMailQueue queue(sender.sender());
        // The mail queue is given before the settings, in the order this test and the one below
        // use.
        auto full = std::make_unique<ParametersChart>(nullptr, Acquisition::Edition::Full);
        full->setMailQueue(&queue);
        full->setSettings(&s, mixedProject());
        const QDateTime t0 = QDateTime::currentDateTime();
        // -1 lies below 1-CH1's "0" and 95 above 1-CH2's "90"; 12 raises nothing, so two audit
        // rows in "kind|text" form.
        full->addSample(t0, {-1, 95, 12});
        QCOMPARE(auditRows(), QStringList({"下限报警|1-SN0012-1-CH1低于下限:-1.00",
                                           "上限报警|1-SN0012-1-CH2高于上限:95.00"}));
        // Mails go out on the queue's worker; waiting for it to go idle lets the recording sender
        // show both, one per alarm.
        QVERIFY(queue.waitIdle(5000));
        QCOMPARE(sender.mails().size(), 2);

        // The lite view checks no limit and mails nothing, whatever the switches say.
        auto lite = chartTab(s, mixedProject(), Acquisition::Edition::Lite);
        QVERIFY(!lite->alarms());
        lite->addSample(t0, {-1, 95, 12});
        QCOMPARE(auditRows().size(), 2);
        QCOMPARE(lite->dataModel()->rowCount(), 1);
        QCOMPARE(sender.mails().size(), 2);
    }

    void unreachableMailServerDoesNotHoldTheDisplay()
    {
        // A server that accepts and never answers: every reply wait of the
        // sender runs out, on the mail worker.
        QTcpServer silent;
        // Listens on a free local port that accepts connections but never writes a greeting.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        {
            QSettings ini(MailAccount::configFile(), QSettings::IniFormat);
            ini.setValue("Mail/Server", "127.0.0.1");
            ini.setValue("Mail/Port", silent.serverPort());
            ini.setValue("Mail/Account", "alarm@daq.test");
        }
        QVERIFY(MailAccount::storeAuthorizationCode("code"));
        // A short pause between retries keeps the test's total run time down.
        Timing::override(Timing::AlarmMailRetryPause, 50);
        // A display held by the sender would wait at least this long for the
        // server's greeting; a sample's own work (its audit rows on a busy
        // disk) takes far less.
        Timing::override(Timing::SmtpReplyWait, 2 * TestSupport::AtOnceMs);
        AlarmMailQueue queue;
        SettingsRecord s = settings(2, true, 0);
        auto view = std::make_unique<ParametersChart>();
        view->setMailQueue(&queue);
        view->setSettings(&s, mixedProject());
        const QDateTime t0 = QDateTime::currentDateTime();
        QElapsedTimer t;
        for (int i = 0; i < 3; ++i) {
            t.start();
            view->addSample(t0.addSecs(i), {-1, 95, 12});
            // Each sample returns within AtOnceMs, even while every mail waits on the silent
            // server.
            QVERIFY2(t.elapsed() < TestSupport::AtOnceMs, qPrintable(QString::number(t.elapsed())));
        }
        QCOMPARE(view->dataModel()->rowCount(), 3);
        // Three samples with two alarms each: six audit rows.
        QCOMPARE(auditRows().size(), 6);
        // The view may go while mails are still being tried.
        view.reset();
        // A shorter reply wait lets the later attempts run out sooner; waitIdle still allows up to
        // a minute.
        Timing::override(Timing::SmtpReplyWait, 100);
        QVERIFY(queue.waitIdle(60000));
        // None of the six mails is delivered: each ends counted either as failed or as dropped.
        QCOMPARE(queue.counts().failed + queue.counts().dropped, 6);
    }
};

// Checks the statistics tab alone: its header per unit group and the nine figures a sample gives
// for each group.
class TstParametersStatistics : public QObject
{
    Q_OBJECT

private slots:
    void header()
    {
        ParametersStatistics one;
        one.setChannels(2, {"A", "B"}, {"℃", "℃"});
        // One group gives the time column plus nine statistics: 10 columns.
        QCOMPARE(one.model()->columnCount(), 10);
        QCOMPARE(headers(*one.model()),
                 QStringList({"采集时间", "最大值(℃)", "最大值通道(℃)", "最小值(℃)", "最小值通道(℃)", "平均值(℃)",
                              "最大-最小(℃)", "最大-平均(℃)", "平均-最小(℃)", "标准差(℃)"}));
        // Two units: the temperature group first, whatever the channel order,
        // in the same order as the live view's groups.
        ParametersStatistics two;
        two.setChannels(2, {"H", "T"}, {"%RH", "℃"});
        // Two groups give 1 + 2 × 9 = 19 columns; column 18 is the last statistic of the second,
        // %RH, group.
        QCOMPARE(two.model()->columnCount(), 19);
        QCOMPARE(two.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("最大值(℃)"));
        QCOMPARE(two.model()->headerData(18, Qt::Horizontal).toString(), QStringLiteral("标准差(%RH)"));
        SettingsRecord s = settings();
        ParametersChart chart;
        chart.setSettings(&s, {channel("H", "%RH"), channel("T", "℃")});
        // A live view given the same channels in the same order must order its groups exactly as
        // the statistics tab does.
        QCOMPARE(two.groupUnits(), chart.groupUnits());
    }

    // Cells per group: maximum, its channel, minimum, its channel, mean, max-min, max-mean,
    // mean-min and population standard deviation; e.g. 20, 22, 21 give mean 21 and sqrt((1 + 1 +
    // 0) / 3) = 0.8165.
    void rows_data()
    {
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QStringList>("cells"); // columns 1 ..
        // Nine empty cells: a group without any number shows no statistics.
        const QStringList empty9{"", "", "", "", "", "", "", "", ""};
        QTest::newRow("20 22 21") << QStringList{"℃", "℃", "℃"} << QList<double>{20, 22, 21}
                                  << QStringList{"22.0000", "C2", "20.0000", "C1", "21.0000", "2.0000", "1.0000",
                                                 "1.0000", "0.8165"};
        // A tie for the maximum names the first channel, C1. Mean 64 / 3 = 21.3333; squared
        // deviations 0.4444 + 1.7778 + 0.4444 = 2.6667, over 3 and rooted, give 0.9428.
        QTest::newRow("tie for the maximum") << QStringList{"℃", "℃", "℃"} << QList<double>{22, 20, 22}
                                             << QStringList{"22.0000", "C1", "20.0000", "C2", "21.3333", "2.0000",
                                                            "0.6667", "1.3333", "0.9428"};
        // The ℃ group has only NaN, so its nine cells are empty; the V group's NaN is skipped and
        // 3.5 alone is its maximum, minimum and mean, with all spreads zero.
        QTest::newRow("single value") << QStringList{"℃", "V", "V"} << QList<double>{NaN, 3.5, NaN}
                                      << empty9 + QStringList{"3.5000", "C2", "3.5000", "C2", "3.5000", "0.0000",
                                                              "0.0000", "0.0000", "0.0000"};
        // ℃ comes first though %RH is the first channel: ℃ holds 20 and 30 (mean 25, deviation 5),
        // %RH holds 40 and 60 (mean 50, deviation 10).
        QTest::newRow("groups by unit, not by order")
            << QStringList{"%RH", "℃", "%RH", "℃"} << QList<double>{40, 20, 60, 30}
            << QStringList{"30.0000", "C4", "20.0000", "C2", "25.0000", "10.0000", "5.0000", "5.0000", "5.0000",
                           "60.0000", "C3", "40.0000", "C1", "50.0000", "20.0000", "10.0000", "10.0000", "10.0000"};
        // The mean of equal values lies a rounding error above them: no "-0.0000".
        QTest::newRow("equal values") << QStringList{"℃", "℃", "℃"} << QList<double>{0.1, 0.1, 0.1}
                                      << QStringList{"0.1000", "C1", "0.1000", "C1", "0.1000", "0.0000", "0.0000",
                                                     "0.0000", "0.0000"};
        // A single channel whose reading is NaN leaves the whole group empty.
        QTest::newRow("no number at all") << QStringList{"℃"} << QList<double>{NaN} << empty9;
    }
    void rows()
    {
        QFETCH(QStringList, units);
        QFETCH(QList<double>, values);
        QFETCH(QStringList, cells);
        QStringList names;
        for (int i = 0; i < units.size(); ++i)
            names << "C" + QString::number(i + 1);
        ParametersStatistics stats;
        // With 4 as the first argument the statistics show four decimals, as in "22.0000".
        stats.setChannels(4, names, units);
        // Five milliseconds check the zero-padded ".005" in the time column.
        const QDateTime t(QDate(2026, 5, 1), QTime(9, 30, 0, 5));
        stats.addSample(t, values);
        const LiveTableModel &m = *stats.model();
        QCOMPARE(m.cellText(0, 0), QStringLiteral("2026-05-01 09:30:00.005"));
        QCOMPARE(rowTexts(m, 0), cells);
        QCOMPARE(m.data(m.index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }
};

DAQ_TEST_CLASS(TstParametersChart)
DAQ_TEST_CLASS(TstParametersStatistics)
#include "tst_parameterschart.moc"
