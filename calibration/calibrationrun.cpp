// The calibration run on the page: what follows the checks of a start, the
// point buttons of a manual run and the end button. The work itself runs in
// the workers of calibrationworker.h; here the page hands them copies of its
// selections and shows and stores what they report.
//
// The page stays the only writer of its points: a worker reports a finished
// point through the shared object and the page stores it at once with its
// whole state, so a point is either stored whole or not at all, and a
// calibration interrupted even by a crash resumes after the last stored point.
// The fit of the end button waits until the automatic worker has ended, so
// the points never change under it and it runs exactly once.

#include "channelcalibration.h"

#include "criteria.h"
#include "field.h"

#include "widgets/messages.h"

#include <QDebug>
#include <QInputDialog>
#include <QPushButton>

using CalibrationState::PointCount;
using namespace CalibrationWorker;

namespace {

// The standard temperature the operator may type.
constexpr double StandardMinimum = -120.0;
constexpr double StandardMaximum = 3000.0;
constexpr double StandardInitial = 0.1;
constexpr int StandardDecimals = 4;

} // namespace

Instruments ChannelCalibration::instruments() const
{
    Instruments in;
    in.source = source;
    in.standard = standard;
    in.devices = devices;
    return in;
}

Job ChannelCalibration::runJob() const
{
    Job job;
    job.shared = m_run;
    job.instruments = instruments();
    job.plan.setPoints = setPoints;
    job.plan.liquidChange = liquidChange;
    job.plan.delayMinutes = delayMinutes;
    job.plan.channelsPerBatch = channelsPerBatch;
    job.plan.batchCount = batchCount;
    job.plan.channelMode = m_state.channelMode;
    job.plan.channelLabels = channelLabels;
    job.plan.channelRecords = channelRecords;
    job.plan.calibrationDevices = calibrationDevices;
    job.plan.fieldSettings = m_state.fieldSettings;
    job.plan.criteriaSettings = m_state.criteriaSettings;
    job.plan.finishedPoints = m_state.calibrationCriteria.size();
    return job;
}

void ChannelCalibration::storePoint(int point, const QString &standards, const QStringList &batches)
{
    QStringList &criteria = m_state.calibrationCriteria;
    if (point < 0 || point >= PointCount || point > criteria.size()) {
        qWarning().noquote() << QStringLiteral("校准点序号异常：") + QString::number(point + 1);
        return;
    }
    if (point < criteria.size())
        criteria[point] = standards;
    else
        criteria << standards;
    m_state.calibrationData[point] = batches;
    qDebug() << "标准温度：" << criteria;
    qDebug() << "通道数据：" << batches;
    emit WriteConfig_signals();
}

// --- Automatic run ------------------------------------------------------------------------

void ChannelCalibration::startAutomaticRun()
{
    fitAfterRun = false;
    startRunWorker([job = runJob()](const DeviceWork::Token &token) { return runAutomatic(job, token); },
                   [this](const AutomaticOutcome &outcome) { finishAutomaticRun(outcome); });
}

void ChannelCalibration::finishAutomaticRun(const AutomaticOutcome &outcome)
{
    if (fitAfterRun) {
        // The end button: the points stored until the worker ended are fitted now.
        fitAfterRun = false;
        Save_slots();
        pushButton_Open->setText(startTexts.at(0));
    } else {
        pushButton_Open->setText(startTexts.at(m_state.calibrationCriteria.isEmpty() ? 0 : 2));
        if (outcome.allDone)
            emit Save_signals();
        if (outcome.endedByItself) {
            emit PlainTextEdit_signals(outcome.message);
            emit MessageBox_signals(hintTitle, outcome.message);
        }
    }
    setRunning(false);
}

void ChannelCalibration::Close_Clicked()
{
    if (pointInWork >= 0)
        return;
    if (pushButton_Open->text() != startTexts.at(1)) {
        inform(tr("请先开始校准!"));
        return;
    }
    if (m_state.calibrationCriteria.isEmpty()) {
        inform(tr("当前没有校准数据!"));
        return;
    }
    pushButton_Open->setText(startTexts.at(0));
    if (!source) {
        m_run->running.store(false);
        stopManualRun(true);
        return;
    }
    m_run->running.store(false);
    if (m_work.isRunning()) {
        fitAfterRun = true;
        updateRunButtons();
        return;
    }
    Save_slots();
    setRunning(false);
}

// --- Manual run -----------------------------------------------------------------------------

void ChannelCalibration::startManualRun()
{
    pushButton_Open->setEnabled(false);
    emit PlainTextEdit_signals(tr("设备连接中..."));
    startRunWorker([job = runJob()](const DeviceWork::Token &token) { return runManualStart(job, token); },
                   [this](ManualStart result) { finishManualStart(result); });
}

void ChannelCalibration::finishManualStart(ManualStart result)
{
    if (result == ManualStart::ConnectFailed) {
        emit MessageBox_signals(hintTitle, tr("设备连接失败!"));
        return;
    }
    if (result == ManualStart::ConfigureFailed) {
        emit MessageBox_signals(hintTitle, tr("采集设备设置失败!"));
        return;
    }
    const int stored = m_state.calibrationCriteria.size();
    if (stored > PointCount) {
        emit MessageBox_signals(hintTitle, tr("数据异常!"));
        return;
    }
    setRunning(true);
    pushButton_Open->setText(startTexts.at(1));
    for (int n = 0; n < stored; ++n)
        pointButtons.at(n)->setText(resampleText);
    enablePointButtons(stored + 1);
}

void ChannelCalibration::stopManualRun(bool fit)
{
    startRunWorker(
        [in = instruments(), shared = m_run] {
            closeInstruments(in, [&shared](const QString &line) { emit shared->logLine(line); });
            return true;
        },
        [this, fit](bool) {
            setRunning(false);
            for (int n = 0; n < PointCount; ++n)
                pointButtons.at(n)->setText(tr("温度点") + QString::number(n + 1));
            enablePointButtons(0);
            if (fit)
                Save_slots();
        });
}

void ChannelCalibration::enablePointButtons(int count)
{
    for (int n = 0; n < PointCount; ++n)
        pointButtons.at(n)->setEnabled(n < count);
}

bool ChannelCalibration::askStandard(double &value)
{
    QInputDialog dialog(this);
    dialog.setInputMode(QInputDialog::DoubleInput);
    dialog.setWindowTitle(tr("标准"));
    dialog.setLabelText(tr("请输入标准温度："));
    dialog.setDoubleDecimals(StandardDecimals);
    dialog.setDoubleRange(StandardMinimum, StandardMaximum);
    dialog.setDoubleValue(StandardInitial);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.doubleValue();
    return true;
}

void ChannelCalibration::Temp_Clicked(int point)
{
    if (source) {
        inform(tr("当前为自动模式，此按钮不可用!"));
        return;
    }
    if (point < 0 || point >= PointCount || !m_run->running.load())
        return;
    // While a point's worker reads, a click starts nothing: only the point
    // waiting for its next batch takes one.
    if (pointInWork >= 0 && (pointInWork != point || !m_run->awaitingNextBatch.load()))
        return;
    if (!standard) {
        double typed = 0;
        if (!askStandard(typed))
            return;
        m_run->manualStandard.store(typed);
    }
    if (pointInWork == point) {
        m_run->awaitingNextBatch.store(false);
        return;
    }
    startPointWorker(point);
}

void ChannelCalibration::startPointWorker(int point)
{
    pushButton_Open->setEnabled(false);
    pushButton_Close->setEnabled(false);
    for (int n = 0; n < PointCount; ++n)
        pointButtons.at(n)->setEnabled(n == point);
    m_run->awaitingNextBatch.store(false);
    pointInWork = point;
    startRunWorker(
        [job = runJob(), point](const DeviceWork::Token &token) { return runManualPoint(job, token, point); },
        [this, point](const ManualPointOutcome &outcome) { finishManualPoint(point, outcome); });
}

void ChannelCalibration::finishManualPoint(int point, const ManualPointOutcome &outcome)
{
    pointInWork = -1;
    m_run->awaitingNextBatch.store(false);
    const int stored = m_state.calibrationCriteria.size();
    const int next = point + 1 < PointCount ? point + 1 : point;
    if (outcome.measured)
        storePoint(point, outcome.point.standards.join(QLatin1Char(',')), outcome.point.batches);
    // A run stopped meanwhile has set the buttons with its stop.
    if (!m_run->running.load())
        return;
    enablePointButtons(stored + 1);
    if (outcome.measured) {
        pointButtons.at(point)->setText(resampleText);
        pointButtons.at(next)->setEnabled(true);
        return;
    }
    if (!outcome.stopped)
        emit MessageBox_signals(hintTitle, outcome.message);
    if (point >= stored) {
        pointButtons.at(point)->setText(tr("温度点") + QString::number(point + 1));
    } else {
        pointButtons.at(point)->setText(resampleText);
        pointButtons.at(next)->setEnabled(true);
    }
}

// --- What the workers report ------------------------------------------------------------------

void ChannelCalibration::Confirm_slots(quint64 ticket, QString text)
{
    MessageBox_slots(hintTitle, text);
    m_run->confirmationClosed(ticket);
}

void ChannelCalibration::PointMeasured_slots(int point, QString standards, QStringList batches)
{
    storePoint(point, standards, batches);
}

void ChannelCalibration::PointButton_slots(int point, QString text)
{
    if (point >= 0 && point < PointCount)
        pointButtons.at(point)->setText(text);
}
