#pragma once

#include "linkedfield.h"

// A dry-well calibrator ("NVKA-1", "NVKA-2") over a serial port or TCP, in the
// dry-well text dialect (sourceprotocol.h). Connection types "串口", "网络"
// and "手动"; "手动" opens nothing and leaves the source closed.
class FieldDry : public LinkedField
{
    Q_OBJECT

public:
    FieldDry();

    // "手动" answers true at once without a link (isOpen stays false).
    bool open(QString commType, QString address, QString baudOrPort) override;
    // "*IDN?", up to three tries: the identification line, which begins with
    // "NORVALE-ELEC".
    bool readSerialNumber(QString &serialNumber) override;

    // "OUTP:STAT 1" after a pause, then "u C"; no replies are read.
    bool startSource() override;
    // "t": the well's own reading; a reply that is no number fails.
    bool readTemperature(double &value) override;
    // "s <value>", then "s" to read it back, up to three tries: confirmed when
    // the read-back value equals the two-decimal set point exactly.
    bool setSetpoint(double temperature) override;
    // "SOUR1:STAB:TEST?": "0" not stable, another integer stable; any other
    // reply fails and leaves `stable` as it was.
    bool readStability(bool &stable) override;

protected:
    // One query answered by a number.
    bool readNumber(const QString &command, double &value);
};

// The dry well used with its built-in reference thermometer: its reading is the
// reference's ("READ?").
class FieldDryR : public FieldDry
{
public:
    bool readTemperature(double &value) override;
};
