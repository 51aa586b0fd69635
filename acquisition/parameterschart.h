#pragma once

#include "acquisitionrecords.h"
#include "livetable.h"
#include "chart/livevalues.h"

#include "store/records.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class AlarmMailQueue;
class ChartView;
class ProjectAlarms;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
struct SettingsRecord;

// The result tab of one project during an online run: the live data table
// (the newest LiveView::MaxRows samples, the largest value of each unit group
// red and the smallest green), the trend chart with its legend (tick a
// channel to show or hide it, all at once with the select-all button) and the
// refresh button that cycles the chart's automatic scrolling and scaling.
//
// In the full edition every displayed sample is also checked against each
// channel's alarm limits (ProjectAlarms): alarms go into the audit log and, by
// the alarm e-mail settings, to the mail queue. The lite edition has no alarms
// and reads no e-mail settings.
//
// Feeding, on the GUI thread, once per displayed sample:
//
//     const QList<double> values = LiveView::readingValues(texts);
//     chartTab->addSample(time, values, texts);
//     statisticsTab->addSample(time, values);
class ParametersChart : public QWidget
{
    Q_OBJECT

public:
    explicit ParametersChart(QWidget *parent = nullptr, Acquisition::Edition edition = Acquisition::Edition::Full);
    ~ParametersChart() override;

    // Once, right after construction: the project's channels in their order.
    // Copies what the view needs from `settings` (decimals, the run's devices
    // and, in the full edition, the alarm e-mail settings) and builds the
    // table, the chart and the legend.
    void setSettings(SettingsRecord *settings, QList<ProjectChannel> channels);

    // One displayed sample: one value per channel in channel order, NaN for a
    // reading that is not a number; `texts` (optional) are the readings as
    // received, shown in the table where the value is not a number.
    void addSample(QDateTime time, QList<double> values, QStringList texts = QStringList());

    // Tests: the full edition's mail queue (the program's own by default); set
    // before setSettings.
    void setMailQueue(AlarmMailQueue *queue) { m_mailQueue = queue; }

    // Read access for the run and for tests.
    ChartView *chartView() const { return chart; }
    const LiveTableModel *dataModel() const { return tableWidget_Data->liveModel(); }
    LiveTable *dataTable() const { return tableWidget_Data; }
    QTableWidget *legendTable() const { return tableWidget_Chart; }
    QPushButton *allButton() const { return pushButton_All; }
    QPushButton *refreshButton() const { return pushButton_Renovate; }
    QList<bool> shownSeries() const { return seriesShown; }
    QStringList groupUnits() const { return unitGroups; }
    ProjectAlarms *alarms() const { return m_alarms.get(); }

public slots:
    void pt_All_clicked();
    void pt_Renovate_clicked();
    void pt_Chart_clicked(int row, int column);

private:
    void setupUi();
    void addRow(const QDateTime &time, const QList<double> &values, const QStringList &texts);
    void buildLegend();
    void setLegendTick(int row, bool shown);

    // How the chart follows new samples; a press of the refresh button moves
    // to the next mode, the button names the mode in force.
    enum class RefreshMode { Both, TimeOnly, ValuesOnly, Stopped };
    QString refreshText(RefreshMode mode) const;

    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout_DataName = nullptr;
    QLabel *label = nullptr;
    QHBoxLayout *horizontalLayout_Data = nullptr;
    LiveTable *tableWidget_Data = nullptr;
    QHBoxLayout *horizontalLayout_ChartName = nullptr;
    QLabel *label_ChartName = nullptr;
    QHBoxLayout *horizontalLayout_ChartMain = nullptr;
    QHBoxLayout *horizontalLayout_Chart = nullptr;
    QVBoxLayout *verticalLayout_Chart = nullptr;
    QTableWidget *tableWidget_Chart = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QPushButton *pushButton_All = nullptr;
    QPushButton *pushButton_Renovate = nullptr;

    Acquisition::Edition m_edition;
    RefreshMode refreshMode = RefreshMode::Both;
    // The all button's next press shows every channel ("全选"), or hides them ("全不选").
    bool allShowsNext = true;
    QList<bool> seriesShown;
    QList<bool> onLeftAxis;
    int decimals = 0;
    int channelCount = 0;
    QStringList unitGroups; // two entries: the first group's unit, the second's (empty with one unit)
    LiveView::UnitGrouping m_grouping;
    ChartView *chart = nullptr;
    QList<DeviceRecord> devices;
    QList<ProjectChannel> channels;
    std::unique_ptr<ProjectAlarms> m_alarms; // full edition only
    AlarmMailQueue *m_mailQueue = nullptr;
};
