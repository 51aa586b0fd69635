// The calibration run on the page: what follows the checks of a start, the
// point buttons of a manual run and the end button. The workers that connect
// the instruments, walk the set points and store each finished point come
// here; they start through startRunWorker() and report through the page's
// signals (PlainTextEdit_signals, MessageBox_signals, WriteConfig_signals,
// Save_signals).
//
// Until they are in place a start ends at once: the instruments stay closed,
// nothing is measured and the page goes back to its idle state.

#include "channelcalibration.h"

#include "widgets/messages.h"

#include <QDebug>
#include <QPushButton>

void ChannelCalibration::startAutomaticRun()
{
    qDebug() << "校准运行不可用";
    setRunning(false);
    showIdleStartText();
}

void ChannelCalibration::startManualRun()
{
    qDebug() << "手动校准运行不可用";
}

void ChannelCalibration::stopManualRun()
{
    setRunning(false);
}

void ChannelCalibration::Close_Clicked()
{
    if (pushButton_Open->text() != startTexts.at(1)) {
        inform(tr("请先开始校准!"));
        return;
    }
    if (m_state.calibrationCriteria.isEmpty()) {
        inform(tr("当前没有校准数据!"));
        return;
    }
}

void ChannelCalibration::Temp_Clicked(int point)
{
    Q_UNUSED(point)
    if (source) {
        inform(tr("当前为自动模式，此按钮不可用!"));
        return;
    }
}
