/*
 * Runs the project report page. Its widgets are built in code, with the axis-range and marker-line
 * rows only when the Features ask for them. The page lists stored projects in a tree and shows one
 * project's samples on a chart. The samples are read on a worker (m_viewWork) behind a cancellable
 * progress box, and the result lands in m_viewed. The viewed copy feeds the display ranges, the
 * marker lines and a report run. A simple workbook export and project deletion start from the
 * tree's context menu. Reports and exports share m_work, so only one runs at a time. setSettings
 * must create the chart before any view.
 */
#include "verificationreport.h"

#include "projecttree.h"
#include "reportrun.h"
#include "verificationreportexport.h"

#include "chart/chartview.h"
#include "widgets/form.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"
#include "store/timing.h"
#include "store/utilities.h"

#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>

namespace {

// Shared by the date-time edits and the texts of the marker messages.
const QString EditTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The longest marker-line remark, in UTF-16 code units.
constexpr int MaxRemarkLength = 6;

// Creates a widget owned by `parent`, named for lookup.
template <typename W>
W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QDateTimeEdit *dateTimeEdit(QWidget *parent, const char *name)
{
    auto *e = named<QDateTimeEdit>(parent, name);
    e->setDisplayFormat(EditTimeFormat);
    return e;
}

QLineEdit *rangeEdit(QWidget *parent, const char *name)
{
    auto *e = named<QLineEdit>(parent, name);
    e->setMaximumWidth(80);
    return e;
}

// A layout without a parent; the grid takes ownership when it is added.
QHBoxLayout *row(const char *name)
{
    auto *layout = new QHBoxLayout();
    layout->setObjectName(QLatin1String(name));
    return layout;
}

// An expanding spacer that keeps a row's widgets to its left.
QSpacerItem *stretch()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

} // namespace

VerificationReport::VerificationReport(QWidget *parent)
    : VerificationReport(Features(), parent)
{
}

// setupUi must run first, because showRightRange and loadProjectTree use its widgets. The worker
// results of reports and exports arrive through MessageBox_signals, handled by MessageBox_slots.
// The menu gets its actions on first use, in contextMenuEvent.
VerificationReport::VerificationReport(const Features &features, QWidget *parent)
    : QWidget(parent)
    , m_features(features)
{
    setupUi();
    m_hintTitle = tr("提示");
    m_warningTitle = tr("警告");
    connect(this, &VerificationReport::MessageBox_signals, this, &VerificationReport::MessageBox_slots);
    m_menu = new QMenu(this);
    m_viewAction = new QAction(tr("查看项目"), this);
    m_exportAction = new QAction(tr("简单导出"), this);
    m_deleteAction = new QAction(tr("删除项目"), this);
    connect(m_menu, &QMenu::triggered, this, &VerificationReport::onGrpMenuTriggered);
    showRightRange(false);
    loadProjectTree(QString());
}

VerificationReport::~VerificationReport() = default;

void VerificationReport::setupUi()
{
    setObjectName(QStringLiteral("VerificationReport"));
    resize(974, 625);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    // Column 0: query row, project tree, information text.
    auto *dataList = new QVBoxLayout();
    dataList->setObjectName(QStringLiteral("verticalLayout_DataList"));
    QHBoxLayout *query = row("horizontalLayout_Query");
    lineEdit_Query = named<QLineEdit>(this, "lineEdit_Query");
    pushButton_Query = named<QPushButton>(this, "pushButton_Query");
    query->addWidget(lineEdit_Query, 2);
    query->addWidget(pushButton_Query, 1);
    dataList->addLayout(query);
    treeWidget_Device = named<QTreeWidget>(this, "treeWidget_Device");
    treeWidget_Device->setMinimumWidth(250);
    treeWidget_Device->setColumnCount(1);
    dataList->addWidget(treeWidget_Device, 1);
    plainTextEdit_Data = named<QPlainTextEdit>(this, "plainTextEdit_Data");
    dataList->addWidget(plainTextEdit_Data, 1);
    // The data list fills column 0 across grid rows 0 to 3, next to the chart, the time row and
    // both optional rows.
    gridLayout->addLayout(dataList, 0, 0, 4, 1);

    verticalLayout_Chart = new QVBoxLayout();
    verticalLayout_Chart->setObjectName(QStringLiteral("verticalLayout_Chart"));
    gridLayout->addLayout(verticalLayout_Chart, 0, 1, 1, 2);

    QHBoxLayout *timeRange = row("horizontalLayout_DisplayRange");
    label_DisplayRange = named<QLabel>(this, "label_DisplayRange");
    dateTimeEdit_DisplayRange1 = dateTimeEdit(this, "dateTimeEdit_DisplayRange1");
    label_DisplayRange1 = named<QLabel>(this, "label_DisplayRange1");
    dateTimeEdit_DisplayRange2 = dateTimeEdit(this, "dateTimeEdit_DisplayRange2");
    pushButton_DisplayRange = named<QPushButton>(this, "pushButton_DisplayRange");
    for (QWidget *w : std::initializer_list<QWidget *>{label_DisplayRange, dateTimeEdit_DisplayRange1,
                                                       label_DisplayRange1, dateTimeEdit_DisplayRange2,
                                                       pushButton_DisplayRange})
        timeRange->addWidget(w);
    timeRange->addItem(stretch());
    gridLayout->addLayout(timeRange, 1, 1);

    // Rows 2 and 3 of column 1: the rows this variant of the page has.
    int gridRows = 2;
    if (m_features.axisRanges)
        addAxisRangeRow(gridRows++);
    if (m_features.markerLines)
        addMarkerRow(gridRows++);

    toolButton_CalibrationReport = named<QToolButton>(this, "toolButton_CalibrationReport");
    // Enabled once a view has succeeded, by prepareReportOptions.
    toolButton_CalibrationReport->setEnabled(false);
    toolButton_CalibrationReport->setIcon(QIcon(QStringLiteral(":/KWD4100/Image/Import.png")));
    toolButton_CalibrationReport->setIconSize(QSize(60, 60));
    toolButton_CalibrationReport->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The report button spans every row from 1 to the last one. With both features, gridRows is 4
    // and the span is rows 1–3; with neither, it is row 1 only.
    gridLayout->addWidget(toolButton_CalibrationReport, 1, 2, gridRows - 1, 1);

    // Extra height goes to row 0, the chart. Column 1 takes twice the extra width of column 0.
    gridLayout->setRowStretch(0, 1);
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 2);

    connect(pushButton_Query, &QPushButton::clicked, this, &VerificationReport::pt_Query_clicked);
    connect(pushButton_DisplayRange, &QPushButton::clicked, this, &VerificationReport::pt_DisplayRange_clicked);
    connect(toolButton_CalibrationReport, &QToolButton::clicked, this,
            &VerificationReport::pt_CalibrationReport_clicked);
    connect(treeWidget_Device, &QTreeWidget::itemClicked, this, &VerificationReport::treeItemChanged);
    connect(treeWidget_Device, &QTreeWidget::itemDoubleClicked, this, &VerificationReport::treeDoubleChanged);
    retranslateUi();
}

void VerificationReport::addAxisRangeRow(int gridRow)
{
    QHBoxLayout *axisRange = row("horizontalLayout_Range");
    label_LeftRange = named<QLabel>(this, "label_LeftRange");
    lineEdit_LeftRange1 = rangeEdit(this, "lineEdit_LeftRange1");
    label_LeftRange1 = named<QLabel>(this, "label_LeftRange1");
    lineEdit_LeftRange2 = rangeEdit(this, "lineEdit_LeftRange2");
    label_RightRange = named<QLabel>(this, "label_RightRange");
    lineEdit_RightRange1 = rangeEdit(this, "lineEdit_RightRange1");
    label_RightRange1 = named<QLabel>(this, "label_RightRange1");
    lineEdit_RightRange2 = rangeEdit(this, "lineEdit_RightRange2");
    pushButton_Range = named<QPushButton>(this, "pushButton_Range");
    for (QWidget *w : std::initializer_list<QWidget *>{label_LeftRange, lineEdit_LeftRange1, label_LeftRange1,
                                                       lineEdit_LeftRange2, label_RightRange, lineEdit_RightRange1,
                                                       label_RightRange1, lineEdit_RightRange2, pushButton_Range})
        axisRange->addWidget(w);
    axisRange->addItem(stretch());
    gridLayout->addLayout(axisRange, gridRow, 1);
    connect(pushButton_Range, &QPushButton::clicked, this, &VerificationReport::pt_Range_clicked);
}

void VerificationReport::addMarkerRow(int gridRow)
{
    QHBoxLayout *tagging = row("horizontalLayout_TimeTagging");
    label_TimeTagging = named<QLabel>(this, "label_TimeTagging");
    dateTimeEdit_TimeTagging = dateTimeEdit(this, "dateTimeEdit_TimeTagging");
    label_TimeRemarks = named<QLabel>(this, "label_TimeRemarks");
    lineEdit_TimeRemarks = named<QLineEdit>(this, "lineEdit_TimeRemarks");
    // Wide enough for the longest remark, in the window's font.
    Form::keepFitToText(lineEdit_TimeRemarks, QString(MaxRemarkLength, QChar(0x6D4B)));
    pushButton_TimeAdd = named<QPushButton>(this, "pushButton_TimeAdd");
    pushButton_TimeDelete = named<QPushButton>(this, "pushButton_TimeDelete");
    // Enabled by feedChart once a project's span is shown.
    pushButton_TimeAdd->setEnabled(false);
    pushButton_TimeDelete->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{label_TimeTagging, dateTimeEdit_TimeTagging, label_TimeRemarks,
                                                       lineEdit_TimeRemarks, pushButton_TimeAdd,
                                                       pushButton_TimeDelete})
        tagging->addWidget(w);
    tagging->addItem(stretch());
    gridLayout->addLayout(tagging, gridRow, 1);
    connect(pushButton_TimeAdd, &QPushButton::clicked, this, &VerificationReport::pt_TaggingAdd_clicked);
    connect(pushButton_TimeDelete, &QPushButton::clicked, this, &VerificationReport::pt_TaggingDelete_clicked);
}

void VerificationReport::retranslateUi()
{
    setWindowTitle(QStringLiteral("VerificationReport"));
    toolButton_CalibrationReport->setText(tr("报表生成"));
    pushButton_Query->setText(tr("查询"));
    label_DisplayRange->setText(tr("时间设置："));
    label_DisplayRange1->setText(QStringLiteral("-"));
    pushButton_DisplayRange->setText(tr("设定"));
    if (m_features.markerLines) {
        label_TimeTagging->setText(tr("时间轴-标注线设置："));
        label_TimeRemarks->setText(tr("备注："));
        pushButton_TimeAdd->setText(tr("添加"));
        pushButton_TimeDelete->setText(tr("删除"));
    }
    // The axis-range widgets exist only with that feature. The 20–120 texts below stay until a
    // view replaces them with the figures' ranges.
    if (!m_features.axisRanges)
        return;
    label_LeftRange->setText(tr("左轴设置："));
    lineEdit_LeftRange1->setText(QStringLiteral("20"));
    label_LeftRange1->setText(QStringLiteral("-"));
    lineEdit_LeftRange2->setText(QStringLiteral("120"));
    label_RightRange->setText(tr("右轴设置："));
    lineEdit_RightRange1->setText(QStringLiteral("20"));
    label_RightRange1->setText(QStringLiteral("-"));
    lineEdit_RightRange2->setText(QStringLiteral("120"));
    pushButton_Range->setText(tr("设定"));
}

// Creates the chart, which startView and the marker methods use without a null check. The chart's
// tick count is chosen in order: the argument if positive, then the feature's value, then
// ChartView::ReportTimeTicks. Without settings, two decimals are used.
void VerificationReport::setSettings(SettingsRecord *settings, int timeTicks)
{
    m_settings = settings;
    m_chart = new ChartView();
    m_chart->setObjectName(QStringLiteral("chartView_Report"));
    const int ticks = timeTicks > 0 ? timeTicks : m_features.timeTicks;
    m_chart->initReportChart(settings ? settings->dataAccuracy : 2, ticks > 0 ? ticks : ChartView::ReportTimeTicks);
    verticalLayout_Chart->addWidget(m_chart);
}

// The right-axis controls are shown only when the viewed project has a second unit group.
void VerificationReport::showRightRange(bool shown)
{
    if (!m_features.axisRanges)
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{label_RightRange, lineEdit_RightRange1, label_RightRange1,
                                                       lineEdit_RightRange2})
        w->setVisible(shown);
}

// --- Project tree ------------------------------------------------------------

void VerificationReport::loadProjectTree(const QString &filter)
{
    // A failing query leaves the list and the tree empty.
    if (!loadProjects(m_projects, filter))
        m_projects.clear();
    // The tree's project indexes refer to m_projects, and selectedProjectIndex relies on this.
    ProjectTree::fill(treeWidget_Device, m_projects);
}

void VerificationReport::pt_Query_clicked() { loadProjectTree(lineEdit_Query->text()); }

void VerificationReport::treeItemChanged(QTreeWidgetItem *item, int)
{
    ProjectTree::applyClick(treeWidget_Device, item);
}

void VerificationReport::treeDoubleChanged(QTreeWidgetItem *, int) { viewProject(); }

// Any index past the end of m_projects becomes -1, so callers may use at() after checking for a
// negative index.
int VerificationReport::selectedProjectIndex() const
{
    const int index = ProjectTree::selectedIndex(treeWidget_Device);
    return index < m_projects.size() ? index : -1;
}

// --- Viewing -------------------------------------------------------------------

void VerificationReport::viewProject()
{
    const int index = selectedProjectIndex();
    if (index < 0 || viewRunning())
        return;
    ViewedProject next;
    next.project = m_projects.at(index);
    next.selection = ProjectTree::selectionOf(treeWidget_Device, index);
    bool any = false;
    if (!projectHasSamples(next.project.name, any))
        return;
    if (!any) {
        Messages::inform(this, m_hintTitle, tr("当前项目没有采集的数据!"));
        return;
    }
    startView(std::move(next));
}

void VerificationReport::startView(ViewedProject next)
{
    // The samples shown go before the new ones are read, or viewing a second
    // long project would need the memory of both: the chart lets go of them
    // here, and the worker frees them while the new rows are looked up and
    // counted (freeing a long recording takes time), before the new arrays
    // are made.
    auto shown = std::make_shared<SampleArrays>(std::move(m_viewed.samples));
    // The moved-from member is set to a known empty state before the chart lets go of its data.
    m_viewed.samples = SampleArrays();
    m_chart->clearSeries();

    // A new progress object for each view: the worker counts into it while the timer reads it.
    m_viewProgress = std::make_shared<SampleReadProgress>();
    const std::shared_ptr<SampleReadProgress> progress = m_viewProgress;
    const int channels = next.project.channelIds.size();
    // The worker lambda captures only copies, and nothing of the page.
    m_viewWork.start(
        [shown, progress, project = next.project, channels](const DeviceWork::Token &token) {
            DeviceWork::giveWayToTheInterface();
            // The old samples are freed on a thread of their own, in parallel with the start of
            // the read.
            std::thread freeing([shown] {
                *shown = SampleArrays();
                // The freed pages go back to the system before the new arrays
                // are made; the allocator would otherwise keep them for this
                // thread's arena, and a second view would hold two projects'
                // worth.
                malloc_trim(0);
            });
            // readView is given this so that it can wait for the freeing before it makes the new
            // arrays.
            const auto freed = [&freeing] {
                if (freeing.joinable())
                    freeing.join();
            };
            ViewRead read =
                readView(project.name, channels, progress.get(), [&token] { return token.stopRequested(); }, freed);
            // Joined again, in case readView never called it: destroying a joinable std::thread
            // ends the program.
            freed();
            // Start and end times that disagree with the samples are mended
            // here, not on the GUI thread: the write waits for the disk. The
            // page's copy of the record is current after a view, so only a
            // first view or a grown recording gets here; a stored record that
            // was mended meanwhile is left alone.
            read.project = project;
            if (read.outcome == SampleRead::Read && correctProjectTimes(read.project, read.samples)) {
                // The worker writes on a connection of its own, under a unique name, closed at the
                // end of the scope.
                const Database::ScopedConnection db(Database::uniqueName(QStringLiteral("View")));
                read.timesCorrected = updateDifferingProjectTimes(read.project.name, read.project.start,
                                                                  read.project.end, db.name());
            }
            return read;
        },
        [this, next](ViewRead &read) { viewRead(next, read); });

    // The busy box after the read has begun: making it takes a few ms.
    m_viewBusy = new QWaiting(this);
    m_viewBusy->allowCancel(tr("取消"));
    // A cancel only asks for a stop; readView polls the token and returns early.
    connect(m_viewBusy, &QWaiting::cancelRequested, this, [this] { m_viewWork.requestStop(); });
    showViewProgress();
    m_viewBusy->show();
    // Connected on every view. UniqueConnection keeps a single connection, so each tick updates
    // the text once.
    connect(&m_viewProgressTimer, &QTimer::timeout, this, &VerificationReport::showViewProgress, Qt::UniqueConnection);
    m_viewProgressTimer.start(int(Timing::ms(Timing::ReportViewProgressPeriod)));
    // The new project's series and their layout are made while its rows are
    // read (the thread would wait otherwise); its samples join them at the end.
    setupChartSeries(next.project);
    m_chart->settleLayout();
}

// Percent is rows * 100 / total, bounded to 0–100. For example, 500000 of 2000000 rows gives 25. A
// total still at 0 shows 0.
void VerificationReport::showViewProgress()
{
    if (!m_viewBusy || !m_viewProgress)
        return;
    const qint64 total = m_viewProgress->total.load(std::memory_order_relaxed);
    const qint64 rows = m_viewProgress->rows.load(std::memory_order_relaxed);
    const int percent = total > 0 ? int(qBound<qint64>(0, rows * 100 / total, 100)) : 0;
    m_viewBusy->setText(tr("数据加载中...%1%").arg(percent));
}

// Resetting m_viewProgress makes later timer ticks do nothing, even when one is already queued.
void VerificationReport::closeViewBusy()
{
    m_viewProgressTimer.stop();
    if (m_viewBusy) {
        m_viewBusy->close();
        m_viewBusy->deleteLater();
    }
    m_viewProgress.reset();
}

void VerificationReport::viewRead(ViewedProject next, ViewRead &read)
{
    closeViewBusy();
    if (read.outcome != SampleRead::Read || read.samples.isEmpty()) {
        // The samples shown before are gone: the page now views the project
        // without samples (a report refuses it). A read that fails is silent,
        // as is a cancel; samples deleted meanwhile are told.
        m_viewed.project = next.project;
        m_viewed.selection = next.selection;
        m_viewed.samples = SampleArrays();
        m_chart->clearSeries();
        if (read.outcome == SampleRead::Read)
            Messages::inform(this, m_hintTitle, tr("当前项目没有采集的数据!"));
        emit viewFinished();
        return;
    }
    // The page's list keeps the times the store now has, so that a later view
    // of the same project finds nothing to mend; after a failed write it keeps
    // the old ones and the next view tries again.
    if (read.timesCorrected)
        for (ProjectRecord &listed : m_projects)
            if (listed.name == read.project.name) {
                listed.start = read.project.start;
                listed.end = read.project.end;
            }
    next.project = std::move(read.project);
    next.samples = std::move(read.samples);
    m_viewed = std::move(next);
    // The channel count is the length of the selection list.
    showProjectInfo(m_viewed.project, m_viewed.selection.size());
    // The figures and series the worker prepared are used here, so the GUI thread does not go
    // through the samples again.
    feedChart(read.figures, std::move(read.series));
    m_chart->settleLayout();
    // The report options are filled from the new view, which enables the report button.
    prepareReportOptions();
    emit viewFinished();
}

void VerificationReport::showProjectInfo(const ProjectRecord &project, int channelCount)
{
    plainTextEdit_Data->clear();
    for (const QString &line : projectInfoLines(project, channelCount, m_features.channelConfigLine))
        plainTextEdit_Data->appendPlainText(line);
}

// The first unit group goes on the left axis and the second on the right. The right-range controls
// are shown only when a second group exists.
void VerificationReport::setupChartSeries(const ProjectRecord &p)
{
    const QStringList groups = unitGroups(p.channelUnits);
    m_chart->setupReportSeries(p.name, p.channelIds, groups.value(0), groups.value(1),
                               leftAxisFlagsOf(p.channelUnits));
    showRightRange(!groups.value(1).isEmpty());
}

// Without prepared series, figures are computed again here and each series takes its raw points.
void VerificationReport::feedChart()
{
    if (!m_viewed.samples.isEmpty())
        feedChart(channelFigures(m_viewed.samples), {});
}

void VerificationReport::feedChart(const QVector<ChannelFigures> &figures, QVector<ChartSamples> series)
{
    const SampleArrays &samples = m_viewed.samples;
    if (samples.isEmpty())
        return;
    const ProjectRecord &p = m_viewed.project;
    const int n = p.channelIds.size();
    // Figures and ranges take every sample; the chart draws them decimated.
    for (int j = 0; j < n && j < m_chart->numberOfSeries(); ++j) {
        if (j < series.size())
            m_chart->setSeriesSamples(j, std::move(series[j]));
        else
            m_chart->setSeriesPoints(j, samples.times, samples.values.at(j));
    }

    // The record's start and end times, with the first and last sample times passed along.
    const QDateTime start = projectTime(p.start, QDateTime::fromMSecsSinceEpoch(samples.times.constFirst()));
    const QDateTime end = projectTime(p.end, QDateTime::fromMSecsSinceEpoch(samples.times.constLast()));
    dateTimeEdit_DisplayRange1->setDateTime(start);
    dateTimeEdit_DisplayRange2->setDateTime(end);
    if (m_features.markerLines)
        dateTimeEdit_TimeTagging->setDateTime(start);
    m_chart->setTimeRange(start, end);

    const QList<bool> onLeft = m_chart->leftAxisFlags();
    // The ranges, stats and hiding below are skipped unless the chart has one axis flag per
    // channel.
    if (onLeft.size() != n)
        return;
    const AxisRanges r = axisRanges(figures, onLeft);
    if (m_features.axisRanges) {
        // Shown with two decimals, while the chart gets the exact values.
        lineEdit_LeftRange1->setText(QString::number(r.leftMin, 'f', 2));
        lineEdit_LeftRange2->setText(QString::number(r.leftMax, 'f', 2));
        lineEdit_RightRange1->setText(QString::number(r.rightMin, 'f', 2));
        lineEdit_RightRange2->setText(QString::number(r.rightMax, 'f', 2));
    }
    m_chart->setYRanges(r.leftMin, r.leftMax, r.rightMin, r.rightMax);

    QList<ChartStats> stats;
    for (const ChannelFigures &f : figures)
        stats << f.stats;
    m_chart->setSeriesStats(stats);
    // Channels left unchecked, including any beyond the selection's length, stay on the chart but
    // hidden.
    for (int j = 0; j < n; ++j)
        if (!m_viewed.selection.value(j))
            m_chart->hideSeries(j);
    // Markers become possible once a span is shown, which the range check in pt_TaggingAdd_clicked
    // needs.
    if (m_features.markerLines) {
        pushButton_TimeAdd->setEnabled(true);
        pushButton_TimeDelete->setEnabled(true);
    }
}

void VerificationReport::prepareReportOptions()
{
    ::prepareReportOptions(m_options, m_viewed);
    toolButton_CalibrationReport->setEnabled(true);
}

// --- Ranges and marker lines -------------------------------------------------------

void VerificationReport::pt_Range_clicked()
{
    if (!m_features.axisRanges)
        return;
    // As typed: a text that is not a number reads 0.
    m_chart->setYRanges(lineEdit_LeftRange1->text().toDouble(), lineEdit_LeftRange2->text().toDouble(),
                        lineEdit_RightRange1->text().toDouble(), lineEdit_RightRange2->text().toDouble());
}

// The chosen span also becomes the acquisition span of the next report.
void VerificationReport::pt_DisplayRange_clicked()
{
    const QDateTime start = dateTimeEdit_DisplayRange1->dateTime();
    const QDateTime end = dateTimeEdit_DisplayRange2->dateTime();
    m_options.acquisitionStart = start;
    m_options.acquisitionEnd = end;
    m_chart->setTimeRange(start, end);
}

// The checks run in order: an empty remark, then a remark over MaxRemarkLength (7 characters are
// refused), then a time outside the span, then the chart's own limit. Without samples, start and
// end are invalid and the span check is skipped.
void VerificationReport::pt_TaggingAdd_clicked()
{
    if (!m_features.markerLines)
        return;
    const QString remark = lineEdit_TimeRemarks->text();
    const QDateTime time = dateTimeEdit_TimeTagging->dateTime();
    // The viewed project's span, as its chart shows it at first.
    const SampleArrays &samples = m_viewed.samples;
    QDateTime start, end;
    if (!samples.isEmpty()) {
        start = projectTime(m_viewed.project.start, QDateTime::fromMSecsSinceEpoch(samples.times.constFirst()));
        end = projectTime(m_viewed.project.end, QDateTime::fromMSecsSinceEpoch(samples.times.constLast()));
    }
    if (remark.isEmpty())
        Messages::inform(this, m_warningTitle, tr("备注信息不能为空!"));
    else if (remark.size() > MaxRemarkLength)
        Messages::inform(this, m_warningTitle, tr("备注信息数超限!"));
    else if (start.isValid() && end.isValid() && (time < start || time > end))
        // A marker outside the project would never be drawn.
        Messages::inform(this, m_warningTitle,
                         tr("未添加标注线：时间 %1 不在项目的时间范围 %2 至 %3 内!")
                             .arg(time.toString(EditTimeFormat), start.toString(EditTimeFormat),
                                  end.toString(EditTimeFormat)));
    else if (!m_chart->addTagLine(time, remark))
        Messages::inform(this, m_warningTitle, tr("添加标注线超量!"));
}

// Removes every marker line at once.
void VerificationReport::pt_TaggingDelete_clicked()
{
    if (m_features.markerLines)
        m_chart->clearTagLines();
}

// --- Report run ------------------------------------------------------------------

// The report run: the chart's picture and the options on the GUI thread, then
// a worker that writes the report from copies of the viewed project, its
// channel selection and samples (shared arrays, never changed), the options,
// the picture, the accuracy and the version. The result comes back through
// MessageBox_signals once the writer has finished.
void VerificationReport::pt_CalibrationReport_clicked()
{
    // A report or an export already running makes this click do nothing, because both use m_work.
    if (exportRunning())
        return;
    if (m_viewed.samples.isEmpty()) {
        Messages::inform(this, m_hintTitle, tr("当前项目没有采集的数据!"));
        return;
    }
    // The picture is taken before the dialog opens, so it shows the page's chart as it is.
    m_chartImage = m_chart ? m_chart->grab().toImage() : QImage();
    {
        VerificationReportExport dialog;
        dialog.setOptions(&m_options);
        dialog.open();
        // Cancelling the dialog keeps any edits it made to m_options and starts nothing.
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    showBusy(tr("数据导出中，请稍等..."));
    ReportRun::Job job;
    // The job holds its own copies, so a new view during the run does not change the report.
    job.viewed = m_viewed;
    job.options = m_options;
    job.chart = m_chartImage;
    job.decimals = m_settings ? m_settings->dataAccuracy : 2;
    job.version = m_settings ? m_settings->version : QString();
    m_work.start([job](const DeviceWork::Token &token) {
        return ReportRun::run(job, [&token] { return token.stopRequested(); });
    },
                 [this](ReportRun::Result result) { emit MessageBox_signals(result == ReportRun::Result::Written); });
}

// One busy box, made on first use and reused by reports and exports. MessageBox_slots hides it.
QWaiting *VerificationReport::showBusy(const QString &text)
{
    if (!m_busy)
        m_busy = new QWaiting(this);
    m_busy->setText(text);
    m_busy->show();
    return m_busy;
}

// Both reports and simple exports end here, with only success or failure passed along.
void VerificationReport::MessageBox_slots(bool ok)
{
    if (m_busy)
        m_busy->hide();
    Messages::inform(this, m_hintTitle, ok ? tr("报表生成成功!") : tr("数据异常，生成报表失败!"));
}

// --- Context menu ---------------------------------------------------------------------

void VerificationReport::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu opens only over the tree, when it has projects and a current item.
    if (treeWidget_Device->topLevelItemCount() == 0 ||
        !treeWidget_Device->geometry().contains(mapFromGlobal(event->globalPos())) ||
        !treeWidget_Device->currentItem())
        return;
    // The actions are added once, at the first popup.
    if (m_menu->actions().isEmpty())
        m_menu->addActions({m_viewAction, m_exportAction, m_deleteAction});
    m_menu->popup(event->globalPos());
}

void VerificationReport::onGrpMenuTriggered(QAction *action)
{
    if (action == m_viewAction)
        viewProject();
    else if (action == m_exportAction)
        exportSimpleWorkbook();
    else if (action == m_deleteAction)
        deleteSelectedProject();
}

// --- Simple export ----------------------------------------------------------------------

void VerificationReport::exportSimpleWorkbook()
{
    const int index = selectedProjectIndex();
    if (index < 0 || exportRunning())
        return;
    const ProjectRecord project = m_projects.at(index);
    const QList<bool> selection = ProjectTree::selectionOf(treeWidget_Device, index);
    // The info text now shows the exported project, even if another project is viewed.
    showProjectInfo(project, selection.size());
    const QString path = chooseWorkbookPath(tr("简单导出"));
    // An empty path means the file dialog was cancelled.
    if (!path.isEmpty())
        startExport(simpleWorkbook(exportRequest(project, selection, path)));
}

std::shared_ptr<SimpleExport::Workbook> VerificationReport::simpleWorkbook(const SimpleExport::Request &request) const
{
    return std::make_shared<SimpleExport::Workbook>(request);
}

QString VerificationReport::chooseWorkbookPath(const QString &caption)
{
    const QString chosen =
        Messages::chooseFile(this, {Messages::FileKind::Save, caption, QString(), tr("Excel 工作簿 (*.xlsx)")});
    // ".xlsx" is added to the chosen name where needed.
    return chosen.isEmpty() ? QString() : SimpleExport::workbookPath(chosen);
}

SimpleExport::Request VerificationReport::exportRequest(const ProjectRecord &project, const QList<bool> &selection,
                                                        const QString &path) const
{
    // sheetRows keeps its default, SheetRows. Without settings, two decimals are used.
    return {project, selection, m_settings ? m_settings->dataAccuracy : 2, path};
}

bool VerificationReport::exportRunning() const { return m_work.isRunning(); }

void VerificationReport::startExport(std::shared_ptr<SimpleExport::Workbook> workbook)
{
    showBusy(tr("数据导出中，请稍等..."));
    // The worker reads on a connection of its own (a worker of a page that
    // went may still be closing one) and uses nothing of the page.
    static int exports = 0;
    // The static counter gives each export a new connection name: SimpleExport-1, SimpleExport-2,
    // and so on.
    const QString connectionName = QStringLiteral("SimpleExport-%1").arg(++exports);
    m_work.start(
        [workbook, connectionName](const DeviceWork::Token &token) {
            Database::ScopedConnection connection(connectionName);
            // A connection that fails to open ends the export as QueryFailed, before any file is
            // touched.
            if (!connection.isOpen()) {
                qDebug() << "查询ParametersData失败！";
                return SimpleExport::Result::QueryFailed;
            }
            return workbook->write(connection.name(), [&token] { return token.stopRequested(); });
        },
        [this](SimpleExport::Result result) { emit MessageBox_signals(result == SimpleExport::Result::Written); });
}

// --- Delete --------------------------------------------------------------------------------

void VerificationReport::deleteSelectedProject()
{
    const int index = selectedProjectIndex();
    if (index < 0) {
        Messages::inform(this, m_hintTitle, tr("请先选择需要删除的项目!"));
        return;
    }
    const QString name = m_projects.at(index).name;
    // Deleting destroys the measurements for good.
    if (!Messages::askYesNo(this, m_warningTitle, tr("确定删除项目“%1”及其全部采集数据吗？删除后无法恢复。").arg(name)))
        return;
    // The project's row and its samples go in one transaction: both or neither.
    // The row is taken by its identity: a name whose stored bytes are not
    // valid UTF-8 does not read back as it is stored.
    if (!deleteProjectRowWithSamples(m_projects.at(index).rowId))
        Messages::inform(this, m_warningTitle, tr("删除数据失败!"));
    // The list is reloaded without the query filter, whether or not the delete succeeded.
    loadProjectTree(QString());
}
