/*
 * Runs one online acquisition inside the dialog and shows its samples. startAcquisition plans the
 * run, creates one driver per device, builds a chart tab and a statistics tab per project and
 * starts the run's setUp on a worker; setupDone and SetDialog_slots then store the project rows
 * and start acquire on another worker, and acquisitionDone writes the final project times. Workers
 * report through the Relay as queued signals, while a timer polls the newest sample for display.
 * m_state decides the button's text and what the button, the close box and late state reports may
 * do; once Over, no report changes it again.
 */
#include "parametersonline.h"

#include "chart/livevalues.h"
#include "parameterschart.h"
#include "parametersstatistics.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "store/auditlog.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"
#include "store/sql.h"
#include "widgets/form.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

using Online::OnlineRun;
using Online::RunState;

namespace {

// Second precision for the project start and end columns; sample-store failures use their own
// format with milliseconds.
const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

} // namespace

// Hands the run's reports to the dialog's thread as queued signals. The
// dialog detaches it first thing when it goes, so a worker that is still
// running reaches nothing of it from then on.
class ParametersOnLine::Relay : public Online::RunEvents
{
public:
    // Holds the dialog without owning it; the run keeps the relay through a shared pointer and may
    // outlive the dialog.
    explicit Relay(ParametersOnLine *dialog)
        : m_dialog(dialog)
    {
    }
    // Taking the mutex makes detach wait for a report being emitted, so once it returns no later
    // report touches the dialog.
    void detach()
    {
        QMutexLocker lock(&m_mutex);
        m_dialog = nullptr;
    }

    // Every report holds the mutex across the emit; with the queued connections the emit only
    // posts an event, so the lock is held briefly and the slot runs later on the dialog's thread.
    void information(const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        if (m_dialog)
            emit m_dialog->Information_signals(text);
    }
    void communicationFault(const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        if (m_dialog)
            emit m_dialog->SaveAuditLog_signals(text);
    }
    void messageBox(const QString &title, const QString &text) override
    {
        QMutexLocker lock(&m_mutex);
        if (m_dialog)
            emit m_dialog->MessageBox_signals(title, text);
    }
    // Sent as an int across the signal; RunState_slots converts it back.
    void runState(RunState state) override
    {
        QMutexLocker lock(&m_mutex);
        if (m_dialog)
            emit m_dialog->RunState_signals(int(state));
    }
    void devicesReady() override
    {
        QMutexLocker lock(&m_mutex);
        if (m_dialog)
            emit m_dialog->DevicesReady_signals();
    }
    void storeFailed(const QDateTime &time) override
    {
        QMutexLocker lock(&m_mutex);
        if (m_dialog)
            emit m_dialog->StoreFailed_signals(time);
    }

private:
    QMutex m_mutex;
    ParametersOnLine *m_dialog;
};

ParametersOnLine::ParametersOnLine(QWidget *parent, Acquisition::Edition edition)
    : QDialog(parent)
    , m_edition(edition)
{
    setupUi();
    m_title = tr("提示");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    // The line only shows reports; setInformation is its one writer.
    lineEdit_Information->setReadOnly(true);
    // Queued also when emitted on the GUI thread: the workers' reports arrive
    // in the order they were made.
    connect(this, &ParametersOnLine::Information_signals, this, &ParametersOnLine::Information_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::SaveAuditLog_signals, this, &ParametersOnLine::SaveAuditLog_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::MessageBox_signals, this, &ParametersOnLine::MessageBox_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::RunState_signals, this, &ParametersOnLine::RunState_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::DevicesReady_signals, this, &ParametersOnLine::DevicesReady_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::StoreFailed_signals, this, &ParametersOnLine::StoreFailed_slots,
            Qt::QueuedConnection);
    // The timer is not started here: its interval is set in startAcquisition and it starts with
    // the acquisition worker.
    connect(&m_displayTimer, &QTimer::timeout, this, &ParametersOnLine::Display_slots);
}

// The order matters: detaching first means a worker that is still running emits nothing into a
// dialog being destroyed, then the run is asked to stop, and the times are written here only if
// acquisitionDone has not already done it.
ParametersOnLine::~ParametersOnLine()
{
    if (m_relay)
        m_relay->detach();
    if (m_run)
        m_run->control().requestStop();
    m_displayTimer.stop();
    if (!m_timesFinal)
        rewriteProjectTimes();
    // The tabs go with the tab widget; the drivers with the worker hand-off
    // (closed and deleted now, or by the last worker when it ends).
}

void ParametersOnLine::setupUi()
{
    setObjectName(QStringLiteral("ParametersOnLine"));
    resize(1235, 891);
    setWindowIcon(QIcon(QStringLiteral(":/KWD4100/Image/Parameters.png")));
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(5);
    verticalLayout->setContentsMargins(5, 5, 5, 5);
    tabWidget = Form::make<QTabWidget>(this, "tabWidget");
    verticalLayout->addWidget(tabWidget);

    horizontalLayout_OK = new QHBoxLayout();
    horizontalLayout_OK->setObjectName(QStringLiteral("horizontalLayout_OK"));
    horizontalLayout_OK->setSpacing(6);
    label_Information = Form::make<QLabel>(this, "label_Information");
    lineEdit_Information = Form::make<QLineEdit>(this, "lineEdit_Information");
    pushButton_OK = Form::make<QPushButton>(this, "pushButton_OK");
    horizontalLayout_OK->addWidget(label_Information);
    horizontalLayout_OK->addWidget(lineEdit_Information);
    horizontalLayout_OK->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout_OK->addWidget(pushButton_OK);
    verticalLayout->addLayout(horizontalLayout_OK);
    // The message line takes the room a long message needs; the spacer keeps
    // the button at the right.
    horizontalLayout_OK->setStretch(1, 3);
    // Index 1 is the message line and index 2 the spacer, so extra width is shared 3 to 1 between
    // them; the label and button keep their size.
    horizontalLayout_OK->setStretch(2, 1);

    retranslateUi();
    connect(pushButton_OK, &QPushButton::clicked, this, &ParametersOnLine::pt_OK_clicked);
}

void ParametersOnLine::retranslateUi()
{
    setWindowTitle(tr("数据采集"));
    label_Information->setText(tr("消息："));
    // The button starts with the stop text because SettingUp and Acquiring both show it.
    pushButton_OK->setText(tr("停止"));
}

QString ParametersOnLine::information() const { return lineEdit_Information->text(); }

void ParametersOnLine::setInformation(const QString &text)
{
    // A line longer than the field shows its start, where it says what
    // happens; the whole text is in the tool tip.
    lineEdit_Information->setText(text);
    lineEdit_Information->setCursorPosition(0);
    lineEdit_Information->setToolTip(text);
}

// pt_OK_clicked, closeEvent and RunState_slots all read m_state, so it must change only through
// here.
void ParametersOnLine::setState(RunState state)
{
    m_state = state;
    switch (state) {
    case RunState::SettingUp:
    case RunState::Acquiring:
        pushButton_OK->setText(tr("停止"));
        break;
    case RunState::AwaitingContinue:
        pushButton_OK->setText(tr("继续"));
        break;
    case RunState::Over:
        pushButton_OK->setText(tr("结束"));
        break;
    }
}

// --- start ------------------------------------------------------------------------

void ParametersOnLine::refuse(const QString &message)
{
    // Marking the run Over at once lets the button accept and the close box close, since no worker
    // was started.
    setState(RunState::Over);
    setInformation(message);
    // Shown once the dialog runs.
    QMetaObject::invokeMethod(this, [this, message] { MessageBox_slots(m_title, message); }, Qt::QueuedConnection);
}

void ParametersOnLine::startAcquisition(SettingsRecord *settings)
{
    m_settings = settings;
    Online::RunPlan plan;
    // Every problem ends the start before any driver, tab or worker exists.
    switch (Online::makeRunPlan(*settings, plan)) {
    case Online::PlanProblem::None:
        break;
    case Online::PlanProblem::NoDevice:
        refuse(tr("没有选择采集设备！"));
        return;
    case Online::PlanProblem::NoProject:
        refuse(tr("没有分配了通道的项目！"));
        return;
    case Online::PlanProblem::BadInterval:
        refuse(tr("第一台设备的扫描间隔无效（至少1毫秒）！"));
        return;
    }

    QList<Collection *> drivers;
    for (const DeviceRecord &device : plan.devices) {
        // The hand-off takes each driver as it is made, so drivers created before a later model
        // fails stay with it and are not leaked; a model with no driver refuses with its name
        // appended.
        Collection *driver = m_work.adopt(createCollection(device.model));
        if (!driver) {
            refuse(tr("设备型号没有可用的驱动：") + device.model);
            return;
        }
        drivers << driver;
    }

    // Closed by DevicesReady_slots or SetDialog_slots, whichever comes first; closeWaitBox
    // tolerates the second call.
    m_waitBox = new QWaiting(this);
    m_waitBox->setText(tr("参数设置中，请稍等..."));
    m_waitBox->show();

    buildTabs(settings, plan);
    // Kept by the dialog as well as handed to the run, so the destructor can detach it.
    m_relay = std::make_shared<Relay>(this);
    const Online::ReconnectClose close = m_edition == Acquisition::Edition::Lite
                                             ? Online::ReconnectClose::EveryDevice
                                             : Online::ReconnectClose::OpenDevices;
    // Must be read before plan is moved into the run on the next line.
    const qint64 period = Online::displayPeriodMs(plan.intervalMs);
    m_run = std::make_shared<OnlineRun>(std::move(plan), drivers, m_relay, close);
    setState(RunState::SettingUp);

    // The worker holds its own copy, so the run stays alive while setUp runs even if the dialog is
    // gone.
    std::shared_ptr<OnlineRun> run = m_run;
    m_work.start(
        [run](const DeviceWork::Token &token) {
            // The External object lives only for the call to setUp and gives the run's control the
            // worker token's stop check.
            RunControl::External external(run->control(), [&token] { return token.stopRequested(); });
            return run->setUp();
        },
        [this](OnlineRun::SetupResult result) { setupDone(result); });

    // The display ticks once samples come: a start hours away is waited for
    // without waking this thread.
    m_displayTimer.setInterval(int(qMin<qint64>(period, std::numeric_limits<int>::max())));
}

// Project i gets tabs 2i and 2i+1, so project 1 takes tabs 0 and 1 and project 2 takes 2 and 3;
// m_charts and m_statistics use the same index i as the sample values in Display_slots.
void ParametersOnLine::buildTabs(SettingsRecord *settings, const Online::RunPlan &plan)
{
    for (int i = 0; i < plan.projectCount(); ++i) {
        const QList<ProjectChannel> channels = Acquisition::channelsOfProject(plan.channels, i);
        QStringList names;
        QStringList units;
        for (const ProjectChannel &c : channels) {
            names << c.name;
            units << c.unit;
        }
        // Created without a parent; inserting them as tabs gives them to the tab widget.
        auto *chart = new ParametersChart(nullptr, m_edition);
        auto *statistics = new ParametersStatistics(nullptr);
        chart->setSettings(settings, channels);
        statistics->setChannels(settings->dataAccuracy, names, units);
        const QString project = tr("项目") + QString::number(i + 1);
        tabWidget->insertTab(2 * i, chart, project + tr("结果"));
        tabWidget->insertTab(2 * i + 1, statistics, project + tr("统计"));
        m_charts << chart;
        m_statistics << statistics;
    }
}

void ParametersOnLine::closeWaitBox()
{
    if (!m_waitBox)
        return;
    m_waitBox->close();
    // deleteLater rather than delete, and the pointer is reset so a second call returns early.
    m_waitBox->deleteLater();
    m_waitBox = nullptr;
}

// --- set-up ---------------------------------------------------------------------------

void ParametersOnLine::DevicesReady_slots()
{
    // The devices are set up: the run now waits for its start, which may be
    // hours away, and the user must be able to stop it meanwhile.
    closeWaitBox();
}

// Only Ready counts as success; for ChannelsRefused the run supplies its own refusal text.
void ParametersOnLine::setupDone(OnlineRun::SetupResult result)
{
    QString text = tr("设备设置成功！");
    switch (result) {
    case OnlineRun::SetupResult::Ready:
        break;
    case OnlineRun::SetupResult::OpenFailed:
        text = tr("设备连接失败,请退出重试！");
        break;
    case OnlineRun::SetupResult::ChannelsRefused:
        text = m_run->refusal();
        break;
    case OnlineRun::SetupResult::ConfigureFailed:
        text = tr("通道设置失败,请退出重试!");
        break;
    case OnlineRun::SetupResult::Stopped:
        text = tr("手动停止采集！");
        break;
    }
    SetDialog_slots(result == OnlineRun::SetupResult::Ready, text);
}

void ParametersOnLine::SetDialog_slots(bool ok, QString text)
{
    closeWaitBox();
    if (!ok) {
        setState(RunState::Over);
        MessageBox_slots(m_title, text);
        return;
    }
    // A failed insert closes the configured devices before the run is marked over.
    if (!insertProjectRecords()) {
        closeDevicesAndEnd();
        MessageBox_slots(m_title, tr("项目保存失败,请退出重试！"));
        return;
    }
    // Set only after the commit, so rewriteProjectTimes touches only rows that were stored.
    m_rowsWritten = true;
    setState(RunState::Acquiring);
    startAcquisitionWorker();
}

bool ParametersOnLine::insertProjectRecords()
{
    Sql::Transaction tx;
    if (!tx.isActive())
        return false;
    // The first failed insert returns before the commit, so no project of the run is committed.
    for (const ProjectRecord &project : m_run->plan().projects)
        if (!insertProject(project))
            return false;
    return tx.commit();
}

void ParametersOnLine::closeDevicesAndEnd()
{
    // The devices are open and configured: they are closed on a worker, as
    // every call that may wait for an instrument.
    std::shared_ptr<OnlineRun> run = m_run;
    m_work.start([run] {
        run->closeDevices();
        return true;
    },
                 [this](bool) { setState(RunState::Over); });
}

// --- acquisition -------------------------------------------------------------------------

void ParametersOnLine::startAcquisitionWorker()
{
    // Display ticks only from here on, while acquire runs.
    m_displayTimer.start();
    std::shared_ptr<OnlineRun> run = m_run;
    m_work.start(
        [run](const DeviceWork::Token &token) {
            RunControl::External external(run->control(), [&token] { return token.stopRequested(); });
            return run->acquire();
        },
        [this](OnlineRun::End end) { acquisitionDone(end); });
}

void ParametersOnLine::acquisitionDone(OnlineRun::End end)
{
    // The final tick draws the last sample stored before the run ended.
    Display_slots(); // the last sample stored
    rewriteProjectTimes();
    // Keeps the destructor from writing the times a second time.
    m_timesFinal = true;
    setState(RunState::Over);
    if (end == OnlineRun::End::DatabaseFailed) {
        QString why;
        // Asks for a reason the database file is unusable and appends it on its own line only when
        // one is given.
        Database::isUsableFile(Database::path(), &why);
        MessageBox_slots(m_title, tr("打开数据库失败！") + (why.isEmpty() ? QString() : QStringLiteral("\n") + why));
    }
}

void ParametersOnLine::rewriteProjectTimes()
{
    if (!m_rowsWritten || !m_run)
        return;
    const QString start = m_run->startTime().toString(TimeFormat);
    const QDateTime last = m_run->lastSampleTime();
    // With no sample stored the end time is written as an empty string.
    const QString end = last.isValid() ? last.toString(TimeFormat) : QString();
    Sql::Transaction tx;
    bool ok = tx.isActive();
    for (const ProjectRecord &project : m_run->plan().projects)
        ok = ok && updateProjectTimes(project.name, start, end);
    ok = ok && tx.commit();
    if (!ok)
        qWarning().noquote() << QStringLiteral("项目的开始和结束时间未能写入：") + start + QStringLiteral(" / ") + end;
}

// --- reports of the workers ----------------------------------------------------------------

void ParametersOnLine::Information_slots(QString text) { setInformation(text); }

void ParametersOnLine::SaveAuditLog_slots(QString text) { insertAuditLog(tr("通讯异常"), text); }

void ParametersOnLine::MessageBox_slots(QString title, QString text) { Messages::inform(this, title, text); }

void ParametersOnLine::RunState_slots(int state)
{
    // The worker's requests come in order; none reopens a run that is over.
    if (m_state != RunState::Over)
        setState(RunState(state));
}

// Each failed sample is shown and written to the audit log with its time to the millisecond.
void ParametersOnLine::StoreFailed_slots(QDateTime time)
{
    const QString text = tr("样本未能保存：") + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    setInformation(text);
    insertAuditLog(tr("存储异常"), text);
}

// --- display -------------------------------------------------------------------------------

void ParametersOnLine::Display_slots()
{
    Online::SampleQueueItem item;
    // Each tick draws only the item takeNewest returns, and nothing when none is waiting.
    if (!m_run || !m_run->takeNewest(item))
        return;
    // A sample whose project count differs from the tabs is skipped rather than drawn into the
    // wrong tab.
    if (m_charts.isEmpty() || item.projectValues.size() != m_charts.size())
        return;
    for (int i = 0; i < m_charts.size(); ++i) {
        const QStringList &texts = item.projectValues.at(i);
        const QList<double> values = LiveView::readingValues(texts);
        // Values are parsed from the texts once and shared by the chart and the statistics of the
        // same project.
        m_charts.at(i)->addSample(item.time, values, texts);
        m_statistics.at(i)->addSample(item.time, values);
    }
}

// --- the button and the window ---------------------------------------------------------------

void ParametersOnLine::pt_OK_clicked()
{
    switch (m_state) {
    case RunState::Over:
        // Accepting is possible only after the run is over.
        accept();
        return;
    case RunState::SettingUp:
    case RunState::Acquiring: {
        // Enter and Escape keep the run going.
        const int answer = Messages::choose(this, Messages::Kind::Warning, m_title, tr("是否停止数据采集？"),
                                            {tr("确定"), tr("取消")}, 1, 1);
        // The run may have ended while the question was open.
        if (answer == 0 && m_state != RunState::Over && m_run) {
            m_run->control().requestStop();
            setInformation(tr("提前终止采集。"));
        }
        return;
    }
    case RunState::AwaitingContinue: {
        // Enter tries the devices again, Escape goes on waiting: neither ends
        // the project.
        const int answer = Messages::choose(this, Messages::Kind::Warning, m_title, tr("是否终止项目？"),
                                            {tr("终止"), tr("继续"), tr("取消")}, 1, 2);
        // The run may have ended while the question was open; then the answer is ignored.
        if (m_state == RunState::Over || !m_run)
            return;
        if (answer == 0) {
            m_run->control().requestStop();
            setInformation(tr("提前终止采集。"));
        } else if (answer == 1) {
            // Asks the waiting run to try the devices again without stopping it.
            m_run->control().continueManual();
        }
        return;
    }
    }
}

// Closing is refused until the run is over, so the workers never outlive a window the user
// believes finished.
void ParametersOnLine::closeEvent(QCloseEvent *event)
{
    if (m_state == RunState::Over) {
        QDialog::closeEvent(event);
        return;
    }
    Messages::inform(this, m_title, tr("正在采集中，请先结束！"));
    event->ignore();
}

void ParametersOnLine::keyPressEvent(QKeyEvent *event)
{
    // QDialog's Escape would reject the dialog, and a reject does not go through closeEvent's
    // check.
    if (event->key() == Qt::Key_Escape) {
        event->accept(); // neither closes nor rejects the dialog
        return;
    }
    QDialog::keyPressEvent(event);
}
