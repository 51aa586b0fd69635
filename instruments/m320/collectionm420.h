#pragma once

#include "instruments/registers/deviceinfocollection.h"
#include "instruments/m320/socketmemory.h"

// Driver of the M420 two-socket thermometer ("M420"), over a serial port or
// Bluetooth LE: channel "101" is the probe in socket 1, "102" the probe in
// socket 2.
//
// Two framings share the link. Register frames with the CRC low byte first
// (m420registers.h) carry the address probe, identity, settings, clock and
// the measured values; the identity and settings are the shared
// device-information operations at the M420's register numbers. Frames of a
// length byte and an XOR check byte (socketmemory.h) read and write the
// memory of the probes; this class sends them and waits for their answers.
//
// A table row whose type is "自动" lets the instrument take the probe's own
// data; any other row is written into its socket's memory by
// configureChannels. A reading gives socket 1's value, then socket 2's, of
// the channels the table names.
class CollectionM420 : public DeviceInfoCollection
{
    Q_OBJECT

public:
    CollectionM420();
    explicit CollectionM420(const ModelDescription &model);

    // The hex text's bytes as they stand: a caller sending a register request
    // appends its CRC itself. False for text that is not hex, or with no link.
    bool sendCommand(QString text) override;
    // One register reply from the module: complete by its byte count (03, 10)
    // or at eight bytes (06), its CRC verified; `reply` holds it in upper-case
    // hex without the CRC.
    bool readReply(QString &reply) override;

    bool syncTime(QDateTime now) override;
    // One reading of both sockets (up to three attempts); the values of the
    // configured channels, socket 1's first.
    bool readChannelData(QStringList &values) override;
    // Records which channels the table names and writes every row whose type
    // is not "自动" into its socket's memory. A table the instrument cannot
    // measure in its order, or with a row that cannot be written, is refused
    // before anything is sent.
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override;
    // The socket's probe memory, rewritten from the record.
    bool writeCoefficients(ChannelRecord channel) override;
    // The socket's probe memory into the record (which changes only when the
    // read succeeds).
    bool readCoefficients(ChannelRecord &channel) override;

private:
    // One frame of the probe memory and its answer (check byte verified).
    bool socketExchange(const QByteArray &request, QByteArray &answer);
    bool readSocketFrame(QByteArray &answer, const QByteArray &request);
    bool writeSocketMemory(const SocketMemory::WritePlan &plan);

    bool m_enabled101 = false;
    bool m_enabled102 = false;
};
