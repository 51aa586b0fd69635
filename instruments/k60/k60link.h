#pragma once

#include "instruments/registers/deviceinfocollection.h"

// The link every K60-family module driver stands on (the 16-channel K60 and
// K70, the QV27 modules, the 32- and 36-channel K60 models, the K60_RTD and
// the 32-channel K70 models). A driver of the family derives from K60Link,
// is built with its model's description (baudRates(8) or baudRates(9),
// filterCounts(), the hardware settings the model has) and builds its
// operations on the helpers below.
//
// Framing, found at every open: the address probe (unit 00, register 0x0001)
// goes out as Modbus RTU; a module that does not answer it is probed again with
// Modbus TCP framing (MBAP header, no CRC), and the second probe decides. The
// framing then holds until the next open; sendCommand, readReply and every
// helper frame and read accordingly. The probe's reply from any unit address
// gives the module address (two data bytes, the address low byte first), so a
// module whose address was changed is found again at the next open.
//
// What a driver gets:
//   open, close, sendCommand   the register link (RegisterCollection); an open
//                              on a connected driver fails and changes nothing
//   readReply                  one reply frame of the module as upper-case hex,
//                              without CRC (RTU) or MBAP header (TCP)
//   readSerialNumber, readHardwareParams, writeHardwareParams, readVersion and
//   the single settings operations
//                              the device-information registers
//                              (DeviceInfoCollection), version in upper case;
//                              the settings a model has are those its
//                              options.hardwareMask names
//   readRegisters(first, count, data)
//                              a read of up to 125 registers (one try): `data`
//                              receives the 2 x count data bytes (reply byte 3
//                              onwards); the reply must come from the module's
//                              address, with the right byte count and CRC
//   readRegisters(first, count, data, tries, pause)
//                              the same with `tries` tries, `pause` ms apart
//   writeRegisters(first, data, tries)
//                              a function-10 write of data.size() / 2 registers;
//                              it counts only on the confirmation in read-reply
//                              layout (3 + 2k bytes), never on the 6-byte
//                              standard echo; 3 tries by default
//   readBlock(first, count, data, tries)
//                              a binary value block of up to 256 registers (more
//                              than standard Modbus carries: the byte count is
//                              not looked at): `data` receives the 2 x count data
//                              bytes; the wait scales with the line (at least
//                              K60BlockReplyWait), K60BlockRetryPause between tries
//   haveAddress(), moduleAddress, rtuFraming()
//   keepTable(channels)        the configured table, kept across close and open;
//                              readChannelData (and the fetch) then reads the
//                              temperature block when a channel shows "℃" and the
//                              resistance block when one shows another unit, each
//                              for channels 101 up to the last configured one
//                              (the driver's readValues), and give the values in
//                              table order; without a table: true and no values
// Every helper fails at once, sending nothing, while no module address is
// known; a refusal (function | 0x80) ends its try at once and counts as a
// failed try.
//
// Register data and the texts drivers hand on: k60registers.h. A driver's
// model table (option lists and register map per model) lives beside it, one
// commented row per model, with the pure planning of its writes:
// k60models.h shows the pattern. Tests: the simulated module
// tests/support/k60/k60sim.h and the rig tests/instruments/k60/k60test.h.
class K60Link : public DeviceInfoCollection
{
    Q_OBJECT

public:
    explicit K60Link(const ModelDescription &model);

    bool readReply(QString &reply) override;

    // True while the module speaks Modbus RTU (the framing found at the last open).
    bool rtuFraming() const { return !framing.tcp; }

    // The module's baud rates: the first `count` of "1200" ... "230400" (8 or 9);
    // the position is the register value.
    static QStringList baudRates(int count);
    // "0" ... "15"; the position is the register value.
    static QStringList filterCounts();

    // The values of the kept table (see above); false without a module address.
    bool readChannelData(QStringList &values) override;

protected:
    bool learnAddress() override;

    // The table of a configuration about to be sent (see above).
    void keepTable(const QList<ChannelRecord> &channels);
    // The last configured channel number - 100.
    int channelSpan() const { return m_channelSpan; }
    // One value block of the kept table: the temperatures or the resistances
    // of channels 101 .. 100 + channelSpan(). Without a driver's own: false.
    virtual bool readValues(bool temperatures, QList<double> &values);
    // Whether a pause (K60BlockGap) separates the two blocks of one read.
    virtual bool gapBetweenBlocks() const { return true; }
    // The log line of a value block that could not be read.
    static void logReadFailure(bool temperatures);

    using DeviceInfoCollection::readRegisters;
    bool readRegisters(quint16 first, int count, QByteArray &data, int tries, qint64 retryPauseMs);
    bool readBlock(quint16 first, int count, QByteArray &data, int tries = 3);

private:
    Reply readBlockFrame(int frameBytes, QByteArray &frame, qint64 waitMs, bool &refused);

    int m_channelSpan = 0;
    bool m_hasCelsiusChannels = false;
    bool m_hasOtherUnitChannels = false;
};
