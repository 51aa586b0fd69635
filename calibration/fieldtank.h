#pragma once

#include "linkedfield.h"

// A liquid bath ("NVLB-1" .. "NVLB-5") over a serial port, in the bath's text
// dialect (sourceprotocol.h). Its only connection type is "串口"; every open
// is a serial port. Replies without the expected prefix are asked again, up
// to three times.
class FieldTank : public LinkedField
{
    Q_OBJECT

public:
    FieldTank();

    bool open(QString commType, QString address, QString baudOrPort) override;
    // "sn": the text after "sn:".
    bool readSerialNumber(QString &serialNumber) override;

    // The six start settings in their order; no replies are read.
    bool startSource() override;
    // "r": the number of the "r:" reply.
    bool readTemperature(double &value) override;
    // "s=<value>", then "s" up to three times until "set:" reads back within
    // 0.01 of the temperature; the set point is written up to three times.
    bool setSetpoint(double temperature) override;
    // "st": "st:1" stable, "st:0" not stable.
    bool readStability(bool &stable) override;
};

// The bath used with its built-in reference thermometer: the same instrument
// and the same reading, paired with the built-in reference standard.
class FieldTankR : public FieldTank
{
};
