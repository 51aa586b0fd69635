#pragma once

#include "deviceinfosim.h"

#include <QVector>

// A simulated M580 on the simulator kit: Modbus RTU frames with the CRC low
// byte first over a pty or loopback TCP, the device-information registers
// (deviceinfosim.h), and its own map, kept as sets keyed by start register
// and count:
//   (0x0003, 2)            channel-enable mask, 32 bits, least significant byte first
//   (0x00C1, 24)           reference coefficients: six doubles R0, A, B, C, A4, B4
//   (0x00D9 + 16 k, 16)    coefficients of channel 101 + k: four doubles A, B, C, D
// and the value blocks, read from the values the test sets: from 0x0019 + 4 i
// (temperatures) or 0x006D + 4 i (resistances), 4 n registers give the doubles
// of channels i to i + n - 1 (index 0 the reference channel, 1-20 channels
// 101-120), least significant byte first.
namespace M580Sim {

class Module : public DeviceInfoSim::Module
{
public:
    explicit Module(quint8 address = 0x01);

    void setTemperature(int index, double value);
    void setResistance(int index, double value);
    // The doubles of a coefficient set (empty when the map has no such set).
    QVector<double> coefficients(quint16 start, int count) const;
    void presetCoefficients(quint16 start, const QVector<double> &values);
    // The enable mask last written.
    quint32 enableMask() const;
    // Value-block reads answered so far.
    int blockReads() const;
    // Answer the next n value-block reads one data byte short (a complete
    // frame with its CRC, of the wrong length).
    void shortenBlocks(int n);

protected:
    QByteArray readOther(quint16 start, int count) override;

private:
    QVector<double> m_temperatures;
    QVector<double> m_resistances;
    int m_blockReads = 0;
    int m_shortBlocks = 0;
};

// Doubles as data bytes, least significant byte first, and back.
QByteArray doubleBytes(const QVector<double> &values);
QVector<double> doublesOf(const QByteArray &bytes);

} // namespace M580Sim
