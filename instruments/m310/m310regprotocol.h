#pragma once

#include "instruments/channelrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The register protocol of the M310 register-family modules, without a link:
// request frames as hex text, the replies they expect, and the encodings of
// the values inside them. Nothing here waits or talks to an instrument.
//
// A request is the module address, a function code ("03" read, "06" write one
// register, "10" write several), the start register and the function's fields,
// all as hex text, two digits per byte, registers and counts big-endian. On the
// wire a CRC-16/MODBUS follows, HIGH byte first (hexCrc16), unlike the other
// register families.
//
// Register map of a module:
//   0x0001          module address (low byte; a new one counts after a restart)
//   0x0002          baud-rate index into baudRates()
//   0x0003          network port
//   0x0004-0x0005   IP address, 4 bytes
//   0x0006-0x0007   subnet mask, 4 bytes
//   0x000C          wiring code
//   0x000D          sensor code (thermocouple or thermistor type)
//   0x000E          speed code
//   0x0010 + 2i     coefficients of channel 101 + i (i = 0..15): each channel's
//                   start register; a set of 2, 4, 8 or 12 registers is written
//                   and read from there (coefficientSets())
//   0x0100 + 2i     temperature of channel 101 + i, float
//   0x0200 + 2i     raw value (ohm or mV) of channel 101 + i, float
//   0x1000-0x1004   serial number, 10 ASCII bytes
//   0x1010-0x1012   clock: year - 2000, month, day, hour, minute, second
//
// Floats are IEEE-754 singles, least significant byte first, two registers each.
namespace M310Reg {

// --- registers ------------------------------------------------------------------
enum Register : int {
    AddressRegister = 0x0001,
    BaudRegister = 0x0002,
    PortRegister = 0x0003,
    IpRegister = 0x0004,
    MaskRegister = 0x0006,
    WiringRegister = 0x000C,
    SensorRegister = 0x000D,
    SpeedRegister = 0x000E,
    CoefficientRegister = 0x0010,
    TemperatureRegister = 0x0100,
    RawRegister = 0x0200,
    SerialRegister = 0x1000,
    ClockRegister = 0x1010,
};

constexpr int ChannelCount = 16;     // channels 101 .. 116
constexpr int FirstChannel = 101;

// Index 0..15 of a channel number text "101" .. "116" (decimal digits only);
// -1 for anything else.
int channelIndex(const QString &channelNo);
// Start register of the coefficients of channel index i; -1 outside 0..15.
int coefficientRegister(int index);

// --- one exchange ------------------------------------------------------------------

// A request and the reply that completes it. A read is answered with the
// read-reply layout: address, "03", a byte count and that many data bytes. A
// write is answered by the module repeating the request: a reply exactly as
// long as the request (06: all 6 bytes; 10: the whole request with its data),
// which starts with the request's address, function, register and value or
// count. Lengths count from the address to the last data byte (no CRC).
struct Exchange {
    QString request;     // hex text, module address first, no CRC
    int readBytes = -1;  // a read: the data bytes of its reply; -1: a write
    int tries = 1;       // requests sent at most until the reply comes

    bool isRead() const { return readBytes >= 0; }
    int requestBytes() const { return request.size() / 2; }
    // Bytes of the expected reply, address to last data byte.
    int replyBytes() const { return isRead() ? 3 + readBytes : requestBytes(); }
    // Bytes at the start of a write's reply that must repeat the request.
    static constexpr int EchoBytes = 6;
};

Exchange readRegisters(const QString &address, int start, int count, int tries = 1);
Exchange writeRegister(const QString &address, int reg, int value, int tries);
Exchange writeRegisters(const QString &address, int start, const QByteArray &data, int tries);

// --- measurement -------------------------------------------------------------------

// The temperature block (unit "℃") or the raw block of `channels` channels.
Exchange valueRead(const QString &address, bool celsius, int channels);
// The values of the channels whose mask flag is set, in channel order, as
// fixed-point text with 6 decimals. A register that holds no finite number
// (an open or overranged input) gives the text "NaN", never a number.
QStringList decodeValues(const QByteArray &data, const QList<bool> &mask);

// --- device information and settings ------------------------------------------------------

const QStringList &baudRates(); // "2400" ... "57600"; the position is the register value

Exchange serialRead(const QString &address);
QString decodeSerial(const QByteArray &data);      // the ASCII bytes up to the first NUL
Exchange baudRead(const QString &address);
bool decodeBaud(const QByteArray &data, QString *baud); // false for an index outside baudRates()
Exchange ipRead(const QString &address);
Exchange maskRead(const QString &address);
QString decodeIpv4(const QByteArray &data);        // "a.b.c.d"
Exchange portRead(const QString &address);
QString decodePort(const QByteArray &data);        // decimal text

// The setting writes refuse a value they cannot carry (false, with a problem
// text for the log): nothing of the text given reaches the frame unchecked.
// Addresses, masks and ports are checked by NetAddress; a mask's one bits must
// run without a gap.
bool addressWrite(const QString &address, const QString &newAddress, Exchange &out, QString &problem);
bool baudWrite(const QString &address, const QString &baud, Exchange &out, QString &problem);
bool portWrite(const QString &address, const QString &port, Exchange &out, QString &problem);
bool ipWrite(const QString &address, const QString &ip, Exchange &out, QString &problem);
bool maskWrite(const QString &address, const QString &mask, Exchange &out, QString &problem);
bool clockWrite(const QString &address, const QDateTime &time, Exchange &out, QString &problem);

// --- channel settings ---------------------------------------------------------------

const QStringList &rates(); // "快速", "中速", "慢速"
// Speed code of a rate: 3, 2, 1 for the three rates, 0 for any other text.
int speedCode(const QString &rate);
// Wiring code: 1 "三线制", 2 "四线制", 0 otherwise ("二线制" included).
int wiringCode(const QString &wiring);
// Thermocouple code 1..20 of "A" ... "Pt_Pd"; 0 for any other text.
int thermocoupleCode(const QString &function);
const QStringList &thermocoupleTypes(); // in code order
// Thermistor code: 0 "R(T)", 1 "2.252kΩ", 2 "5kΩ", 3 "10kΩ"; 0 otherwise.
int thermistorCode(const QString &function);

Exchange speedWrite(const QString &address, const QString &rate);
Exchange wiringWrite(const QString &address, const QString &wiring);
Exchange thermocoupleWrite(const QString &address, const QString &function);
Exchange thermistorWrite(const QString &address, const QString &function);

// --- coefficients ------------------------------------------------------------------

// The values a coefficient set carries, in wire order.
enum class Field { A, B, C, D, R0, A4, B4, Gain, Offset };

enum class CoefficientSet {
    Its90,      // 12 registers: R0, A, B, C, A4, B4 (platinum resistance, ITS-90)
    Rt,         //  8 registers: A, B, C, D (thermistor curves)
    R0,         //  2 registers: R0 (platinum resistance, PT385)
    GainOffset, //  4 registers: gain, offset (thermocouples)
};
int registerCount(CoefficientSet set);
QVector<Field> fields(CoefficientSet set);

// The set that holds the probe coefficients of a channel function: "R(T)",
// "2.252kΩ", "5kΩ", "10kΩ" → Rt; "PT385" → R0; "ITS90" → Its90. False for any
// other function (thermocouples: their gain and offset go with the table).
bool coefficientSetOf(const QString &function, CoefficientSet *set);

Exchange coefficientRead(const QString &address, int index, CoefficientSet set);
Exchange coefficientWrite(const QString &address, int index, CoefficientSet set, const QVector<float> &values);
// The floats of a coefficient read reply, in wire order.
QVector<float> decodeFloats(const QByteArray &data);

// A coefficient text as the module takes it: empty (or blanks) for 0, else a
// plain decimal number (DecimalText::parse) that a float holds (finite, at most FLT_MAX in size).
// A text that is no such number is refused, never sent as 0.
bool parseCoefficient(const QString &text, float *value);
// (A coefficient read back: ValueText::coefficient, 12 decimals where those
// give the same float back, else the shortest text that does.)

// The record's values for a set, in wire order; false (with a problem text)
// when one does not parse. Gain and offset must be finite and the gain not 0.
bool valuesFromRecord(const ChannelRecord &record, CoefficientSet set, QVector<float> &values, QString &problem);
// Stores the values of a set read back into the record's fields.
void storeIntoRecord(CoefficientSet set, const QVector<float> &values, ChannelRecord &record);
// The coefficient texts all "0" (what a read starts from).
void zeroCoefficients(ChannelRecord &record);

} // namespace M310Reg
