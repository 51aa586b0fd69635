/*
 * Drives a dry-well calibrator through the link and line handling of LinkedField, using the
 * command texts and reply parsers of SourceProtocol::DryWell. Each operation is built from
 * sendCommand, query (send, then readReply) or askUntil (send and read until a reply is accepted).
 * FieldDryR differs only in which query supplies its reading.
 */
#include "fielddry.h"

#include "calibration/caltiming.h"
#include "store/delay.h"
#include "store/utilities.h"
#include "store/vocabulary.h"

namespace DryWell = SourceProtocol::DryWell;

namespace {
// How many times setSetpoint writes and reads back the set point before it gives up.
constexpr int kTries = 3;
} // namespace

// The order of the connection types matters: open compares against entry 2, the manual word. The
// final true lets LinkedField open a TCP link for the network type.
FieldDry::FieldDry()
    : LinkedField({CommType::serial(), CommType::network(), Word::manual()}, DryWell::models(), &DryWell::limits, true)
{
}

bool FieldDry::open(QString commType, QString address, QString baudOrPort)
{
    if (isOpen())
        return false;
    // Manual operation returns true without a link, so isOpen stays false and any later command
    // fails at sendCommand's connected check.
    if (commType == commTypeList().at(2))
        return true;
    return openLink(commType, address, baudOrPort);
}

bool FieldDry::readSerialNumber(QString &serialNumber)
{
    // Replies that are not an identification line make askUntil ask again; serialNumber is written
    // only once a reply is accepted.
    return askUntil(DryWell::identify(), [&](const QString &reply) {
        if (!DryWell::isIdentification(reply))
            return false;
        serialNumber = reply;
        return true;
    });
}

bool FieldDry::startSource()
{
    delayMs(quint32(Timing::ms(Timing::FieldDryStartPause)));
    // The && stops after a failed write, so the unit command is never sent when output-on could
    // not be sent.
    return sendCommand(DryWell::outputOn()) && sendCommand(DryWell::unitCelsius());
}

bool FieldDry::readNumber(const QString &command, double &value)
{
    QString reply;
    return query(command, reply) && DryWell::parseTemperature(reply, value);
}

bool FieldDry::readTemperature(double &value)
{
    return readNumber(DryWell::temperature(), value);
}

bool FieldDry::setSetpoint(double temperature)
{
    const QString text = SourceProtocol::setpointText(temperature);
    // An empty text means a temperature that setpointText cannot format, so nothing is written.
    if (text.isEmpty())
        return false;
    // Each try writes the set point again, pauses and reads it back with a separate query. A
    // failed send ends the loop at once, while a missing or unconfirmed reply moves on to the next
    // try, for kTries tries in all.
    for (int i = 0; i < kTries; ++i) {
        if (!sendCommand(DryWell::setpointCommand(text)))
            return false;
        delayMs(quint32(Timing::ms(Timing::FieldDrySetpointPause)));
        if (!sendCommand(DryWell::setpointQuery()))
            return false;
        QString reply;
        if (readReply(reply) && DryWell::setpointConfirmed(reply, text))
            return true;
    }
    return false;
}

bool FieldDry::readStability(bool &stable)
{
    QString reply;
    if (!query(DryWell::stabilityQuery(), reply))
        return false;
    switch (DryWell::parseStability(reply)) {
    case SourceProtocol::Stability::Stable:
        stable = true;
        return true;
    case SourceProtocol::Stability::Unstable:
        stable = false;
        return true;
    // Invalid falls through to the final false and leaves stable untouched.
    case SourceProtocol::Stability::Invalid:
        break;
    }
    return false;
}

bool FieldDryR::readTemperature(double &value)
{
    return readNumber(DryWell::referenceTemperature(), value);
}
