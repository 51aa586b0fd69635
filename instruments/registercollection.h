#pragma once

#include "collection.h"
#include "instrumenttiming.h"
#include "logtext.h"
#include "registerframe.h"

#include <QElapsedTimer>
#include <QVector>

// Base of the drivers whose instrument speaks register frames built as hex
// text: the module address, a function code ("03" read, "06" write one
// register, "10" write several), the fields, then a CRC (RTU) or the MBAP
// header in front (Modbus TCP). The M310 register family, M320, M420, M580,
// K60, K70, QV27 and K90 are of this kind.
//
// A family passes its RegisterLink to the constructor and gets
//   open         connect, then learn the module address (learnAddress(): the
//                probe "000300010001" by default, or the family's
//                probeRegister); fails when no address was
//                learnt, and on a connected driver (nothing is sent)
//   close        the generic close (Collection)
//   sendCommand  a request as hex text ("0103000a0002"): refused unless it is
//                clean hex; CRC or MBAP header added; false when not connected
//   readReply    one frame from the module whose CRC closes, any length, as
//                lower-case hex with its CRC (TCP: without header)
// A family states readSerialNumber and its model operations.
//
// Helpers for the register operations (all test the link and the framing for
// the family; none needs a poll loop or a CRC of its own):
//   moduleAddress            the module's address as two lower-case hex digits,
//                            learnt at every open; empty until then. Helpers
//                            that need it test haveAddress() first.
//   transact(request, shape, reply, tries)
//                            sends the request (hex text, starting with the
//                            address) and waits for the reply of that shape from
//                            the module; a refusal (function | 0x80) ends the
//                            try at once, and a refusal, a reply of another shape
//                            or none sends again up to `tries` times (after
//                            `retryPauseMs` where the family pauses between
//                            tries); `reply` holds address,
//                            function and data (no CRC, no header). Use it for
//                            every read and every write: a write counts only on
//                            the reply its shape describes.
//   ReplyShape::read(n)      the read-reply layout: address, function, byte
//                            count n, n data bytes
//   ReplyShape::echo(n)      the first n request bytes repeated (6 for the
//                            standard confirmation of 06 and 10; the whole
//                            request where a module echoes all of it)
//   ReplyShape::exact(n)     any reply of exactly n bytes (address to last data byte)
//   lineWaitMs(...)          the reply wait, scaled to the baud rate in use
//   RegisterFrame::parseUnitAddress / parseHexByte / hex16 / hex16LowFirst
//                            strict fields for requests built from user input
class RegisterCollection : public Collection
{
    Q_OBJECT

public:
    struct RegisterLink {
        RegisterFrame::Crc crc = RegisterFrame::Crc::LowFirst;
        int probeDataBytes = 1;                              // data bytes in the probe's reply (its byte count)
        Timing::Key replyWait = Timing::RegisterReplyWait;   // the wait for one reply frame
        Timing::Key openStateWait = Timing::CommOpenStateWait;
        quint16 probeRegister = 0x0001;                      // the register the probe reads
        int longestReply = RegisterFrame::LongestWireFrame;  // the longest reply frame on the wire
        Timing::Key probeWait = Timing::RegisterProbeWait;   // the wait for the address probe's reply
    };

    RegisterCollection(const ModelDescription &model, const RegisterLink &link);

    bool open(QString commType, QString address, QString baudOrPort) override;
    bool readReply(QString &reply) override;
    bool sendCommand(QString requestHex) override;

    // What a reply must look like; the address (the module's) and the function
    // (the request's) are checked by transact() itself.
    struct ReplyShape {
        int length = -1;        // bytes from the address to the last data byte; -1: any
        bool byteCount = false; // byte 2 counts the data bytes
        int echoBytes = 0;      // the first n request bytes are repeated
        int function = -1;      // function code of the reply; -1: the request's

        static ReplyShape read(int dataBytes) { return {3 + dataBytes, true, 0, -1}; }
        static ReplyShape echo(int requestBytes) { return {requestBytes, false, requestBytes, -1}; }
        static ReplyShape exact(int length) { return {length, false, 0, -1}; }
    };

protected:
    // Learns the module address at open. Default: probeModuleAddress(). A family
    // that also finds its framing (RTU or TCP) overrides this and sets `framing`.
    virtual bool learnAddress();
    // Sends "000300010001" (unit 00, one register at probeRegister, 0x0001
    // unless the family names another) and takes the first data byte of the
    // read reply (probeDataBytes data bytes, from any address) as the module
    // address; false when nothing fitting came within `wait` (the link's
    // probeWait) or the value is no unit address (1-247).
    bool probeModuleAddress();
    bool probeModuleAddress(Timing::Key wait);

    bool haveAddress() const { return !moduleAddress.isEmpty(); }

    // One request and its reply (see above). `waitMs` < 0: the link's reply
    // wait scaled to the line (lineWaitMs). `retryPauseMs`: the pause after a
    // try that got no fitting reply, before the next one.
    bool transact(const QString &requestHex, const ReplyShape &shape, QByteArray &reply, int tries = 1,
                  qint64 waitMs = -1, qint64 retryPauseMs = 0);

    // The request's bytes on the wire and one reply frame within `waitMs`. The
    // lower layer of transact() for families with a reader of their own.
    // `refused` (optional) tells a refusal (function | 0x80) from other failures.
    //
    // The reply is the first frame of the try's shape that begins after its
    // request reached the link. An instrument answers each request once, in
    // order, within the reply wait; so a try ends before its wait only on
    // its answer:
    //   - its own reply, taken, also where it comes behind bytes that are no
    //     answer (looked for from each following byte with the stricter
    //     look, RegisterFrame::scanBehind). A frame of the reply's shape
    //     with a whole one of the same kind right behind it is an earlier
    //     answer, passed over; with bytes behind it that may still become
    //     one it is held, and taken once the line is quiet;
    //   - a refusal whose check closes: the try ends at once;
    //   - its reply spoiled or misaddressed, known by its first bytes: a
    //     whole frame of the reply's shape whose check fails (its length, or
    //     with any length its typical one; over Modbus TCP a header naming
    //     another protocol), or one whose check closes from another unit
    //     address. The try reads on until the line has been quiet for
    //     RegisterSettle, taking its own reply should it come meanwhile (also
    //     right behind a frame of the typical length), then ends: answered,
    //     if wrongly (the family's next try asks again);
    //   - its reply spoiled anywhere else, known by when and how much came:
    //     bytes after the request about as many as the reply on the wire
    //     (its length or typical length with the CRC or the MBAP header, one
    //     byte more or less for a byte lost or doubled on the line; earlier
    //     answers' rests aside; over RTU whole frames whose CRC closes aside
    //     too, a request's echo or a late answer of another shape, while over
    //     Modbus TCP, where no check covers a frame, late answers count) that
    //     make no reply of its own once the line has been quiet for the
    //     settle time. The try ends as for a spoiled reply.
    // The try takes bytes for its answer spoiled, and ends on them, only once
    // its instrument could have answered (answerTimeMs): the own reply
    // coming within that time is taken. Over a network link, bytes that may
    // still become the reply (a frame not yet whole) end it only once the
    // line has been quiet for RegisterPieceQuiet: a gateway may hand the last
    // piece of a reply on that late. A serial link needs no such wait: the
    // transport knows what is on its way, and a frame has no gap inside.
    // Anything else is no answer of its own: a few bytes that begin no frame
    // (noise, a glitch), a flood, a frame that never closes, and whole frames
    // of another shape (a late answer to an earlier request, passed over;
    // over Modbus TCP another unit's frame of another shape, passed whole).
    // The try reads on past them for its own reply until its wait ends;
    // what it passed goes from the buffer at once, so a flood costs each
    // byte one look and keeps no more than a frame held. Bytes held because
    // they may still become a frame of another shape (a Modbus TCP header
    // announcing another length, RegisterFrame::Found::Incomplete) are
    // looked behind each time the line has been quiet for the settle time;
    // bytes that may still become the reply are left to complete.
    // The line is quiet only once every byte on its way to the driver is in
    // (Collection::waitForReply).
    // A try whose wait ran out leaves its reply late: the bytes after the try
    // are kept (the newest lookBackBytes()) until the next request, and that
    // request's try passes over every frame that began before it
    // (RegisterFrame::earlierFrames), also where its rest comes after the
    // request. Stated limits: a late reply that comes whole after the next
    // request is that request's; where the instrument answers twice (the
    // reply spoiled or misaddressed, then its own reply later than its
    // answer time) the second answer comes after the next request and is
    // taken as its reply: nothing in a frame tells them apart; and noise
    // about as long as the reply (over Modbus TCP also an echo or a late
    // answer) with the reply later than the answer time is such a first
    // answer. A new link has no late reply, nor has one after a write of
    // another kind.
    bool sendFrame(const QByteArray &frame);
    Reply readFrame(const RegisterFrame::Expect &expect, QByteArray &frame, qint64 waitMs, bool *refused = nullptr);
    // readFrame with a family's own scanner (frames of another layout, its
    // judgements as RegisterFrame::Found has them), its log lines' hex in
    // `hex`; `behind` (none: scanAt) judges the bytes behind what was no
    // answer (RegisterFrame::scanBehind); `answerBytes` is the reply's length
    // on the wire (-1: not known).
    Reply readFrame(const RegisterFrame::ScanAt &scanAt, QByteArray &frame, qint64 waitMs, bool *refused = nullptr,
                    LogText::Hex hex = LogText::Hex::Lower, const RegisterFrame::ScanAt &behind = {},
                    int answerBytes = -1);

    // The module's address as a number; -1 while unknown.
    int moduleUnit() const;

    QString moduleAddress;
    RegisterFrame::Framing framing;
    const RegisterLink link;

private:
    // The bytes a look-back keeps: two of the longest replies on the wire.
    int lookBackBytes() const { return 2 * link.longestReply; }

    // How long the instrument takes to answer on this link, from a request
    // to its reply's last byte: the longest of the last few good replies of
    // each kind of request (its function code and the length of its reply
    // on the wire), since the link was opened.
    class AnswerTimes
    {
    public:
        void clear() { m_kinds.clear(); }
        void note(int function, int replyBytes, qint64 ms);
        // The longest timed for the kind, or for any kind; -1: none.
        qint64 longest(int function, int replyBytes) const;
        qint64 longestOfAny() const;

    private:
        static constexpr int Kept = 4;  // replies kept of each kind
        static constexpr int Kinds = 8; // kinds kept; the one timed longest ago goes first
        struct Kind {
            int function = -1;
            int replyBytes = -1;
            qint64 recent[Kept] = {};
            int count = 0;
            quint64 used = 0; // when last timed, in notes
        };
        QVector<Kind> m_kinds;
        quint64 m_notes = 0;
    };
    // The time a try of the last request gives its instrument to answer
    // before it takes bytes for that answer spoiled: the longest answer of
    // the kind timed on the link and half as much again; of a kind not yet
    // timed, RegisterFirstAnswer, or more where the link has timed longer
    // answers. Never under the settle time, never over the try's wait.
    qint64 answerTimeMs(int replyBytes, qint64 waitMs) const;
    // Clears the receive buffer for a request, keeping its bytes while a
    // reply is late (bufferMutex held).
    void clearForRequest();
    // A reply is late from here on; `bytes` came after the try's end.
    void startLookBack(const QByteArray &bytes);
    void forgetLate();

    // The last request: when it went out and its function code; the answer
    // times timed on the link. Used on the driver's worker only.
    QElapsedTimer m_requestSent;
    int m_requestFunction = -1;
    AnswerTimes m_answerTimes;

    // A reply is late on the link (see readFrame); bufferMutex guards all of it.
    bool m_lookBack = false;     // bytes since the last try's end are kept
    QByteArray m_before;         // those bytes, the newest lookBackBytes() of them
    quint64 m_lookBackWrite = 0; // the write of that try
};
