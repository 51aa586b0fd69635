#pragma once

#include "instruments/textlinecollection.h"

// What the Fluke drivers share on top of the text-line base: SCPI commands
// ending "\r\n" with a pause of TextCommandPause after each, the identification
// query, the clock, and hardware settings the instruments do not have.
class FlukeCollection : public TextLineCollection
{
    Q_OBJECT

public:
    // `replyWait`: the model's wait for a reply line; `identity`: the text the
    // identification line of this driver's models contains ("FLUKE,1586A");
    // `longestLine`: the longest reply line of the model.
    FlukeCollection(const ModelDescription &model, Timing::Key replyWait, const QString &identity,
                    int longestLine = DefaultLongestLine);

    // The identification line; true only for this driver's models.
    bool readSerialNumber(QString &serialNumber) override;
    // "SYST:DATE" and "SYST:TIME".
    bool syncTime(QDateTime now) override;
    // Nothing sent: "当前设备不支持设备设置。", true.
    bool writeHardwareParams(const HardwareParams &params, QString &message) override;

protected:
    // "*IDN?": true when a reply line came and it contains "FLUKE"; the reply
    // keeps the whole line.
    bool identify(QString &reply);

private:
    const QString m_identity;
};
