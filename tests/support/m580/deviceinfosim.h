#pragma once

#include "simkit.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSet>

// A simulated module with the device-information registers (address, baud-rate
// index, IP address, subnet mask, port, filter-count index, serial number,
// version), on the simulator kit: the base of the M580 simulator, and of the
// K60-family simulators (Modbus RTU or Modbus TCP framing; register numbers
// of their own for the K60_TC).
//
// The module keeps its registers as sets keyed by start register and count,
// the way its map addresses them: a read or write of a start and count the map
// does not hold is refused with exception 02 (illegal data address). A read of
// a set returns what was last written there; the probe of register 0x0001
// (from address 00 or the module's own) carries the address and a zero byte.
// A write (function 10) is confirmed in the read layout: function, byte count
// and the data written, with no echo of the register. A new address written
// to register 0x0001 takes effect at restart().
namespace DeviceInfoSim {

// Register numbers of the settings (the M580's and K60 family's by default).
struct Registers {
    quint16 address = 0x0001;
    quint16 baudRate = 0x0002;
    quint16 ip = 0x0005;
    quint16 mask = 0x0007;
    quint16 port = 0x0009;
    quint16 filterCount = 0x000A;
    quint16 serialNumber = 0x0011;
    quint16 version = 0x0016;
};

using Set = Sim::RegisterSets::Key; // start register, register count

class Module : public Sim::ModbusInstrument
{
public:
    explicit Module(quint8 address = 0x01, Framing framing = Framing::Rtu, const Registers &registers = {});

    QByteArray handle(const QByteArray &pdu) override;

    // The data of a set (zeros until written or preset; empty for no set of the map).
    QByteArray written(quint16 start, int count) const;
    // Every write in arrival order.
    QList<Set> writeLog() const;
    void clearWriteLog();
    // Sets a set's data as if it had been written (initial contents).
    void preset(quint16 start, int count, const QByteArray &data);

    void setSerialNumber(const QByteArray &text); // up to 10 bytes, zero-padded
    void setVersion(quint8 first, quint8 second);  // the register's two bytes as they travel
    // Applies an address written to register 0x0001, as the module does when it restarts.
    void restart();
    // Refuse every write (exception 04, device failure).
    void setRefuseWrites(bool on);
    // Refuse reads and writes of the sets starting at `start` (exception 04);
    // 0xFFFF: none.
    void setRefuseRegister(quint16 start);

    const Registers &settingsRegisters() const { return m_registers; }

protected:
    // The module's own sets besides the settings: `writable` false for read-only ones.
    void addSet(quint16 start, int count, bool writable = true);
    // A read the set table does not serve (value blocks computed on the fly);
    // empty: refused with exception 02. Called with the module's mutex held.
    virtual QByteArray readOther(quint16 start, int count);
    // Called after a write was stored, with the module's mutex held.
    virtual void onWrite(quint16 start, int count, const QByteArray &data);

    mutable QMutex m_mutex;

private:
    QByteArray readReply(quint16 start, int count);
    QByteArray writeReply(const QByteArray &pdu);

    Registers m_registers;
    Sim::RegisterSets m_sets; // guarded by its own lock
    QSet<Set> m_writable;
    bool m_refuseWrites = false;
    quint16 m_refusedRegister = 0xFFFF;
};

} // namespace DeviceInfoSim
