#pragma once

#include "instruments/registers/m580protocol.h"
#include "instruments/registers/protocolcollection.h"

// Driver of the M580 ("M580"), a resistance and temperature scanner with the
// reference channel "001" (platinum resistance thermometer) and the measuring
// channels "101" to "120" (thermistors), over a serial port or TCP. It speaks
// register frames with a CRC (low byte first) on both links, learns the module
// address at every open (the probe's reply carries two data bytes), and keeps
// its identity and settings in the device-information registers
// (DeviceInfoCollection). It has no clock, no timed scan of its own and no
// record files.
//
// The channel model, the registers and what a configuration writes come from
// m580protocol.h; ProtocolCollection sends them, by the scanner's row of the
// protocol table (collectionm580.cpp):
//   configureChannels  the coefficients of the platinum and thermistor rows
//                      (a pause of M580CoefficientPause after each), then the
//                      channel-enable mask; the table is refused whole, before
//                      anything is sent, when a channel or coefficient has no
//                      form on the wire
//   readChannelData    (and fetchChannelData) the temperature block, a pause
//                      of M580BlockPause, the resistance block, each only when
//                      some channel needs it, from the reference channel to
//                      the last configured one, each up to three attempts
//                      M580BlockRetryPause apart; a value per configured row
//   read/writeCoefficients
//                      the coefficient set of the channel's function, kept
//                      in double precision both ways
class CollectionM580 : public ProtocolCollection
{
    Q_OBJECT

public:
    explicit CollectionM580(const ModelDescription &model);
};
