#pragma once

#include "instruments/k60/k60tcprotocol.h"
#include "instruments/registers/deviceinfocollection.h"

// Driver of the K60_TC ("K60-TC"), the 12-channel thermocouple module, over a
// serial port or TCP. Both links carry Modbus RTU frames with their CRC (low
// byte first); the module has no Modbus TCP framing. Open learns the module
// address (the probe's reply carries two data bytes); the identity and the
// communication settings are the device-information registers at the
// module's own numbers (DeviceInfoCollection). readReply hands on a reply as
// upper-case hex without its CRC. No clock, no timed scan, no coefficients
// (their operations succeed and send nothing), no record files.
//
// The channel model, the registers and the plan of a configuration come from
// k60tcprotocol.h; this class sends them:
//   configureChannels  the thermocouple type of the first row (skipped when
//                      that row is "空"), the channel-enable mask, then a
//                      settling pause of K60TcConfigureSettle; the first
//                      failure ends it. A table with a channel outside the
//                      module, or a type letter without a code, sends nothing.
//   readChannelData    (and fetchChannelData) the temperature block and the
//                      voltage block, each only when some channel needs it,
//                      one float per channel from 101 up to the highest
//                      configured channel; each block one try, its reply
//                      checked (address, function, length, CRC); a value per
//                      configured row with 10 decimals, "NaN" for a value
//                      that is no number. Without a configuration: true and
//                      no values.
// The block requests go to the address learnt at the last open.
class CollectionK60_TC : public DeviceInfoCollection
{
    Q_OBJECT

public:
    CollectionK60_TC();
    explicit CollectionK60_TC(const ModelDescription &model);

    bool readReply(QString &reply) override;

    bool readChannelData(QStringList &values) override;
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    bool writeCoefficients(ChannelRecord channel) override;
    bool readCoefficients(ChannelRecord &channel) override;

    // Sets the module's thermocouple type (register 0x000E, function 06), up
    // to four tries. A letter without a code fails without sending anything.
    bool writeTcType(const QString &letter);

private:
    bool writeChannelMask();
    bool readBlock(quint16 firstRegister, QList<double> &values);

    // Of the last configuration (kept across close and open).
    K60TC::Blocks m_blocks;
};
