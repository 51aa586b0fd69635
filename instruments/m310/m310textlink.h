#pragma once

#include "instruments/m310/m310textmodels.h"
#include "instruments/textlinecollection.h"

#include <QVector>

#include <functional>

// The link of the instruments that speak the M310 text dialect (the M310 text
// family and the M450): the front-panel keys are locked while the program is
// connected, every setting must be answered "SET OK", and no pause follows a
// command. The operations the whole dialect shares live here; the command
// texts come from m310textprotocol.h.
//
// A family on this link sends its settings with runSettings() (a list of
// commands, each answered "SET OK", with the pauses the list names) and uses
// the helpers below for queries; the first refused or unanswered command ends
// an operation, and nothing the instrument already accepted is rolled back.
class M310TextLink : public TextLineCollection
{
    Q_OBJECT

public:
    explicit M310TextLink(const ModelDescription &model);

    // Connects, then locks the front-panel keys ("SYST:KLOC 1"). A lock that is
    // refused or not answered closes the link again: false.
    bool open(QString commType, QString address, QString baudOrPort) override;
    // Unlocks the keys ("SYST:KLOC 0", its result ignored), then disconnects.
    bool close() override;
    // The identity line ("*IDN?"), whatever it says.
    bool readSerialNumber(QString &serialNumber) override;
    // "SYST:DATE yyyy,MM,dd,hh,mm,ss".
    bool syncTime(QDateTime now) override;

    // A reading: "DATA:OFFS?" answered with one value per row of the channel
    // table. triggerRead only sends; fetchChannelData waits for its reply (up
    // to three reply waits) without sending.
    bool triggerRead() override;
    bool readChannelData(QStringList &values) override;
    bool fetchChannelData(QStringList &values) override;

    // One channel's probe coefficients: the model's sensor-type commands for
    // the channel (probeTypeSettings), then the coefficients of a thermistor
    // or platinum-resistance channel (every one, zero included) and its gain
    // and offset when set.
    bool writeCoefficients(ChannelRecord channel) override;
    // Reads them back into the record after the same sensor-type commands:
    // coefficients with 12 decimals (or in general notation where 12 decimals
    // would cut them short), "0" for the ones the sensor has not; gain and
    // offset as far as the instrument gives them (what it does not give keeps
    // the record's value, and the read still counts). A failure leaves the
    // record as it was.
    bool readCoefficients(ChannelRecord &channel) override;

protected:
    // The sensor-type commands a model sends before one channel's coefficients
    // are written or read; `row` carries the instrument channel number. False,
    // with the reason, when the row cannot be sent as it stands.
    virtual bool probeTypeSettings(const ChannelRecord &row, QList<M310Text::Setting> &settings,
                                   QString &problem) const = 0;

    // A channel configuration: `plan` builds the commands for the table (with
    // instrument channel numbers). A table it cannot build, or whose channel
    // numbers are no channel numbers, is refused before anything is sent;
    // otherwise "*RST" goes out (also for an empty table, which then fails),
    // the table is kept for the readings and the commands are sent.
    using Plan = std::function<bool(const QList<ChannelRecord> &rows, QList<M310Text::Setting> &settings,
                                    QString &problem)>;
    bool configure(const QList<ChannelRecord> &channels, const Plan &plan);

    // --- the command helpers ---------------------------------------------------
    // One setting: sent, answered with exactly "SET OK".
    bool setting(const QString &command);
    // Settings in order, with their pauses; stops at the first one refused.
    bool runSettings(const QList<M310Text::Setting> &settings);
    // One query and its reply line (any text).
    bool queryLine(const QString &command, QString &reply);

    bool readIdentity(QString &reply);
    bool readSoftwareVersion(QString &reply);
    bool readBaudRate(QString &reply);
    bool readFilterCount(QString &reply);
    // "ip;mask;port": false (outputs untouched) for a reply of another shape.
    bool readNetwork(QString &ip, QString &mask, QString &port);
    // The baud rate (one of baudRateList()); over a serial link it changes the
    // link in use, so the write alone decides and no answer is awaited.
    bool writeBaudRate(const QString &baud);
    // Writes the network setting only when the instrument reports another one;
    // over TCP it changes the link in use, so no answer is awaited.
    bool writeNetwork(const QString &ip, const QString &mask, const QString &port);
    bool resetInstrument();
    bool setKeyLock(bool locked);
    // Gain and offset of one instrument channel; gain is stored before the
    // offset is asked for. A reply that is not a number fails and stores nothing.
    bool readScaleGainOffset(int channel, float &gain, float &offset);
    // The probe coefficients of one instrument channel: exactly 4 (thermistor)
    // or 6 (platinum resistance) numbers.
    bool readNtcCoefficients(int channel, QVector<double> &coefficients);
    bool readRtdCoefficients(int channel, QVector<double> &coefficients);

    // --- hardware settings -------------------------------------------------------
    // Address "01", identity, version, baud rate, network setting and, with
    // `withFilter`, the filter count; the first failure ends it (what was read
    // before stays in the outputs).
    bool readSettings(HardwareParams &params, bool withFilter);
    // The filter count (with `withFilter`), then the network and baud settings
    // with the one of the link in use last; the address is not written. Values
    // outside the lists or not in their form are refused before anything is
    // sent. True when all succeeded.
    bool writeSettings(const HardwareParams &params, bool withFilter);

    // Whether readings of "V" and "Pa" channels are scaled (mV to V, kPa to Pa).
    virtual bool scalesReadings() const { return true; }

private:
    bool serialLinkInUse() const;
    // The wait for the reply to `command` expecting about `replyBytes` bytes.
    qint64 replyWaitFor(const QString &command, int replyBytes) const;
    qint64 readingWait() const;
    // The longest reading line the channel table can give (without a table:
    // the longest reply).
    int longestReadingLine() const;
    bool convert(const QString &reply, QStringList &values) const;
};
