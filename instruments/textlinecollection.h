#pragma once

#include "collection.h"
#include "instruments/instrumenttiming.h"

#include <optional>

// Base of the drivers whose instrument talks in text lines: one command per
// write (the command carries its own line end), one reply line ending with
// "\n" per query. The Fluke SCPI instruments, the M310 text dialect and the
// M450 are of this kind.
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
    };

    TextLineCollection(const ModelDescription &model, const TextLink &link);

    bool open(QString commType, QString address, QString baudOrPort) override;
    bool readReply(QString &reply) override;
    bool sendCommand(QString command) override;

    // What takeLine() found.
    enum class LineScan {
        None,      // no complete line: wait for more
        Line,      // a line was taken out of the buffer
        BlankOnly, // only line ends came, and were taken out: no reply
    };
    // Takes the first non-blank line out of the buffer: the text up to "\n",
    // decoded as UTF-8 up to a zero byte, without its "\r" and "\n". Blank
    // lines before it go with it; bytes after it stay.
    static LineScan takeLine(QByteArray &buffer, QString &line);

protected:
    // One reply line within `deadline`. Bytes after the line stay for the next
    // read; a line of line ends only counts as no reply (Rejected). On a
    // time-out or a dropped link it logs "读取失败：" with the bytes waiting,
    // drops the complete lines among them and keeps an unfinished line that
    // grew during the wait, so a reply still arriving keeps its head for the
    // next read.
    Reply readLine(QString &reply, QDeadlineTimer deadline);
    // readLine within `waitMs`; true for a line.
    bool readTextLine(QString &reply, qint64 waitMs);

    bool query(const QString &command, QString &reply);
    bool sendAll(const QStringList &commands);

    const TextLink link;
};
