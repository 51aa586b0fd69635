#pragma once

#include "simkit.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QVector>

// A simulated M320 scanner on the simulator kit, speaking its register dialect
// byte for byte over a pty or loopback TCP (Modbus RTU frames with the CRC low
// byte first, on both links).
//
// The module keeps every write as one set keyed by its start register and
// register count, the way its map addresses them: the coefficient helpers of
// neighbouring channels, a platinum channel's R0 and its gain/offset at the
// same start register, and the four-register enable mask at 0x1017 beside the
// one-register writes at 0x1018 and 0x101A all stay apart. A read of a start
// register and count returns the set written there (zeros when none was).
//
// Replies, as the module gives them:
// - reads: address, 03, byte count, data, CRC; the probe of register 0x0001
//   carries a single byte, the address;
// - 06 writes: the speed register answers with the standard echo; the channel
//   configuration words and the scan-control register answer in the read
//   layout with the data (two bytes, one byte); the trigger 0x101A := 1 answers
//   with one float per enabled channel of the last mask, least significant
//   byte first, behind function 06 and a byte count (or behind function 03,
//   as a read reply, after answerScansAsRead());
// - 10 writes: the clock, the cold-junction temperature and the coefficients
//   echo the whole request; every other write answers in the read layout with
//   the data written.
// 16-bit values of 10 writes (baud index, port) are kept low byte first as they
// travel; a new module address takes effect at restart().
namespace M320Sim {

class Module : public Sim::ModbusInstrument
{
public:
    explicit Module(quint8 address = 0x01);

    QByteArray handle(const QByteArray &pdu) override;
    QByteArray reply(const QByteArray &request) override;

    // The data last written as the set (start, count); empty when none was.
    QByteArray written(quint16 start, int count) const;
    bool hasWrite(quint16 start, int count) const;
    // Every write in arrival order as (start register, count).
    QList<QPair<quint16, int>> writeLog() const;
    void clearWriteLog();
    // The floats of a set, least significant byte first.
    QVector<float> floats(quint16 start, int count) const;
    // Sets a register set as if it had been written (initial contents).
    void preset(quint16 start, int count, const QByteArray &data);

    void setSerialNumber(const QByteArray &text); // up to 10 bytes, zero-padded
    // The enable mask last written (0 before any).
    quint64 enableMask() const;
    // The configuration word of a channel index; -1 when none was written.
    int configWord(int channelIndex) const;
    // The float that a scan reports for a channel index (0 unless set).
    void setValue(int channelIndex, float value);
    // Answer the next `triggers` scans with `count` floats whatever the mask.
    void answerScansWithCount(int count, int triggers = 1);
    // Answer the trigger in the layout of a read reply (function 03, byte
    // count, the floats) instead of behind function 06.
    void answerScansAsRead(bool on);
    int scans() const;

    // Applies an address written to register 0x0001, as the module does when it restarts.
    void restart();
    // Switched off and on: the module restarts (restart()) and keeps only its
    // communication settings and serial number; the channel table, the enable
    // mask, the coefficients and the clock are gone, so a scan answers no value
    // until the table is written again.
    void powerCycle() override;
    // Answer the probe like a standard one-register read (two data bytes).
    void setStandardProbe(bool on);
    // Refuse (exception 04) every request with this function code; 0: none.
    void refuseFunction(quint8 function);
    // Sends these bytes just ahead of the next reply, as a late answer to an
    // earlier request would arrive (a whole frame as it goes on the wire).
    void prefixNextReply(const QByteArray &bytes);
    // A response PDU framed for the wire from this module (address and CRC).
    QByteArray wire(const QByteArray &pdu) const { return frame(pdu); }

private:
    QByteArray readReply(quint16 start, int count);
    QByteArray scanReply(quint8 function);

    mutable QMutex m_mutex;
    Sim::RegisterSets m_sets;
    QMap<int, float> m_values;
    int m_forcedCount = -1;
    int m_forcedScans = 0;
    int m_scans = 0;
    bool m_standardProbe = false;
    bool m_scansAsRead = false;
    quint8 m_refused = 0;
    QByteArray m_prefix;
};

} // namespace M320Sim
