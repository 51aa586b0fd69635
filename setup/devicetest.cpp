/*
 * Runs the device test as one ordered sequence against a Collection driver and reports the first
 * failing step. steps does the work and fills the Result as it goes; run records the outcome, logs
 * a failure with its step and a reason, and closes the link whatever happened.
 */
#include "devicetest.h"

#include "instruments/collection.h"

#include <QDateTime>
#include <QDebug>

namespace DeviceTest {

namespace {

// NoChannelInUse and ChannelsFailed share one label; run's reason tells them apart.
const char *stepName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Passed: return "";
    case Outcome::OpenFailed: return "连接";
    case Outcome::SerialNumberFailed: return "读取序列号";
    case Outcome::ClockFailed: return "同步时钟";
    case Outcome::NoChannelInUse: return "配置通道";
    case Outcome::ChannelsRefused: return "检查通道配置";
    case Outcome::ChannelsFailed: return "配置通道";
    case Outcome::MeasurementFailed: return "测量";
    case Outcome::ScanIntervalFailed: return "设置扫描间隔";
    }
    return "";
}

Outcome steps(Collection &driver, const Job &job, Result &r)
{
    // Runs before open, so a refused table never opens the link; a Device pass or an empty table
    // skips it.
    if (job.steps != Steps::Device && !job.channels.isEmpty() && !driver.model().checkGains(job.channels, r.refusal))
        return Outcome::ChannelsRefused;
    if (!driver.open(job.commType, job.address, job.param))
        return Outcome::OpenFailed;
    // A Channels pass skips identity and clock.
    if (job.steps != Steps::Channels) {
        if (!driver.readSerialNumber(r.serialNumber))
            return Outcome::SerialNumberFailed;
        if (!driver.syncTime(QDateTime::currentDateTime()))
            return Outcome::ClockFailed;
    }
    // A Device pass stops here, never programming channels even when the job lists some.
    if (job.steps == Steps::Device)
        return driver.setScanInterval(job.interval, 0) ? Outcome::Passed : Outcome::ScanIntervalFailed;
    if (job.channels.isEmpty())
        return Outcome::Passed;
    if (!driver.configureChannels(job.rate, job.channels))
        return hasChannelInUse(job.channels) ? Outcome::ChannelsFailed : Outcome::NoChannelInUse;
    if (!driver.readChannelData(r.values)) {
        // Drops anything partly read, so values stays empty unless the measurement succeeded.
        r.values.clear();
        return Outcome::MeasurementFailed;
    }
    // A Channels pass leaves the scan interval alone.
    if (job.steps == Steps::All && !driver.setScanInterval(job.interval, 0))
        return Outcome::ScanIntervalFailed;
    return Outcome::Passed;
}

} // namespace

Result run(Collection &driver, const Job &job)
{
    Result r;
    r.outcome = steps(driver, job, r);
    if (!r.passed()) {
        // The step that failed and why, as far as the link tells: the driver
        // has logged the exchange itself.
        const QString reason = r.outcome == Outcome::ChannelsRefused ? QStringLiteral("未发送：") + r.refusal
                               : r.outcome == Outcome::OpenFailed   ? QStringLiteral("连接未能建立")
                               : r.outcome == Outcome::NoChannelInUse ? QStringLiteral("通道配置中没有可测量的通道")
                               : driver.isOpen() ? QStringLiteral("连接正常，仪器没有给出可用的回答")
                                                 : QStringLiteral("连接已断开");
        qWarning().noquote() << QStringLiteral("设备测试失败：%1，%2（%3 %4 %5）")
                                    .arg(QString::fromUtf8(stepName(r.outcome)), reason, job.commType, job.address,
                                         job.param);
    }
    driver.close(); // in every case; its result is not looked at
    return r;
}

} // namespace DeviceTest
