#pragma once

#include "k60sim.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <atomic>
#include <memory>

// The simulated K90 meter and K60_TC thermocouple module for the driver
// tests, on the simulated K60-family module (K60Sim::Module: the
// device-information registers, sets keyed by start register and count,
// writes confirmed in the read layout, value tables, refusals, restart(), the
// kit's pty and loopback TCP links and fault modes). Both speak Modbus RTU
// only, with the CRC low byte first; the K60_TC over TCP as well.
//
//   auto meter = K90Sim::Module::make(0x01);
//   meter->setDouble(K90Sim::Temperature, 25.125);
//   Sim::Simulator sim(meter);
//   driver->open("串口", sim.startPty(), "57600");
namespace K90Sim {

// The meter's registers: the device-information settings at their usual
// numbers, one temperature and one resistance double, and the coefficient
// sets at 0x0099 (four doubles, 16 registers; six doubles, 24 registers).
constexpr quint16 Temperature = 0x0019;
constexpr quint16 Resistance = 0x0059;
constexpr quint16 Coefficients = 0x0099;

class Module : public K60Sim::Module
{
public:
    explicit Module(quint8 address = 0x01);
    static std::shared_ptr<Module> make(quint8 address = 0x01);

    QByteArray handle(const QByteArray &pdu) override;

    // Fault: the address probe is answered with this many data bytes (2 as
    // delivered: the address and a zero byte).
    void setProbeDataBytes(int count);

private:
    std::atomic<int> m_probeDataBytes{2};
};

} // namespace K90Sim

namespace K60TcSim {

// The module's registers besides the settings (which it keeps at numbers of
// its own: IP address 0x0008, subnet mask 0x000A, port 0x000C, filter count
// 0x000D, serial number 0x0014, version 0x0019).
constexpr quint16 ChannelMask = 0x0003;   // five registers
constexpr quint16 TcType = 0x000E;        // written with function 06
constexpr quint16 Millivolts = 0x002B;    // + 2i: channel 101 + i, float
constexpr quint16 Temperatures = 0x00B3;  // + 2i
constexpr int Channels = 12;

class Module : public K60Sim::Module
{
public:
    explicit Module(quint8 address = 0x01);
    static std::shared_ptr<Module> make(quint8 address = 0x01);

    QByteArray handle(const QByteArray &pdu) override;

    // A channel's value, least significant byte first.
    void setFloat(quint16 reg, float value);
    // Every value written to the thermocouple-type register, as it travelled.
    QList<QByteArray> typeWrites() const;
    // Fault: refuse the type write (exception 04).
    void setRefuseType(bool on);

private:
    mutable QMutex m_typeMutex;
    QList<QByteArray> m_typeWrites;
    bool m_refuseType = false;
};

} // namespace K60TcSim
