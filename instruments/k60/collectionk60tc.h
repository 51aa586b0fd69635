#pragma once

#include "instruments/k60/k60tcprotocol.h"
#include "instruments/registers/protocolcollection.h"

// Driver of the K60_TC ("K60-TC"), the 12-channel thermocouple module, over a
// serial port or TCP. Both links carry Modbus RTU frames with their CRC (low
// byte first); the module has no Modbus TCP framing. Open learns the module
// address (the probe's reply carries two data bytes); the identity and the
// communication settings are the device-information registers at the
// module's own numbers (DeviceInfoCollection). No clock, no timed scan, no
// coefficients (their operations succeed and send nothing), no record files.
//
// Configuration and readings are the module's row of the protocol table
// (K60TC::ProtocolTable, k60tcprotocol.h) run by ProtocolCollection. This
// class adds what the module has beyond the table: its reply wait and settings
// registers, replies handed on as upper-case hex without their CRC, and the
// thermocouple-type write on its own.
class CollectionK60_TC : public ProtocolCollection
{
    Q_OBJECT

public:
    explicit CollectionK60_TC(const ModelDescription &model);

    bool readReply(QString &reply) override;

    // Sets the module's thermocouple type (register 0x000E, function 06), up
    // to four tries. A letter without a code fails without sending anything.
    bool writeTcType(const QString &letter);
};
