#pragma once

#include "reportdata.h"
#include "reportoptions.h"
#include "simpleexport.h"

#include "services/devicework.h"
#include "widgets/qwaiting.h"

#include <QList>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class ChartView;
class QAction;
class QContextMenuEvent;
class QDateTimeEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
struct SettingsRecord;

// The report page: the stored projects as a tree of projects and channels; the
// project viewed (one project, some of its channels) on a trend chart with its
// figures, an information text, value ranges, a time range and up to six
// marker lines with short remarks; a context menu to view a project, export its
// samples to a simple workbook, or delete it; and the report button, which
// turns the viewed project into a workbook or PDF report.
//
// The viewed project, its channel selection and its samples are replaced
// together and only by a view that found samples (viewedProject()); the report
// options are seeded by every such view. The simple export runs on a worker
// behind the busy box and reports through MessageBox_signals; so does the report
// run. Workers get copies, never the page's members; a page that goes asks a
// running export to stop, and its result is dropped.
//
// A variant of the page (the lite edition's) leaves rows of the form out
// (Features), writes its own workbook layout (simpleWorkbook) and gives the
// report button its own export (pt_CalibrationReport_clicked).
class VerificationReport : public QWidget
{
    Q_OBJECT

public:
    // What a variant of the page has; the default is the full page.
    struct Features {
        bool axisRanges = true;        // the left and right axis-range row
        bool markerLines = true;       // the marker-line row
        bool channelConfigLine = true; // "通道文件名：" in the information text
        int timeTicks = 0;             // ticks of the chart's time axis (0: the chart's default)
    };

    explicit VerificationReport(QWidget *parent = nullptr);
    ~VerificationReport() override;

    // Called once right after construction: keeps the record (not owned) and
    // creates the report chart with its decimals and `timeTicks` ticks on its
    // time axis (0: the page's own count, Features::timeTicks).
    void setSettings(SettingsRecord *settings, int timeTicks = 0);

    // Page operations (GUI thread).
    void loadProjectTree(const QString &filter);
    // Index into projects() of the project whose box is checked or partly checked; -1 for none.
    int selectedProjectIndex() const;
    // Views the selected project: its samples are read and parsed on a
    // worker behind the busy box (with the read's progress and a button to
    // cancel it), and the page shows them when the read is done
    // (viewFinished). The samples shown before are let go first.
    void viewProject();
    // True while a view reads its samples; its busy box meanwhile.
    bool viewRunning() const { return m_viewWork.isRunning(); }
    QWaiting *viewBusyBox() const { return m_viewBusy; }
    void showProjectInfo(const ProjectRecord &project, int channelCount);
    // The chart's empty series for the channels of `project`.
    void setupChartSeries(const ProjectRecord &project);
    void feedChart();
    void exportSimpleWorkbook();
    void deleteSelectedProject();
    void prepareReportOptions();

    // What the report run reads (on the GUI thread, to copy it for its worker).
    const QList<ProjectRecord> &projects() const { return m_projects; }
    const ViewedProject &viewedProject() const { return m_viewed; }
    ReportOptions &reportOptions() { return m_options; }
    ChartView *chart() const { return m_chart; }
    // The picture of the chart, grabbed by the report run on the GUI thread.
    QImage &chartImage() { return m_chartImage; }
    // Shows the page's busy box with `text` (created on first use, a child of
    // the page); MessageBox_slots hides it.
    QWaiting *showBusy(const QString &text);
    QWaiting *busyBox() const { return m_busy; }
    // True while the worker of a simple export or a report run runs.
    bool exportRunning() const;

    // Form.
    QGridLayout *gridLayout = nullptr;
    QLineEdit *lineEdit_Query = nullptr;
    QPushButton *pushButton_Query = nullptr;
    QTreeWidget *treeWidget_Device = nullptr;
    QPlainTextEdit *plainTextEdit_Data = nullptr;
    QVBoxLayout *verticalLayout_Chart = nullptr;
    QLabel *label_DisplayRange = nullptr;
    QDateTimeEdit *dateTimeEdit_DisplayRange1 = nullptr;
    QLabel *label_DisplayRange1 = nullptr;
    QDateTimeEdit *dateTimeEdit_DisplayRange2 = nullptr;
    QPushButton *pushButton_DisplayRange = nullptr;
    QLabel *label_LeftRange = nullptr;
    QLineEdit *lineEdit_LeftRange1 = nullptr;
    QLabel *label_LeftRange1 = nullptr;
    QLineEdit *lineEdit_LeftRange2 = nullptr;
    QLabel *label_RightRange = nullptr;
    QLineEdit *lineEdit_RightRange1 = nullptr;
    QLabel *label_RightRange1 = nullptr;
    QLineEdit *lineEdit_RightRange2 = nullptr;
    QPushButton *pushButton_Range = nullptr;
    QLabel *label_TimeTagging = nullptr;
    QDateTimeEdit *dateTimeEdit_TimeTagging = nullptr;
    QLabel *label_TimeRemarks = nullptr;
    QLineEdit *lineEdit_TimeRemarks = nullptr;
    QPushButton *pushButton_TimeAdd = nullptr;
    QPushButton *pushButton_TimeDelete = nullptr;
    QToolButton *toolButton_CalibrationReport = nullptr;

    QMenu *menu() const { return m_menu; }
    QAction *viewAction() const { return m_viewAction; }
    QAction *exportAction() const { return m_exportAction; }
    QAction *deleteAction() const { return m_deleteAction; }

signals:
    // The result of a simple export or a report run (true: the file was written).
    void MessageBox_signals(bool ok);
    // A view has ended (shown, found nothing, failed or cancelled).
    void viewFinished();

public slots:
    void pt_Query_clicked();
    void pt_Range_clicked();
    void pt_DisplayRange_clicked();
    void pt_TaggingAdd_clicked();
    void pt_TaggingDelete_clicked();
    virtual void pt_CalibrationReport_clicked();
    void onGrpMenuTriggered(QAction *action);
    void treeItemChanged(QTreeWidgetItem *item, int column);
    void treeDoubleChanged(QTreeWidgetItem *item, int column);
    void MessageBox_slots(bool ok);

protected:
    VerificationReport(const Features &features, QWidget *parent);
    void contextMenuEvent(QContextMenuEvent *event) override;

    // The workbook the simple export writes for `request`.
    virtual std::shared_ptr<SimpleExport::Workbook> simpleWorkbook(const SimpleExport::Request &request) const;
    // The workbook file the user chooses in a save dialog titled `caption`
    // (".xlsx" added); empty when cancelled.
    QString chooseWorkbookPath(const QString &caption);
    // A request for `project` with the data accuracy's decimals.
    SimpleExport::Request exportRequest(const ProjectRecord &project, const QList<bool> &selection,
                                        const QString &path) const;
    // Writes `workbook` on a worker behind the busy box, with a database
    // connection of the worker's own; the result comes through MessageBox_signals.
    void startExport(std::shared_ptr<SimpleExport::Workbook> workbook);

private:
    void startView(ViewedProject next);
    void viewRead(ViewedProject next, ViewRead &read);
    void showViewProgress();
    void closeViewBusy();
    // feedChart with figures and chart series made on the view's worker
    // (series empty: made here from the samples).
    void feedChart(const QVector<ChannelFigures> &figures, QVector<ChartSamples> series);
    void setupUi();
    void addAxisRangeRow(int row);
    void addMarkerRow(int row);
    void retranslateUi();
    void showRightRange(bool shown);

    const Features m_features;

    QString m_hintTitle;
    QString m_warningTitle;
    SettingsRecord *m_settings = nullptr;
    ChartView *m_chart = nullptr;
    QList<ProjectRecord> m_projects;
    ViewedProject m_viewed;
    QImage m_chartImage;
    ReportOptions m_options;
    QMenu *m_menu = nullptr;
    QAction *m_viewAction = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_deleteAction = nullptr;
    QPointer<QWaiting> m_busy;
    DeviceWork m_work{this};
    // The view's read: its busy box, progress and worker.
    QPointer<QWaiting> m_viewBusy;
    QTimer m_viewProgressTimer;
    std::shared_ptr<SampleReadProgress> m_viewProgress;
    DeviceWork m_viewWork{this};
};
