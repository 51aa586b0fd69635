/*
 * Shows one project's live samples as a table, a trend chart and a legend, and raises alarms in
 * the full edition. setSettings must run first: it splits the channels into at most two unit
 * groups, creates the chart, builds the legend from the chart's series colours and sets the table
 * columns. Each addSample then adds a table row with its group extremes coloured, hands the values
 * to the alarms and appends a chart point. seriesShown, the legend rows and the chart's series
 * share one index per channel. The legend clicks and the two buttons change only what is shown and
 * how the chart follows new samples.
 */
#include "parameterschart.h"

#include "chart/chartview.h"
#include "projectalarms.h"

#include "store/settingsrecord.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Icons of the legend's first column; the column's icon is the only record on screen of whether a
// channel is shown.
const QString CheckedIcon = QStringLiteral(":/KWD4100/Image/Checkbox_checked.png");
const QString UncheckedIcon = QStringLiteral(":/KWD4100/Image/Checkbox_unchecked.png");

// Builds a named horizontal layout; a negative margin leaves the layout's default margins
// untouched.
QHBoxLayout *row(const char *name, int spacing, int margins)
{
    auto *l = new QHBoxLayout();
    l->setObjectName(QLatin1String(name));
    l->setSpacing(spacing);
    if (margins >= 0)
        l->setContentsMargins(margins, margins, margins, margins);
    return l;
}

} // namespace

// The edition is kept for setSettings, which creates the alarms only for the full edition.
ParametersChart::ParametersChart(QWidget *parent, Acquisition::Edition edition)
    : QWidget(parent), m_edition(edition)
{
    setupUi();
    // The legend: tick, colour and name of each channel.
    tableWidget_Chart->setColumnCount(3);
    tableWidget_Chart->setShowGrid(false);
    tableWidget_Chart->horizontalHeader()->setVisible(false);
    tableWidget_Chart->verticalHeader()->setVisible(false);
    tableWidget_Chart->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidget_Chart->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The tick and colour columns are 13 pixels wide to fit the icon and the 13-pixel swatch; the
    // name column takes the rest.
    tableWidget_Chart->setColumnWidth(0, 13);
    tableWidget_Chart->setColumnWidth(1, 13);
    tableWidget_Chart->setColumnWidth(2, 60);
    tableWidget_Chart->horizontalHeader()->setStretchLastSection(true);
}

ParametersChart::~ParametersChart() = default;

void ParametersChart::setupUi()
{
    setObjectName(QStringLiteral("ParametersChart"));
    resize(1005, 704);
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));
    setWindowTitle(QStringLiteral("ParametersChart"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(3);
    verticalLayout->setContentsMargins(5, 5, 5, 5);

    horizontalLayout_DataName = row("horizontalLayout_DataName", 6, 3);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setText(tr("实时数据"));
    horizontalLayout_DataName->addWidget(label);
    verticalLayout->addLayout(horizontalLayout_DataName);

    horizontalLayout_Data = row("horizontalLayout_Data", 6, 3);
    tableWidget_Data = new LiveTable(this);
    tableWidget_Data->setObjectName(QStringLiteral("tableWidget_Data"));
    tableWidget_Data->setStyleSheet(QStringLiteral("font: 11pt \"宋体\";"));
    horizontalLayout_Data->addWidget(tableWidget_Data);
    // Stretch 1 here against 2 for the chart row gives the chart area twice the data table's share
    // of the height.
    verticalLayout->addLayout(horizontalLayout_Data, 1);

    horizontalLayout_ChartName = row("horizontalLayout_ChartName", 6, 3);
    label_ChartName = new QLabel(this);
    label_ChartName->setObjectName(QStringLiteral("label_ChartName"));
    label_ChartName->setText(tr("趋势图"));
    horizontalLayout_ChartName->addWidget(label_ChartName);
    verticalLayout->addLayout(horizontalLayout_ChartName);

    horizontalLayout_ChartMain = row("horizontalLayout_ChartMain", 5, 3);
    horizontalLayout_Chart = row("horizontalLayout_Chart", 0, 0);
    // The chart's layout gets stretch 4 while the legend column gets none and is capped at 200
    // pixels, so extra width goes to the chart.
    horizontalLayout_ChartMain->addLayout(horizontalLayout_Chart, 4);
    verticalLayout_Chart = new QVBoxLayout();
    verticalLayout_Chart->setObjectName(QStringLiteral("verticalLayout_Chart"));
    verticalLayout_Chart->setSpacing(6);
    tableWidget_Chart = new QTableWidget(this);
    tableWidget_Chart->setObjectName(QStringLiteral("tableWidget_Chart"));
    tableWidget_Chart->setMaximumWidth(200);
    tableWidget_Chart->setStyleSheet(QStringLiteral("font: 10pt \"宋体\";"));
    verticalLayout_Chart->addWidget(tableWidget_Chart);
    horizontalLayout = row("horizontalLayout", 6, -1);
    pushButton_All = new QPushButton(this);
    pushButton_All->setObjectName(QStringLiteral("pushButton_All"));
    pushButton_All->setText(tr("全选"));
    pushButton_Renovate = new QPushButton(this);
    pushButton_Renovate->setObjectName(QStringLiteral("pushButton_Renovate"));
    // refreshMode starts as Both, so the button first names that mode.
    pushButton_Renovate->setText(refreshText(refreshMode));
    horizontalLayout->addWidget(pushButton_All);
    horizontalLayout->addWidget(pushButton_Renovate);
    verticalLayout_Chart->addLayout(horizontalLayout);
    horizontalLayout_ChartMain->addLayout(verticalLayout_Chart);
    verticalLayout->addLayout(horizontalLayout_ChartMain, 2);

    connect(tableWidget_Chart, &QTableWidget::cellClicked, this, &ParametersChart::pt_Chart_clicked);
    connect(pushButton_Renovate, &QPushButton::clicked, this, &ParametersChart::pt_Renovate_clicked);
    connect(pushButton_All, &QPushButton::clicked, this, &ParametersChart::pt_All_clicked);
}

void ParametersChart::setSettings(SettingsRecord *settings, QList<ProjectChannel> projectChannels)
{
    // channelCount fixes how many cells each table row has and how many legend rows are built.
    channelCount = projectChannels.size();
    channels = projectChannels;
    // Without a record, decimals stays 0, the device list stays empty and no alarms are made.
    if (settings) {
        decimals = settings->dataAccuracy;
        devices = settings->selectedDevices;
        if (m_edition == Acquisition::Edition::Full)
            m_alarms = std::make_unique<ProjectAlarms>(*settings, channels, m_mailQueue);
    }

    QStringList names, units, titles;
    for (const ProjectChannel &c : channels) {
        names << c.name;
        units << c.unit;
        titles << c.name + QLatin1Char('(') + c.unit + QLatin1Char(')');
    }
    // The units are split into at most two groups; the first group's unit labels one value axis
    // and the second's the other, empty when all channels share a unit.
    m_grouping = LiveView::UnitGrouping::of(units);
    unitGroups = QStringList{m_grouping.unit(0), m_grouping.unit(1)};
    // One flag per channel: true puts its series on the axis of the first unit group.
    onLeftAxis = m_grouping.inFirstGroup;

    chart = new ChartView();
    horizontalLayout_Chart->addWidget(chart);
    // The chart must exist before buildLegend, which reads each series' colour from it.
    chart->setupLiveChart(names, unitGroups.at(0), unitGroups.at(1), onLeftAxis, decimals);
    buildLegend();

    // The first column is the sample time, then one column per channel titled "name(unit)".
    tableWidget_Data->setColumns(QStringList{tr("采集时间")} + titles, decimals);
}

void ParametersChart::addSample(QDateTime time, QList<double> values, QStringList texts)
{
    // The row count is read before the row is added, so only the first sample of the run sees zero
    // and sets the chart's starting ranges.
    const int before = dataModel()->rowCount();
    addRow(time, values, texts);
    // Alarms are checked even before the chart exists.
    if (m_alarms)
        m_alarms->checkSample(values);
    // Before setSettings there is no chart, and the sample only reaches the table and the alarms.
    if (!chart)
        return;
    chart->appendPoint(time, values);
    if (before == 0)
        chart->initRanges(time, values);
}

void ParametersChart::addRow(const QDateTime &time, const QList<double> &values, const QStringList &texts)
{
    // Every row has exactly channelCount cells: a missing value becomes NaN, and extra values are
    // dropped.
    QVector<LiveTableModel::Cell> cells(channelCount);
    for (int i = 0; i < channelCount; ++i) {
        LiveTableModel::Cell &cell = cells[i];
        cell.value = values.value(i, std::numeric_limits<double>::quiet_NaN());
        // A value that is not finite shows the received text instead; example: values {1.5, NaN}
        // with texts {"1.5", "ERR"} show 1.5 and ERR. A missing text leaves the cell empty.
        if (!std::isfinite(cell.value))
            cell.text = texts.value(i);
    }
    // The largest value of each group red, then its smallest green: where one
    // channel is both (all values of the group equal) it ends green.
    const auto figures = LiveView::groupFigures(values, m_grouping);
    for (const LiveView::GroupFigures &g : figures) {
        // A negative channel index means the group has no channel to mark.
        if (g.maxChannel >= 0)
            cells[g.maxChannel].ink = LiveTableModel::Ink::Red;
        if (g.minChannel >= 0)
            cells[g.minChannel].ink = LiveTableModel::Ink::Green;
    }
    tableWidget_Data->appendRow(time, std::move(cells));
}

void ParametersChart::buildLegend()
{
    // Rebuilt from nothing, with every channel shown, matching the ticked icon each row gets
    // below.
    seriesShown.clear();
    tableWidget_Chart->setRowCount(0);
    for (int i = 0; i < channelCount; ++i) {
        seriesShown.append(true);
        QColor colour;
        // The colour is filled in by the chart for series i, so the swatch matches the line drawn.
        chart->seriesColor(i, colour);
        auto *swatch = new QLabel();
        swatch->setStyleSheet(QStringLiteral("QLabel{background-color:rgb(%1,%2,%3);}")
                                  .arg(colour.red())
                                  .arg(colour.green())
                                  .arg(colour.blue()));
        // A 13 by 3 swatch looks like a short line in the series' colour.
        swatch->setMaximumSize(13, 3);
        auto *holder = new QWidget();
        auto *holderLayout = new QHBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        holderLayout->addWidget(swatch, 0, Qt::AlignCenter);

        tableWidget_Chart->insertRow(i);
        tableWidget_Chart->setItem(i, 0, new QTableWidgetItem(QIcon(CheckedIcon), QString()));
        tableWidget_Chart->setCellWidget(i, 1, holder);
        // The name is no item to select, yet drawn in the table's text colour,
        // not in the grey of a disabled item.
        auto *name = new QTableWidgetItem(channels.at(i).name);
        name->setFlags(Qt::NoItemFlags);
        name->setForeground(tableWidget_Chart->palette().brush(QPalette::Active, QPalette::Text));
        tableWidget_Chart->setItem(i, 2, name);
    }
    tableWidget_Chart->resizeColumnsToContents();
}

void ParametersChart::setLegendTick(int row, bool shown)
{
    // seriesShown must stay in step with the chart; both legend slots read it to decide what to
    // toggle.
    seriesShown[row] = shown;
    if (shown)
        chart->showSeries(row);
    else
        chart->hideSeries(row);
    // The item is replaced, not edited, to swap its icon.
    tableWidget_Chart->setItem(row, 0, new QTableWidgetItem(QIcon(shown ? CheckedIcon : UncheckedIcon), QString()));
}

void ParametersChart::pt_Chart_clicked(int row, int column)
{
    // Only a click on the tick column toggles a channel; clicks on the swatch or the name do
    // nothing.
    if (column != 0 || row < 0 || row >= seriesShown.size())
        return;
    setLegendTick(row, !seriesShown.at(row));
}

void ParametersChart::pt_All_clicked()
{
    // The button names what the next press does not: under "全选" (all shown
    // at the start) a press shows every hidden channel and offers "全不选".
    const bool showAll = allShowsNext;
    // Trace: the first press has showAll true, shows every hidden channel and relabels the button;
    // the second press has showAll false and hides every shown one.
    allShowsNext = !showAll;
    pushButton_All->setText(showAll ? tr("全不选") : tr("全选"));
    // Only channels not yet in the wanted state are touched, so a shown channel is not shown
    // again.
    for (int i = 0; i < seriesShown.size(); ++i)
        if (seriesShown.at(i) != showAll)
            setLegendTick(i, showAll);
}

QString ParametersChart::refreshText(RefreshMode mode) const
{
    switch (mode) {
    case RefreshMode::Both:
        return tr("刷新中");
    case RefreshMode::TimeOnly:
        return tr("X轴刷新");
    case RefreshMode::ValuesOnly:
        return tr("Y轴刷新");
    case RefreshMode::Stopped:
        break;
    }
    // Stopped leaves the switch and gets this text; any value outside the four cases would get it
    // too.
    return tr("停止刷新");
}

void ParametersChart::pt_Renovate_clicked()
{
    // Both axes follow, then the time axis alone, then the value axes alone,
    // then neither, and around again.
    switch (refreshMode) {
    case RefreshMode::Both:
        refreshMode = RefreshMode::TimeOnly;
        break;
    case RefreshMode::TimeOnly:
        refreshMode = RefreshMode::ValuesOnly;
        break;
    case RefreshMode::ValuesOnly:
        refreshMode = RefreshMode::Stopped;
        break;
    case RefreshMode::Stopped:
        refreshMode = RefreshMode::Both;
        break;
    }
    // Example: from Both a press moves to TimeOnly, so the time axis scrolls while the value axes
    // stop rescaling.
    const bool scrollX = refreshMode == RefreshMode::Both || refreshMode == RefreshMode::TimeOnly;
    const bool scaleY = refreshMode == RefreshMode::Both || refreshMode == RefreshMode::ValuesOnly;
    // Before setSettings there is no chart; the mode and the button text still advance.
    if (chart)
        chart->setAutoRefresh(scrollX, scaleY);
    pushButton_Renovate->setText(refreshText(refreshMode));
}
