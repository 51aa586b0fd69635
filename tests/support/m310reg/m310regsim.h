#pragma once

#include "simkit.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QVector>

// A simulated module of the M310 register family for the driver tests, on the
// simulator kit (pty and loopback TCP, the kit's fault modes).
//
// Frames: address, function, fields, and a CRC-16/MODBUS with its HIGH byte
// first. A request with a wrong CRC (the low byte first included) or for
// another unit address gets no answer, as on a bus; unit 00 is answered from
// address 00. Functions: 03 reads, 06 writes one register, 10 writes several;
// a read or write outside the module's registers is refused with exception
// 02, another function with exception 01.
//
// Registers are kept the way the module is addressed: every write is one set
// keyed by its start register and register count, and a read with the same
// key gives that set back. So writing the 12-register ITS-90 set of channel
// 101 (start 0x0010) leaves the set of channel 102 (start 0x0012) as it was,
// whereas flat register memory would overwrite it. A coefficient set never
// written reads as zeros. Apart from these sets the module answers:
//   0x0001 x1        the probe: byte count 1, the module's address byte
//   0x0100 / 0x0200  the temperature / raw block: one float per channel (setTemperature, setRaw)
//   0x1000 x5        the serial number (setSerial)
// A write of the module address (0x0001) takes effect at restart().
// Writes are confirmed by repeating the request (06: all of it; 10: all of it,
// data included).
namespace M310RegSim {

class Module : public Sim::Instrument
{
public:
    explicit Module(quint8 address = 0x05);

    int requestLength(const QByteArray &pending) override;
    QByteArray reply(const QByteArray &request) override;
    // Both CRC bytes inverted.
    QByteArray corruptChecksum(QByteArray reply) override;

    // --- state -------------------------------------------------------------------
    quint8 address() const;
    void setAddress(quint8 address);
    // Takes on the module address written since the last restart.
    void restart();

    void setSerial(const QByteArray &serial); // padded with NUL to 10 bytes
    void setTemperature(int channelIndex, float value);
    void setRaw(int channelIndex, float value);

    // The set kept under (start, count): its data bytes; empty when never written.
    QByteArray registerSet(quint16 start, quint16 count) const;
    void putSet(quint16 start, quint16 count, const QByteArray &data);
    // A one-register setting (wiring, sensor, speed ...); -1 when never written.
    int setting(quint16 reg) const;
    // The floats of a coefficient set (least significant byte first).
    QVector<float> floats(quint16 start, quint16 count) const;

    struct Write {
        quint8 function;
        quint16 start;
        quint16 count;
        QByteArray data;
    };
    // Every accepted write in arrival order.
    QList<Write> writes() const;
    void clearWrites();

    // --- dialect faults -------------------------------------------------------------
    // Replies carry the CRC low byte first (the order of the other register families).
    void setCrcLowFirst(bool on);
    // Replies come from this address (-1: the module's own).
    void setReplyAddress(int address);
    // The probe is answered from the module's own address instead of 00.
    void setProbeFromOwnAddress(bool on);
    enum class Confirmation {
        Echo,          // the request repeated (the module's own confirmation)
        Standard,      // a function-10 write answered with the 6-byte standard confirmation
        WrongRegister, // the request repeated with another start register
    };
    void setConfirmation(Confirmation confirmation);
    // Writes are refused with exception 04 (the module cannot carry them out).
    void setRefuseWrites(bool on);

private:
    QByteArray frame(quint8 address, const QByteArray &pdu) const; // with the CRC (locked)
    QByteArray handle(const QByteArray &pdu, bool broadcast);       // locked
    QByteArray read(quint16 start, quint16 count);                  // locked; empty: refused
    bool writable(quint16 start, quint16 count) const;

    mutable QMutex m_mutex;
    quint8 m_address;
    quint8 m_pendingAddress;
    QByteArray m_serial;
    float m_temperatures[16];
    float m_raws[16];
    Sim::RegisterSets m_sets; // guarded by its own lock
    QList<Write> m_writes;
    bool m_crcLowFirst = false;
    int m_replyAddress = -1;
    bool m_probeFromOwn = false;
    Confirmation m_confirmation = Confirmation::Echo;
    bool m_refuseWrites = false;
};

// The CRC-16/MODBUS of the bytes, high byte first, as the module appends it.
QByteArray crcHighFirst(const QByteArray &bytes);
// A whole frame from hex text (address to last data byte), CRC high byte first.
QByteArray wire(const QByteArray &hexFrame);

} // namespace M310RegSim
