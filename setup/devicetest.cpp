#include "devicetest.h"

#include "instruments/collection.h"

#include <QDateTime>

namespace DeviceTest {

namespace {

Outcome steps(Collection &driver, const Job &job, Result &r)
{
    if (!driver.open(job.commType, job.address, job.param))
        return Outcome::OpenFailed;
    if (!driver.readSerialNumber(r.serialNumber))
        return Outcome::SerialNumberFailed;
    if (!driver.syncTime(QDateTime::currentDateTime()))
        return Outcome::ClockFailed;
    if (job.channels.isEmpty())
        return Outcome::Passed;
    if (!driver.configureChannels(job.rate, job.channels))
        return hasChannelInUse(job.channels) ? Outcome::ChannelsFailed : Outcome::NoChannelInUse;
    if (!driver.readChannelData(r.values)) {
        r.values.clear();
        return Outcome::MeasurementFailed;
    }
    if (!driver.setScanInterval(job.interval, 0))
        return Outcome::ScanIntervalFailed;
    return Outcome::Passed;
}

} // namespace

Result run(Collection &driver, const Job &job)
{
    Result r;
    r.outcome = steps(driver, job, r);
    driver.close(); // in every case; its result is not looked at
    return r;
}

} // namespace DeviceTest
