#pragma once

#include "instruments/channelrecord.h"
#include "instruments/m320/m320registers.h"

#include <QList>
#include <QString>
#include <QVector>

// What one M320 operation sends, built and checked in full before the first
// byte goes out: a table, a coefficient set or a settings form with a value
// that has no form on the wire is refused as a whole (with a problem text for
// the log) instead of stopping half-way with the instrument half programmed.
//
// Numbers from a channel table are parsed strictly: a text that is no number
// is refused, never sent as 0. A gain of -1000 means "not set": its gain and
// offset are not written. A gain of 0, or a gain or offset that is not finite,
// is refused.
namespace M320 {

// The exchanges of a channel configuration, in order: the scan-control clear
// and the speed (PreambleSteps), then per row its configuration word,
// coefficients and gain/offset, the fixed cold-junction temperature of the
// first row, and the enable mask last. Rows of type "空" only enable their
// channel. A platinum row writes its coefficients only when R0 is not 0, a
// thermistor "R(T)" row only when A is not 0.
constexpr int PreambleSteps = 2;
bool configurationPlan(const QString &rate, const QList<ChannelRecord> &channels, QList<Exchange> &plan,
                       QString &problem);

// One channel's probe coefficients ("R(T)": A-D; platinum: R0; "ITS90": R0, A,
// B, C, A4, B4) whatever their values, then its gain and offset.
bool coefficientWritePlan(const ChannelRecord &channel, QList<Exchange> &plan, QString &problem);

// One read of a channel's coefficients and where its floats go: positions 0-6
// are the coefficients A/B0 ... B4/C6, 7 the gain and 8 the offset. `zeroed`
// lists the coefficients the function does not use, which become "0".
struct CoefficientRead {
    Exchange exchange;
    QVector<int> fields;
    QVector<int> zeroed;
};
// The probe coefficients of the channel's function (none for functions
// without), then the gain and offset.
bool coefficientReadPlan(const ChannelRecord &channel, QList<CoefficientRead> &plan, QString &problem);
// Stores an accepted reply of one read into the record.
void applyCoefficientRead(const QString &reply, const CoefficientRead &read, ChannelRecord &channel);

// The writes of the hardware settings in order: address, baud rate, IP
// address, subnet mask, port. Every value is checked before any is written.
bool hardwareSettingsPlan(const QString &address, const QString &baudRate, const QString &ip, const QString &mask,
                          const QString &port, QList<Exchange> &plan, QString &problem);

} // namespace M320
