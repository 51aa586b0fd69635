/*
 * Drives a channel calibration page's start/pause/resume button, its end button and its per-point
 * buttons, running device work through startWorker and updating the page when each worker
 * finishes. With a temperature source the run is automatic: one worker measures the whole run.
 * Without one it is manual: a worker connects, then each point click starts a worker for that
 * point, and m_pointInWork holds the point being read (-1 when none). The shared state carries the
 * running flag that end() clears, the awaitingNextBatch handshake between a point's worker and
 * further clicks, and a typed standard temperature. m_fitAfterRun defers the fit that end() asks
 * for until a busy automatic worker finishes.
 */
#include "calibrationrun.h"

#include "calibrationstate.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QPushButton>

using CalibrationState::PointCount;
using namespace CalibrationWorker;

namespace {

// The standard temperature the operator may type.
constexpr double StandardMinimum = -120.0;
constexpr double StandardMaximum = 3000.0;
constexpr double StandardInitial = 0.1;
// The dialog limits typed values to four decimal places.
constexpr int StandardDecimals = 4;

} // namespace

CalibrationRun::CalibrationRun(Page &page, QWidget *widget, std::shared_ptr<Shared> shared, QPushButton *startButton,
                               QPushButton *endButton, QList<QPushButton *> pointButtons)
    : m_page(page)
    , m_widget(widget)
    , m_run(std::move(shared))
    , m_startButton(startButton)
    , m_endButton(endButton)
    , m_pointButtons(std::move(pointButtons))
{
    m_resampleText = QCoreApplication::translate("ChannelCalibration", "重采");
    // showStart indexes this list by int(state), so its order must follow the StartState values.
    m_startTexts = QStringList{QCoreApplication::translate("ChannelCalibration", "开始"),
                               QCoreApplication::translate("ChannelCalibration", "暂停"),
                               QCoreApplication::translate("ChannelCalibration", "继续")};
}

void CalibrationRun::showStart(StartState state)
{
    // end() and showRunning() read this recorded state rather than the button text.
    m_startState = state;
    m_startButton->setText(m_startTexts.at(int(state)));
}

void CalibrationRun::showIdleStart()
{
    // A page that already holds stored points offers resume instead of a fresh start.
    showStart(m_page.storedPoints() == 0 ? StartState::Start : StartState::Resume);
}

void CalibrationRun::showRunning(bool running)
{
    // Stopping only changes a Pause label; a Start or Resume label is left as it is.
    if (running)
        showStart(StartState::Pause);
    else if (m_startState == StartState::Pause)
        showIdleStart();
}

// --- Automatic run ------------------------------------------------------------------------

void CalibrationRun::startAutomaticRun()
{
    // Cleared so that an end() from an earlier run cannot make this run fit on finishing; the job
    // is captured when the worker starts.
    m_fitAfterRun = false;
    startWorker([job = m_page.runJob()](const DeviceWork::Token &token) { return runAutomatic(job, token); },
                [this](const AutomaticOutcome &outcome) { finishAutomaticRun(outcome); });
}

void CalibrationRun::finishAutomaticRun(const AutomaticOutcome &outcome)
{
    // Set by end() when it found the automatic worker still running.
    if (m_fitAfterRun) {
        // The end button: the points stored until the worker ended are fitted now.
        m_fitAfterRun = false;
        m_page.fitPoints();
        showStart(StartState::Start);
    } else {
        showIdleStart();
        if (outcome.allDone)
            m_page.allPointsStored();
        // The message is only logged and shown when the worker stopped on its own, not when end()
        // stopped it.
        if (outcome.endedByItself) {
            m_page.logLine(outcome.message);
            m_page.tell(outcome.message);
        }
    }
    m_page.setRunning(false);
}

void CalibrationRun::end()
{
    // End is ignored while a manual point's worker is reading.
    if (m_pointInWork >= 0)
        return;
    // A Pause label means a run is in progress, so nothing else can be ended.
    if (m_startState != StartState::Pause) {
        m_page.inform(QCoreApplication::translate("ChannelCalibration", "请先开始校准!"));
        return;
    }
    if (m_page.storedPoints() == 0) {
        m_page.inform(QCoreApplication::translate("ChannelCalibration", "当前没有校准数据!"));
        return;
    }
    showStart(StartState::Start);
    // Manual run: the instruments are closed first and the fit happens in the stop's completion.
    if (!m_page.instruments().source) {
        m_run->running.store(false);
        stopManualRun(true);
        return;
    }
    m_run->running.store(false);
    // The worker still holds stored points to finish; finishAutomaticRun fits once it ends.
    if (m_page.work().isRunning()) {
        m_fitAfterRun = true;
        m_page.updateRunButtons();
        return;
    }
    m_page.fitPoints();
    m_page.setRunning(false);
}

// --- Manual run -----------------------------------------------------------------------------

void CalibrationRun::startManualRun()
{
    m_startButton->setEnabled(false);
    m_page.logLine(QCoreApplication::translate("ChannelCalibration", "设备连接中..."));
    startWorker([job = m_page.runJob()](const DeviceWork::Token &token) { return runManualStart(job, token); },
                [this](ManualStart result) { finishManualStart(result); });
}

void CalibrationRun::finishManualStart(ManualStart result)
{
    // Either failure leaves the run not started and the point buttons untouched.
    if (result == ManualStart::ConnectFailed) {
        m_page.tell(QCoreApplication::translate("ChannelCalibration", "设备连接失败!"));
        return;
    }
    if (result == ManualStart::ConfigureFailed) {
        m_page.tell(QCoreApplication::translate("ChannelCalibration", "采集设备设置失败!"));
        return;
    }
    const int stored = m_page.storedPoints();
    // More stored points than buttons would index past m_pointButtons, so it is reported as a data
    // error.
    if (stored > PointCount) {
        m_page.tell(QCoreApplication::translate("ChannelCalibration", "数据异常!"));
        return;
    }
    m_page.setRunning(true);
    // Points already stored offer a resample, and enablePointButtons(stored + 1) opens the next
    // new one too: with 2 stored, buttons 0, 1 and 2 are enabled.
    for (int n = 0; n < stored; ++n)
        m_pointButtons.at(n)->setText(m_resampleText);
    enablePointButtons(stored + 1);
}

void CalibrationRun::stopManualRun(bool fit)
{
    startWorker(
        [in = m_page.instruments(), shared = m_run] {
            // The instruments and shared state are copied into the worker, and its log lines reach
            // the page through the shared object's signal.
            closeInstruments(in, [&shared](const QString &line) { emit shared->logLine(line); });
            return true;
        },
        [this, fit](bool) {
            m_page.setRunning(false);
            // Labels go back to 1-based "温度点N" and every point button is disabled before any fit.
            for (int n = 0; n < PointCount; ++n)
                m_pointButtons.at(n)->setText(QCoreApplication::translate("ChannelCalibration", "温度点") +
                                              QString::number(n + 1));
            enablePointButtons(0);
            if (fit)
                m_page.fitPoints();
        });
}

void CalibrationRun::enablePointButtons(int count)
{
    // Enables the first count buttons; 0 disables them all.
    for (int n = 0; n < PointCount; ++n)
        m_pointButtons.at(n)->setEnabled(n < count);
}

bool CalibrationRun::askStandard(double &value)
{
    QInputDialog dialog(m_widget);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setWindowTitle(QCoreApplication::translate("ChannelCalibration", "标准"));
    dialog.setLabelText(QCoreApplication::translate("ChannelCalibration", "请输入标准温度："));
    dialog.setDoubleDecimals(StandardDecimals);
    dialog.setDoubleRange(StandardMinimum, StandardMaximum);
    dialog.setDoubleValue(StandardInitial);
    // On cancel the value is left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.doubleValue();
    return true;
}

void CalibrationRun::pointClicked(int point)
{
    const Instruments in = m_page.instruments();
    // Point buttons act only in a manual run, which has no source.
    if (in.source) {
        m_page.inform(QCoreApplication::translate("ChannelCalibration", "当前为自动模式，此按钮不可用!"));
        return;
    }
    if (point < 0 || point >= PointCount || !m_run->running.load())
        return;
    // While a point's worker reads, a click starts nothing: only the point
    // waiting for its next batch takes one.
    if (m_pointInWork >= 0 && (m_pointInWork != point || !m_run->awaitingNextBatch.load()))
        return;
    // Without a standard thermometer the operator types the standard; cancelling abandons the
    // click, and the value is stored before a worker starts or a batch is released.
    if (!in.standard) {
        double typed = 0;
        if (!askStandard(typed))
            return;
        m_run->manualStandard.store(typed);
    }
    // A second click on the working point releases its waiting batch; the same worker carries on.
    if (m_pointInWork == point) {
        m_run->awaitingNextBatch.store(false);
        return;
    }
    startPointWorker(point);
}

void CalibrationRun::startPointWorker(int point)
{
    m_startButton->setEnabled(false);
    m_endButton->setEnabled(false);
    // Only the working point's button stays enabled, so that it can release further batches.
    for (int n = 0; n < PointCount; ++n)
        m_pointButtons.at(n)->setEnabled(n == point);
    m_run->awaitingNextBatch.store(false);
    m_pointInWork = point;
    startWorker(
        [job = m_page.runJob(), point](const DeviceWork::Token &token) { return runManualPoint(job, token, point); },
        [this, point](const ManualPointOutcome &outcome) { finishManualPoint(point, outcome); });
}

void CalibrationRun::finishManualPoint(int point, const ManualPointOutcome &outcome)
{
    m_pointInWork = -1;
    m_run->awaitingNextBatch.store(false);
    // Read before storePoint, so stored counts the points held before this one.
    const int stored = m_page.storedPoints();
    // The last point has no next, so it points at itself to stay in range.
    const int next = point + 1 < PointCount ? point + 1 : point;
    if (outcome.measured)
        m_page.storePoint(point, outcome.point.standards.join(QLatin1Char(',')), outcome.point.batches);
    // A run stopped meanwhile has set the buttons with its stop.
    if (!m_run->running.load())
        return;
    enablePointButtons(stored + 1);
    if (outcome.measured) {
        m_pointButtons.at(point)->setText(m_resampleText);
        m_pointButtons.at(next)->setEnabled(true);
        return;
    }
    // A failure not caused by a stop is shown to the operator.
    if (!outcome.stopped)
        m_page.tell(outcome.message);
    // A point that was never stored returns to its plain label; one stored earlier keeps its
    // resample label and the next point stays open.
    if (point >= stored) {
        m_pointButtons.at(point)->setText(QCoreApplication::translate("ChannelCalibration", "温度点") +
                                          QString::number(point + 1));
    } else {
        m_pointButtons.at(point)->setText(m_resampleText);
        m_pointButtons.at(next)->setEnabled(true);
    }
}
