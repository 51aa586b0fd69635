#pragma once

#include "instruments/fluke/flukecollection.h"

#include <atomic>

// Driver of the 1586A scanner ("1586A"): SCPI text lines over a serial port or
// TCP. Channels are numbered module x 100 + input (101-122, 201-222).
//
// The option lists, validation and every command text come from
// protocol1586a.h (the description: flukefamily.cpp); this class sends them and waits for the replies. Its record files are
// read by Fluke1586Import::FileReader (import1586a.h). Opening sends nothing.
class Collection1586A : public FlukeCollection
{
    Q_OBJECT

public:
    Collection1586A();
    explicit Collection1586A(const ModelDescription &model);

    // The instrument's own timed scan, in whole seconds (the interval
    // truncated toward zero).
    bool setScanInterval(double seconds, int count) override;
    bool readChannelData(QStringList &values) override;
    bool triggerRead() override;
    // Waits for the reply of the last trigger: at least Fluke1586FetchWait, and
    // for a slow table its scan time plus Fluke1586FetchMargin.
    bool fetchChannelData(QStringList &values) override;
    // "*RST", the rate and every channel; a number in the table that does not
    // parse, or a gain of 0, refuses the whole table before anything is sent.
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    // The coefficients the channel's function uses, then its gain and offset
    // (unless the gain is not set); a gain of 0 is refused before anything is
    // sent. A read first resets the record's
    // coefficients, gain and offset; the scanner is not asked for its scaling
    // nor for thermocouple polynomials, so those read back as reset.
    bool writeCoefficients(ChannelRecord channel) override;
    bool readCoefficients(ChannelRecord &channel) override;
    // The identification line as the serial number.
    bool readHardwareParams(HardwareParams &params) override;

    // How long fetchChannelData waits for a measurement reply, in ms.
    qint64 fetchWaitMs() const;

private:
    bool collectReadings(QStringList &values);
    // True (with a log line) when the last table handed to configureChannels
    // switches on no channel.
    bool noChannelSwitchedOn() const;

    // Scan time of the last table sent by configureChannels, in ms (0: none yet).
    std::atomic<qint64> m_scanMs{0};
};
