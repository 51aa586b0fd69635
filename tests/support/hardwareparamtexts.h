#pragma once

#include "instruments/hardwareparams.h"

#include <QStringList>

// Hardware settings for driver tests, built and compared as texts.
namespace TestParams {

// The six settings a write sends, in the order of the dialog's fields.
inline HardwareParams toWrite(const QString &address, const QString &baudRate, const QString &ip,
                              const QString &mask, const QString &port, const QString &filterCount)
{
    HardwareParams p;
    p.address = address;
    p.baudRate = baudRate;
    p.ip = ip;
    p.mask = mask;
    p.port = port;
    p.filterCount = filterCount;
    return p;
}

// Every field set to `text`: a read's result then shows the fields it left alone.
inline HardwareParams filledWith(const QString &text)
{
    return {text, text, text, text, text, text, text, text};
}

// The eight fields from the serial number to the filter count.
inline QStringList fields(const HardwareParams &p)
{
    return {p.serialNumber, p.version, p.address, p.baudRate, p.ip, p.mask, p.port, p.filterCount};
}

} // namespace TestParams
