#pragma once

#include "instruments/channelrecord.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// The memory of the probes plugged into the M420's two sockets, without a
// link: each probe carries its kind, its characteristic and its coefficients.
// The instrument reads and writes it on request with frames of their own on
// the same link as the registers, sent as they stand (no CRC):
//
//   byte 0       L, the number of bytes after it (the frame is L + 1 bytes)
//   byte 1       command: 0x0B read memory, 0x09 write memory
//   byte 2       socket: 0x01 (channel "101") or 0x02 (channel "102")
//   bytes 3..L-1 data
//   byte L       check byte: XOR of bytes 0 to L-1
//
// The query of a socket is "030B0109" or "030B020A". Its answer:
//
//   bytes 0-2    L, 0x0B, the socket
//   byte 3, 4    kind and sub-kind (probeKinds())
//   bytes 5-12   a text field, and bytes 13-15 a date (year - 2000, month,
//                day): kept as they are when the memory is written again
//   16..L-1      the data part: the kind's coefficient doubles, least
//                significant byte first, then 8 bytes the instrument keeps
//                (also kept as they are on a write)
//
// An answer "04 0B ..." (four bytes follow) says the socket holds no probe
// data: a read and a write succeed and change nothing. The instrument answers
// a write with five bytes: 04, 0x09, the socket, a status byte, the check byte.
//
// A frame whose check byte does not close it is damaged and is never used:
// not read into a record, and never copied back into a probe.
namespace SocketMemory {

constexpr quint8 ReadCommand = 0x0B;
constexpr quint8 WriteCommand = 0x09;
constexpr int HeaderBytes = 16;  // L up to the date
constexpr int TrailerBytes = 8;  // after the coefficient doubles
constexpr int LargestFrame = 256;

// XOR of the bytes.
quint8 xorOf(const QByteArray &bytes);
// A frame of these bytes (command, socket, data): L in front, the check byte after.
QByteArray frame(const QByteArray &body);
// The query of socket 1 or 2.
QByteArray query(int socket);

// The first frame at the front of received bytes. An answer is never the
// request it answers: a frame that repeats `request` byte for byte is the
// request given back by a line that echoes what is sent.
struct Found {
    enum Status {
        NeedMore, // not yet all L + 1 bytes
        Frame,    // `length` bytes make a frame whose check byte closes it
        Damaged,  // a length byte too small for a frame (under 3), or a check byte that does not close it
        Echo,     // `length` bytes repeat the request: no answer
    } status = NeedMore;
    int length = 0;
};
Found scan(const QByteArray &bytes, const QByteArray &request = QByteArray());

// "04 0B": the socket holds no probe data.
bool isEmptyAnswer(const QByteArray &answer);

// --- probe kinds ------------------------------------------------------------------------

enum class Coefficient { A, B, C, D, R0, A4, B4 };

struct ProbeKind {
    quint8 kind = 0;
    quint8 subKind = 0;
    QString type;     // canonical words of the channel table
    QString function;
    QVector<Coefficient> doubles; // in memory order
    bool writable = true;         // false: the instrument reports it, nobody writes it
    // A probe whose coefficient here is 0 has none to write: writing it
    // succeeds and leaves the memory as it is. None for kinds without doubles
    // (the thermocouples other than "S").
    bool hasZeroTest = false;
    Coefficient zeroTest = Coefficient::A;
};
// Every kind the memory can hold (probeKinds() documents them row by row).
const QVector<ProbeKind> &probeKinds();
const ProbeKind *findKind(quint8 kind, quint8 subKind);
const ProbeKind *findKind(const QString &type, const QString &function);

// The text field of a record that a coefficient is kept in.
using TextField = QString ChannelRecord::*;
TextField field(Coefficient c);

// --- read ------------------------------------------------------------------------------------

enum class ReadOutcome {
    Unchanged, // "04 0B": nothing to read; the record stays as it is
    Read,      // the record holds the probe
    Failed,    // the answer cannot be this socket's memory; the record stays as it is
};
// The answer to a socket's query (a whole frame, its check byte verified) into
// the record: channel number, type, function, wiring "自动", unit "℃",
// internal compensation, cold junction "0" and gain 1 (the offset stays); for
// a kind with coefficients all seven texts, those it holds with their full
// precision and the others "0". Failed, with `problem`, for an answer of
// another command or socket, an unknown kind or sub-kind, a data part too
// short for the kind's doubles, or a double that is not finite.
ReadOutcome readAnswer(const QByteArray &answer, int socket, ChannelRecord &channel, QString &problem);

// --- write -----------------------------------------------------------------------------------

struct WritePlan {
    int socket = 0;
    const ProbeKind *kind = nullptr;
    QVector<double> values; // the kind's doubles
    bool nothingToWrite = false; // the zero-test coefficient is 0
};
// What writing a record into its socket means, decided before anything is
// sent. False, with `problem`, for a channel other than "101"/"102", a type or
// function the memory has no code for, or a coefficient text that is not a
// finite number (an empty text counts as 0).
bool planWrite(const ChannelRecord &channel, WritePlan &plan, QString &problem);
// The write frame: L, 0x09, the socket, kind and sub-kind, the answer's text
// field and date, the doubles, the answer's last 8 bytes before its check
// byte, and the check byte. L is 24 + 8 x the number of doubles. False, with
// `problem`, when the answer is not a whole memory image of this socket (a
// read answer of the socket, with the text field, date and the 8 kept bytes).
bool writeFrame(const WritePlan &plan, const QByteArray &answer, QByteArray &frame, QString &problem);
// The instrument's confirmation of a write to the socket.
bool writeConfirmed(const QByteArray &answer, int socket);

} // namespace SocketMemory
