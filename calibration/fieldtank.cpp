/*
 * Drives a liquid bath through the link and line handling of LinkedField, using the texts and
 * parsers of SourceProtocol::Bath. Its reads go through askUntil, so a reply that the parser
 * rejects is asked for again, not failed at once.
 */
#include "fieldtank.h"

#include "store/utilities.h"

namespace Bath = SourceProtocol::Bath;

namespace {
// Outer count of set-point writes; each write is followed by askUntil's read-backs.
constexpr int kWrites = 3;
} // namespace

// The false means no TCP link, so Open_slots opens a serial port whatever connection type it is
// given.
FieldTank::FieldTank()
    : LinkedField({CommType::serial()}, Bath::models(), &Bath::limits, false)
{
}

bool FieldTank::open(QString commType, QString address, QString baudOrPort)
{
    return openLink(commType, address, baudOrPort);
}

bool FieldTank::readSerialNumber(QString &serialNumber)
{
    return askUntil(Bath::serialNumberQuery(),
                    [&](const QString &reply) { return Bath::parseSerialNumber(reply, serialNumber); });
}

bool FieldTank::startSource()
{
    const QStringList commands = Bath::startCommands();
    // Stops at the first failed send; the commands already sent stay sent.
    for (const QString &command : commands)
        if (!sendCommand(command))
            return false;
    return true;
}

bool FieldTank::readTemperature(double &value)
{
    return askUntil(Bath::temperature(), [&](const QString &reply) { return Bath::parseTemperature(reply, value); });
}

bool FieldTank::setSetpoint(double temperature)
{
    const QString text = SourceProtocol::setpointText(temperature);
    if (text.isEmpty())
        return false;
    // Confirmation compares the read-back value with the requested double, not with the formatted
    // text.
    const auto confirmed = [temperature](const QString &reply) { return Bath::setpointConfirmed(reply, temperature); };
    // If the set point does not read back within askUntil's tries, it is written again, up to
    // kWrites times, before false is returned.
    for (int write = 0; write < kWrites; ++write) {
        if (!sendCommand(Bath::setpointCommand(text)))
            return false;
        if (askUntil(Bath::setpointQuery(), confirmed))
            return true;
    }
    return false;
}

bool FieldTank::readStability(bool &stable)
{
    return askUntil(Bath::stabilityQuery(), [&](const QString &reply) {
        const SourceProtocol::Stability answer = Bath::parseStability(reply);
        // Returning false makes askUntil ask again; stable is written only for a valid answer.
        if (answer == SourceProtocol::Stability::Invalid)
            return false;
        stable = answer == SourceProtocol::Stability::Stable;
        return true;
    });
}
