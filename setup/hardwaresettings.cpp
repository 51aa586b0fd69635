/*
 * Runs the dialog's exchanges with an instrument through a Collection driver, and each exchange
 * returns a fresh Result whose outcome starts as Done. connect and the baud-rate search both use
 * readSettings, which records in that Result whether the settings came back. On every failure path
 * of connect, and after every rate the search tries, the link is closed again.
 */
#include "hardwaresettings.h"

#include "instruments/collection.h"
#include "store/delay.h"
#include "store/utilities.h"

namespace HardwareSettings {

namespace {

bool readSettings(Collection &d, Result &r)
{
    // The flag is stored in the Result as well as returned, so the caller can tell settings that
    // were read from default ones.
    r.settingsRead = d.readHardwareParams(r.settings);
    return r.settingsRead;
}

} // namespace

Result connect(Collection &driver, const QString &commType, const QString &address, const QString &param)
{
    Result r;
    if (!driver.open(commType, address, param)) {
        r.outcome = Outcome::OpenFailed;
        driver.close();
    } else if (!readSettings(driver, r)) {
        r.outcome = Outcome::ReadFailed;
        driver.close();
    }
    return r;
}

Result disconnect(Collection &driver)
{
    Result r;
    // Closed is what the transport reports, not what close() hoped for.
    if (!driver.close() && driver.isOpen())
        r.outcome = Outcome::StillOpen;
    return r;
}

Result write(Collection &driver, const HardwareParams &values)
{
    Result r;
    if (!driver.writeHardwareParams(values, r.driverMessage))
        r.outcome = Outcome::WriteFailed;
    return r;
}

Result searchBaudRate(Collection &driver, const QString &port, quint32 pauseMs)
{
    Result r;
    // It starts as NoAnswer, so an empty rate list also ends without an answer.
    r.outcome = Outcome::NoAnswer;
    for (const QString &rate : driver.baudRateList()) {
        const bool answered = driver.open(CommType::serial(), port, rate) && readSettings(driver, r);
        driver.close();
        if (answered) {
            r.outcome = Outcome::Done;
            r.baudRate = rate;
            break;
        }
        r.settingsRead = false;
        delayMs(pauseMs);
    }
    return r;
}

} // namespace HardwareSettings
