#include "fieldtank.h"

#include "sourceprotocol.h"

namespace Bath = SourceProtocol::Bath;

namespace {
constexpr int kTries = 3;
} // namespace

FieldTank::FieldTank()
    : LinkedField({QStringLiteral("串口")}, Bath::models(), false)
{
}

bool FieldTank::open(QString commType, QString address, QString baudOrPort)
{
    return openLink(commType, address, baudOrPort);
}

bool FieldTank::readSerialNumber(QString &serialNumber)
{
    for (int i = 0; i < kTries; ++i) {
        QString reply;
        if (!sendCommand(Bath::serialNumberQuery()))
            return false;
        if (readReply(reply) && Bath::parseSerialNumber(reply, serialNumber))
            return true;
    }
    return false;
}

void FieldTank::stabilityBand(QString model, QString &band)
{
    band = Bath::limits(model).band;
}

void FieldTank::temperatureRange(QString model, QString &minimum, QString &maximum)
{
    const SourceProtocol::ModelLimits limits = Bath::limits(model);
    minimum = limits.minimum;
    maximum = limits.maximum;
}

bool FieldTank::startSource()
{
    const QStringList commands = Bath::startCommands();
    for (const QString &command : commands)
        if (!sendCommand(command))
            return false;
    return true;
}

bool FieldTank::readTemperature(double &value)
{
    for (int i = 0; i < kTries; ++i) {
        QString reply;
        if (!sendCommand(Bath::temperature()))
            return false;
        if (readReply(reply) && Bath::parseTemperature(reply, value))
            return true;
    }
    return false;
}

bool FieldTank::setSetpoint(double temperature)
{
    const QString text = SourceProtocol::setpointText(temperature);
    if (text.isEmpty())
        return false;
    for (int write = 0; write < kTries; ++write) {
        if (!sendCommand(Bath::setpointCommand(text)))
            return false;
        for (int read = 0; read < kTries; ++read) {
            QString reply;
            if (!sendCommand(Bath::setpointQuery()))
                return false;
            if (readReply(reply) && Bath::setpointConfirmed(reply, temperature))
                return true;
        }
    }
    return false;
}

bool FieldTank::readStability(bool &stable)
{
    for (int i = 0; i < kTries; ++i) {
        QString reply;
        if (!sendCommand(Bath::stabilityQuery()))
            return false;
        if (!readReply(reply))
            continue;
        switch (Bath::parseStability(reply)) {
        case SourceProtocol::Stability::Stable:
            stable = true;
            return true;
        case SourceProtocol::Stability::Unstable:
            stable = false;
            return true;
        case SourceProtocol::Stability::Invalid:
            break;
        }
    }
    return false;
}
