#pragma once

#include "simkit.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <atomic>

// A simulated K60-family module for the driver tests of the whole family
// (K60, K70, QV27, the 32- and 36-channel models), on the kit's pty and
// loopback TCP links with the kit's fault modes (silence, late and chunked
// replies, a bad CRC, byte pacing at a baud rate, a dropped link).
//
// It speaks Modbus RTU (address, PDU, CRC low byte first) or Modbus TCP (MBAP
// header, no CRC), chosen with setFraming(); a request in the other framing
// gets no answer, as on the real module. Besides standard Modbus it serves
// the forms the family uses:
//   - the address probe to unit 00 (every request to unit 00 is answered with
//     the module's own address in the reply);
//   - function-10 writes confirmed in the layout of a read reply (address, 10,
//     byte count 2k, the k registers' data), 3 + 2k bytes; setConfirmation()
//     switches to the standard 6-byte echo to test that a driver refuses it;
//   - reads of up to 256 registers (the byte count then holds 2k mod 256).
//
// The register map is a table of regions, one per thing the module keeps (the
// address, the IP address, one channel's temperature, one channel's
// coefficient block ...), given as a parameter: a family's helper builds the
// table of its model (k60Map() is the 16- and 4-channel modules; append the
// regions of another map to deviceRegions()). A read may run over
// consecutive whole regions (a value block over many channels), or cover the
// head of one region where the region allows that count; a write must hit one
// writable region at its first register with its whole count or an allowed
// head. Anything else is refused with exception 02, so a driver that
// addresses a register wrongly fails its test. A write replaces the region's
// contents as one set (registers after a shorter head are cleared) and is
// recorded in writes().
//
//   auto module = std::make_shared<K60Sim::Module>(K60Sim::k60Map(16));
//   module->setDouble(0x0019, 21.5);                    // channel 101's temperature
//   Sim::Simulator sim(module);
//   driver->open("串口", sim.startPty(), "9600");
//   module->setFraming(K60Sim::Module::Framing::Tcp);   // then over sim.startTcp()
namespace K60Sim {

struct Region {
    quint16 first = 0;
    quint16 count = 1;
    QString name;          // for test messages ("coefficients 103")
    bool writable = false; // function 10 (and 06 for one register)
    QList<int> heads;      // shorter counts from `first` a read or write may use
};

// The registers every module of the family has: address, baud-rate index,
// filter-count index, serial number and version; with `network` also the IP
// address, subnet mask and port.
QList<Region> deviceRegions(bool network = true);

// The map of the 16- and 4-channel modules: the device registers, the
// thermistor characteristic (0x000B) and channel mask (0x0003, two registers)
// where the model has them, per channel a temperature (0x0019 + 4i) and a
// resistance (0x0059 + 4i) double and a coefficient block (0x0099 + 16i:
// 16 registers, or a head of 4 for two floats).
struct K60MapOptions {
    int channels = 16;
    bool characteristic = true;
    bool channelMask = true;
    bool network = true;
};
QList<Region> k60Map(const K60MapOptions &options);
inline QList<Region> k60Map(int channels) { return k60Map(K60MapOptions{channels, true, true, true}); }

class Module : public Sim::Instrument
{
public:
    enum class Framing { Rtu, Tcp };
    enum class Confirmation { ReadLayout, StandardEcho };

    struct Write {
        quint16 first = 0;
        quint16 count = 0;
        QByteArray data; // as it came, register bytes in wire order
        bool operator==(const Write &o) const { return first == o.first && count == o.count && data == o.data; }
    };

    explicit Module(QList<Region> map, quint8 address = 1, Framing framing = Framing::Rtu);

    int requestLength(const QByteArray &pending) override;
    QByteArray reply(const QByteArray &request) override;
    QByteArray corruptChecksum(QByteArray reply) override;

    void setFraming(Framing framing);
    Framing framing() const;
    void setConfirmation(Confirmation confirmation);
    // Sets the address the module answers to and its register 0x0001.
    void setAddress(quint8 address);
    quint8 address() const;
    // Takes register 0x0001 as the address, as the module does when it restarts
    // after its address was written.
    void restart();
    // Answer every request with this exception code (0: answer normally).
    void setException(quint8 code);
    // Put this unit address into every reply (a foreign module); -1: the own one.
    void setReplyUnit(int unit);

    // Register contents in wire order; `first` must be a region's first register
    // (the bytes may run on over following regions).
    void setBytes(quint16 first, const QByteArray &bytes);
    QByteArray bytes(quint16 first, int count) const;
    void setWord(quint16 reg, int value);          // low byte first
    int word(quint16 reg) const;
    void setDouble(quint16 first, double value);   // least significant byte first
    double doubleAt(quint16 first) const;
    void setFloat(quint16 first, float value);
    float floatAt(quint16 first) const;
    void setSerialNumber(const QByteArray &text);  // up to ten ASCII bytes, zero-padded

    QList<Write> writes() const;
    void clearWrites();
    // Bytes the module has put into replies so far (header and CRC included).
    qint64 repliedBytes() const;

private:
    QByteArray handle(const QByteArray &pdu);
    // The regions a request covers, or false.
    bool covers(quint16 first, int count, bool write, QList<int> *regions) const;
    int regionAt(quint16 first) const; // index into m_map, -1
    QByteArray readLocked(quint16 first, int count) const;
    QByteArray framed(const QByteArray &pdu, quint16 transaction) const;

    const QList<Region> m_map;
    std::atomic<int> m_framing;
    mutable QMutex m_mutex;
    QMap<int, QByteArray> m_contents; // region index -> 2 x count bytes
    QList<Write> m_writes;
    quint8 m_address;
    Confirmation m_confirmation = Confirmation::ReadLayout;
    quint8 m_exception = 0;
    int m_replyUnit = -1;
    qint64 m_repliedBytes = 0;
};

} // namespace K60Sim
