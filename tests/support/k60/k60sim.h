#pragma once

#include "deviceinfosim.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <memory>

// A simulated K60-family module for the driver tests of the whole family
// (K60, K70, QV27, the 32- and 36-channel models), on the device-information
// module (DeviceInfoSim::Module: the settings registers, sets keyed by start
// register and count, a write confirmed in the read layout, refusals,
// restart()) and the kit's pty and loopback TCP links with the kit's fault
// modes (silence, late and chunked replies, a bad CRC, byte pacing at a baud
// rate, a dropped link).
//
// It speaks Modbus RTU or Modbus TCP, as constructed; a request in the other
// framing gets no answer, as on the real module (a frame whose MBAP protocol
// field is not 0 is dropped as noise). Besides standard Modbus it serves what
// the family uses:
//   - the address probe to unit 00 (every request to unit 00 is answered, with
//     the module's own address in the reply);
//   - value tables read as blocks of up to 256 registers (more than standard
//     Modbus carries: the byte count then holds 2k mod 256): addValueTable()
//     declares one, a read must start at an entry and cover whole entries; it
//     may run on into a table that follows without a gap;
//   - the model's own register sets (addSet(): the coefficient blocks, masks,
//     characteristic or curve tables), each written and read whole.
// Faults beyond the kit's: setConfirmation(StandardEcho) answers writes with
// the 6-byte standard echo (which the family's drivers must refuse),
// setException() refuses every request, setReplyUnit() answers as another
// unit.
//
//   auto module = K60Sim::Module::k60({16}, 0x01, K60Sim::Module::Framing::Rtu);
//   module->setDouble(0x0019, 21.5);                    // channel 101's temperature
//   Sim::Simulator sim(module);
//   driver->open("串口", sim.startPty(), "9600");
//
// A family helper builds its model the same way: construct a Module, addSet()
// the model's writable sets, addValueTable() its value blocks (or override
// readOther for a block laid out otherwise).
namespace K60Sim {

// The 16- and 4-channel modules: per channel i a temperature (0x0019 + 4i) and
// a resistance (0x0059 + 4i) double, and a coefficient block at 0x0099 + 16i
// written as two floats (4 registers) or four doubles (16 registers); the
// thermistor characteristic (0x000B) and the 32-bit channel mask (0x0003)
// where the model has them.
struct K60MapOptions {
    int channels = 16;
    bool characteristic = true;
    bool channelMask = true;
};

class Module : public DeviceInfoSim::Module
{
public:
    enum class Confirmation { ReadLayout, StandardEcho };

    struct Write {
        quint16 first = 0;
        quint16 count = 0;
        QByteArray data; // as it came, register bytes in wire order
    };

    // `registers`: the settings' numbers of a model that keeps them elsewhere (the K60_TC).
    explicit Module(quint8 address = 0x01, Framing framing = Framing::Rtu,
                    const DeviceInfoSim::Registers &registers = {});
    static std::shared_ptr<Module> k60(const K60MapOptions &options, quint8 address = 0x01,
                                       Framing framing = Framing::Rtu);

    int requestLength(const QByteArray &pending) override;
    QByteArray reply(const QByteArray &request) override;
    QByteArray handle(const QByteArray &pdu) override;

    Framing framing() const { return m_framing; }

    // The model's writable (or read-only) sets, each read and written whole.
    using DeviceInfoSim::Module::addSet;
    // `entries` values of `registersPerEntry` registers from `first`, read only.
    void addValueTable(quint16 first, int entries, int registersPerEntry);

    void setConfirmation(Confirmation confirmation);
    // Answer every request with this exception code (0: answer normally), or
    // only the next `requests` of them.
    void setException(quint8 code, int requests = -1);
    // Put this unit address into every reply (a foreign module); -1: the own one.
    void setReplyUnit(int unit);

    // Contents in wire order: of a value-table entry (or a run of them), else of
    // the set starting at `first` with `count` registers.
    QByteArray bytes(quint16 first, int count) const;
    void setBytes(quint16 first, const QByteArray &bytes);
    void setDouble(quint16 first, double value); // least significant byte first
    void setWord(quint16 reg, int value);        // low byte first, a one-register set

    QList<Write> writes() const;
    void clearWrites();
    // Bytes the module has put into replies so far (header and CRC included).
    qint64 repliedBytes() const;

protected:
    void onWrite(quint16 start, int count, const QByteArray &data) override;

private:
    struct Table {
        quint16 first;
        int entries;
        int perEntry;
        QByteArray data;
    };
    // The table a run of whole entries lies in, or -1.
    int tableFor(quint16 first, int count) const;
    // The data of a run of whole entries through tables that follow one
    // another without a gap; false when the run is not one.
    bool readTables(quint16 first, int count, QByteArray &data) const;

    const Framing m_framing;
    mutable QMutex m_k60Mutex; // taken after the base's mutex, never before it
    QList<Table> m_tables;
    QList<Write> m_writes;
    Confirmation m_confirmation = Confirmation::ReadLayout;
    quint8 m_exception = 0;
    int m_exceptionsLeft = -1; // -1: every request
    int m_replyUnit = -1;
    qint64 m_repliedBytes = 0;
};

} // namespace K60Sim
