#pragma once

#include "instruments/registers/deviceinfocollection.h"

// Driver of the K90 ("K90"), a single-channel meter for one platinum
// resistance thermometer or thermistor, over a serial port. It speaks register
// frames with a CRC (low byte first), learns the module address at every open
// (the probe's reply carries two data bytes), and keeps its identity, address,
// baud rate and filter count in the device-information registers
// (DeviceInfoCollection; it has no network settings). readReply hands on a
// reply as lower-case hex with its CRC.
//
// The channel model, the registers and what a configuration writes come from
// k90protocol.h; this class sends them:
//   configureChannels  keeps the first row (its unit chooses the register a
//                      reading takes) and writes its coefficients when the
//                      row has any; false when that write fails or a
//                      coefficient is no number (then nothing is sent)
//   readChannelData    (and fetchChannelData) the temperature or the
//                      resistance, up to three tries; one value with 10
//                      decimals, kΩ and MΩ scaled, "NaN" for a reading that is
//                      no number
//   read/writeCoefficients
//                      the set of the channel's function, kept in double
//                      precision both ways
// The meter scans down to every 0.01 s; a reading is one short exchange.
class CollectionK90 : public DeviceInfoCollection
{
    Q_OBJECT

public:
    CollectionK90();
    explicit CollectionK90(const ModelDescription &model);

    bool readChannelData(QStringList &values) override;
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    bool writeCoefficients(ChannelRecord channel) override;
    // Gain 1 and offset 0 (the meter applies none) with the set read back; a
    // failed read leaves the record as it was.
    bool readCoefficients(ChannelRecord &channel) override;

private:
    // The first row of the last configuration (kept across close and open).
    ChannelRecord m_channel;
};
