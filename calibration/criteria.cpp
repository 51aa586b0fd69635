/*
 * The standard thermometer as a thin view of a Field. open records whether the source is open,
 * while identification and temperature calls are forwarded to it. Command input and output succeed
 * without doing anything. Because source is a QPointer, a deleted source makes the forwarding
 * calls fail instead of dereferencing it.
 */
#include "criteria.h"

#include "field.h"

Criteria::Criteria(Field *source)
    : Device(nullptr), source(source)
{
}

Criteria::Criteria()
    : Device(nullptr)
{
}

bool Criteria::listPorts(QStringList &ports)
{
    return calibrationSerialPorts(ports);
}

bool Criteria::open(QString, QString, QString)
{
    // Taken once at open; if the source closes later, isOpen still reports true until close.
    connected.store(source && source->isOpen());
    return connected.load();
}

bool Criteria::close()
{
    connected.store(false);
    return true;
}

bool Criteria::isOpen()
{
    return connected.load();
}

bool Criteria::readReply(QString &)
{
    return true;
}

bool Criteria::sendCommand(QString)
{
    return true;
}

bool Criteria::readSerialNumber(QString &serialNumber)
{
    return source && source->readSerialNumber(serialNumber);
}

bool Criteria::setupProbe(ChannelRecord)
{
    return !source.isNull();
}

bool Criteria::readTemperature(double &value)
{
    return source && source->readTemperature(value);
}

QString Criteria::lastError() const
{
    return QString();
}
