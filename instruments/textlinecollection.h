#pragma once

#include "collection.h"
#include "instruments/instrumenttiming.h"

#include <optional>

// Base of the drivers whose instrument talks in text lines: one command per
// write (the command carries its own line end), one reply line ending with
// "\n" per query. The Fluke SCPI instruments, the M310 text dialect and the
// M450 are of this kind.
//
// The reply to a request is the first line that begins after the request went
// out. Bytes without a line end that wait when a request goes out are one of
// two things:
//   - the head of a late reply, while a reply is still owed on the link: a
//     read gave up on its request (time-out, or what came was no reply) since
//     the link was opened, no line has ended since, and bytes came after that
//     request. The line they begin is stale: it is dropped whole when its end
//     comes, and the read goes on for the next line, so a late reply's tail
//     is never a reading;
//   - noise otherwise (a serial adapter or an instrument powering up, a byte
//     after a reply): dropped, as the bytes before every request are, and the
//     first line after the request is its reply. Noise that had stopped
//     coming before the request went out counts for nothing. Noise still
//     coming then (a byte of it within the link's quiet time before the
//     request, or bytes still unread: Comm::lineComingAtLastWrite) counts
//     toward the line's length (below): the tail of a flood's long line is no
//     reply. The limit of that rule: a stream that pauses for longer than the
//     quiet time right before a request and resumes after it, without a line
//     end in between, has its tail read as the line after the request.
// Where a line begins is told by the bytes since the last line end that the
// transport had passed on when it wrote the request
// (Comm::lineBytesBeforeLastWrite); where the last line ended, by the same
// figure against the position of the request in the received stream.
//
// No reply line is longer than the family's longest (TextLink::longestLine,
// or a shorter bound a read names for the channels configured): a longer line
// is no reply, and a read that meets one fails. A line counts from its first
// byte on the wire, also when that came before the request (a late reply's
// head, or noise still coming).
//
// A reply is text: a line that holds a control byte other than CR, LF and TAB
// (a zero byte is what a framing error or a break reads as) is no reply, and
// the read that meets it fails; no value is ever made of the text before it.
//
// A family passes its TextLink to the constructor and gets
//   open         the link only (openLink); nothing is sent
//   close        the generic close (Collection)
//   readReply    one line within replyWait
//   sendCommand  clears the receive buffer, writes the command as Latin-1 and
//                pauses pauseAfterSend in one sleep (a link that goes down
//                ends it); false when not connected
// A family whose open or close also talks to the instrument (a key lock,
// stopping a measurement) overrides them and calls these.
//
// Helpers for the family's operations:
//   query(command, reply)     one command and its reply line
//   sendAll(commands)         commands in order, stopping at the first that cannot be sent
//   readLine(reply, deadline) one line within a deadline that several reads
//                             share (a long measurement)
//   readTextLine(reply, lineWaitMs(limit, commandBytes, replyBytes))
//                             a long reply (many channels) at a low baud rate
//   takeLine(buffer, line)    the line scanner itself, without a link
class TextLineCollection : public Collection
{
    Q_OBJECT

public:
    struct TextLink {
        Timing::Key replyWait = Timing::TextReplyWait;   // readReply's wait for a line
        std::optional<Timing::Key> pauseAfterSend;       // fixed pause after every command; none: no pause
        Timing::Key openStateWait = Timing::CommOpenStateWait; // open: the state's way to this driver
        int longestLine = DefaultLongestLine; // the longest reply line of the family, line end included
    };
    // The longest reply line of a family that names none.
    static constexpr int DefaultLongestLine = 1024;

    TextLineCollection(const ModelDescription &model, const TextLink &link);

    bool open(QString commType, QString address, QString baudOrPort) override;
    bool readReply(QString &reply) override;
    bool sendCommand(QString command) override;

    // What takeLine() found.
    enum class LineScan {
        None,      // no complete line: wait for more
        Line,      // a line was taken out of the buffer
        BlankOnly, // only line ends came, and were taken out: no reply
        TooLong,   // a line longer than the bound: no reply (see takeLine)
        Stale,     // a line begun before the buffer was taken out: no reply; look again (see takeLine)
        Garbled,   // a line holding a control byte no text reply carries: taken out, no reply
    };
    // Takes the first non-blank line out of the buffer: the text up to "\n",
    // decoded as UTF-8, without its "\r" and "\n". Blank lines before it go
    // with it; bytes after it stay. A line with a control byte other than CR,
    // LF and TAB (isReplyByte) is Garbled: taken out, and `line` is left as it
    // was.
    static LineScan takeLine(QByteArray &buffer, QString &line);
    // takeLine with a bound: `head` bytes of the buffer's first line came
    // before the buffer's first byte, and no line may be longer than `longest`
    // bytes, line end included. A longer one is TooLong: taken out when it is
    // complete (head 0 then), otherwise the buffer is emptied and `head`
    // counts the line so far (an empty buffer is None, whatever the head).
    // With `staleHead`, a first line with a head that is not too long is
    // Stale once its end is in the buffer: it began before the buffer, so it
    // is taken out whole (blank or not) and `line` is left as it was; without,
    // the head counts toward the bound only and the line is taken as any
    // other. `head` follows the lines taken (0 after a line).
    static LineScan takeLine(QByteArray &buffer, QString &line, qint64 &head, qint64 longest, bool staleHead = true);
    // Whether a text reply line can hold the byte: anything but a control
    // byte (0x00-0x1f, 0x7f), CR, LF and TAB aside.
    static bool isReplyByte(char byte);

protected:
    // One reply line within `deadline`, no longer than `longestLine` (0: the
    // family's). Bytes after the line stay for the next read; a line of line
    // ends only counts as no reply (Rejected). A line begun before the request
    // while a reply was owed is dropped and logged, and the wait goes on. A
    // line that is no reply because of what it holds is Rejected at once with
    // `*badLine` set and logged: a longer line (with the bytes' head and
    // count), or a line with a control byte (in hex). On a time-out or a
    // dropped link it logs "读取失败：" with the head of the bytes waiting,
    // drops the complete lines among them and keeps an unfinished line that
    // grew during the wait, so a reply still arriving keeps its head for the
    // next read.
    Reply readLine(QString &reply, QDeadlineTimer deadline, int longestLine = 0, bool *badLine = nullptr);
    // readLine within `waitMs`; true for a line.
    bool readTextLine(QString &reply, qint64 waitMs, int longestLine = 0);

    bool query(const QString &command, QString &reply);
    bool sendAll(const QStringList &commands);

    const TextLink link;

private:
    // Where the line reader stands (bufferMutex held): the write whose request
    // start it has counted, the bytes of the buffer's first line that came
    // before the buffer and count toward its bound (a late reply's head, or
    // noise still coming when the request went out; noise that had stopped
    // counts nothing), whether they are a late reply's (the line is stale),
    // and the dropped-bytes count at its last look.
    quint64 m_lineWrite = 0;
    qint64 m_lineHead = 0;
    bool m_headStale = false;
    quint64 m_lineDropped = 0;
    // A reply is owed (bufferMutex held): a read gave up on its request on
    // this link, when the received stream stood at m_owedFrom bytes; the
    // request went out when it stood at m_owedAfter. A line that ends after
    // the give-up pays the debt.
    bool m_replyOwed = false;
    quint64 m_owedFrom = 0;
    quint64 m_owedAfter = 0;
};
