#pragma once

#include "deviceinfosim.h"

#include <QByteArray>
#include <QList>
#include <QVector>

// A simulated M420 two-socket thermometer on the simulator kit. One link
// carries both of its framings, told apart by the second byte:
//
// - register frames (Modbus RTU, CRC low byte first) through the
//   device-information registers at the M420's numbers (deviceinfosim.h):
//   address 0x0016 (the probe from unit 00 reads it), filter count 0x0015,
//   serial number 0x0001-05, version 0x001D; the clock set (0x0020, 3); the
//   value registers (0x004B, 12): six floats, socket 1's temperature first,
//   socket 2's last. Writes are confirmed in the read layout with the data.
//   (The settings the M420 does not have stay at the base's numbers; the
//   driver never asks for them.)
// - probe-memory frames (length byte, 0x0B read or 0x09 write, socket, data,
//   XOR check byte): a query answers the socket's memory image, or
//   "04 0B socket 00 check" for a socket without probe data; a write whose
//   check byte closes it replaces the image and is answered "04 09 socket 00
//   check"; a damaged write gets no answer.
//
// A memory image is what follows the socket byte in a query's answer: kind,
// sub-kind, an 8-byte text field, a 3-byte date, the coefficient doubles and
// 8 bytes the instrument keeps.
namespace M420Sim {

class Module : public DeviceInfoSim::Module
{
public:
    explicit Module(quint8 address = 0x01);

    int requestLength(const QByteArray &pending) override;
    QByteArray reply(const QByteArray &request) override;
    QByteArray corruptChecksum(QByteArray reply) override;

    // The temperature a reading reports for a socket (1 or 2).
    void setValue(int socket, float value);

    // A probe's memory as the instrument holds it.
    static QByteArray image(quint8 kind, quint8 subKind, const QVector<double> &doubles,
                            const QByteArray &text = "PRB-0001", const QByteArray &date = QByteArray("\x18\x05\x06", 3),
                            const QByteArray &kept = QByteArray::fromHex("a1a2a3a4a5a6a7a8"));
    void setImage(int socket, const QByteArray &image); // empty: no probe data
    QByteArray imageOf(int socket) const;
    // The doubles of a socket's image (after kind, sub-kind, text field and
    // date; the 8 kept bytes left out).
    QVector<double> doublesOf(int socket) const;
    // Answer the next memory requests with these bytes instead (a whole frame,
    // or anything else), one entry per request; an empty entry answers as usual.
    void answerMemoryRequests(const QList<QByteArray> &answers);
    // The memory frames received (queries and writes), in arrival order.
    QList<QByteArray> memoryRequests() const;

    // Answer the address probe with this many data bytes (2, the address and
    // a zero byte, unless set).
    void setProbeDataBytes(int count);

    // A memory frame: L in front, the XOR check byte after the body.
    static QByteArray memoryFrame(const QByteArray &body);

protected:
    QByteArray readOther(quint16 start, int count) override;

private:
    static bool isMemoryFrame(const QByteArray &bytes);
    QByteArray memoryReply(const QByteArray &request);

    QVector<float> m_values;
    QByteArray m_images[2];
    QList<QByteArray> m_memoryRequests;
    QList<QByteArray> m_memoryAnswers;
    int m_probeBytes = 2;
};

} // namespace M420Sim
