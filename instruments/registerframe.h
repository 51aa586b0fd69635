#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// Register frames (Modbus-style) as bytes, without a link: strict hex fields,
// framing of a request, and the scanner that finds the reply in the received
// bytes. RegisterCollection (registercollection.h) sends and reads with these.
//
// A frame is address, function code and data ("the PDU with its address").
// On the wire it carries either a CRC-16/MODBUS (low byte first for most
// families, high byte first for the M310 register family) or, over Modbus TCP,
// the MBAP header in front (transaction 0, protocol 0, length) and no CRC.
namespace RegisterFrame {

enum class Crc { LowFirst, HighFirst };

// The longest frame a standard reply can be, address to last data byte: 256
// bytes on the wire with the CRC, 254 behind the MBAP header. Replies of any
// length are no longer (a family with longer ones reads them itself).
constexpr int LongestFrame = 254;
// The longest on the wire: behind the MBAP header (6 bytes), or with the CRC.
constexpr int LongestWireFrame = LongestFrame + 6;

struct Framing {
    Crc crc = Crc::LowFirst;
    bool tcp = false; // Modbus TCP: MBAP header, no CRC
};

// --- strict hex --------------------------------------------------------------
// QByteArray::fromHex skips characters that are no hex digits and pairs the
// rest anyhow; these accept exactly the text they are given or nothing.

// An even number of hex digits (either case), nothing else: false otherwise.
bool parseHex(const QString &text, QByteArray &bytes);
// Exactly two hex digits.
bool parseHexByte(const QString &text, int &value);
// A unit address typed by a user or learnt from a module: exactly two hex
// digits, 1-247 (0 is the broadcast address, 248-255 are reserved).
bool parseUnitAddress(const QString &text, int &address);
// Lower-case hex digits: two for a byte, four for a 16-bit value in either byte order.
QString hexByte(int value);
QString hex16(int value);         // high byte first ("0102" for 0x0102)
QString hex16LowFirst(int value); // low byte first ("0201" for 0x0102)

// --- frames -------------------------------------------------------------------

// The CRC-16/MODBUS of the bytes as they go on the wire in the given order.
QByteArray crcBytes(const QByteArray &bytes, Crc order);
// Whether the CRC of the first `length` bytes follows them in `bytes`.
bool crcCloses(const QByteArray &bytes, int length, Crc order);
// The request as it goes on the wire: with its CRC, or behind the MBAP header.
QByteArray wireFrame(const QByteArray &frame, const Framing &framing);
// The frame with its CRC as it came (RTU), for texts that show the CRC.
QByteArray withCrc(const QByteArray &frame, Crc order);
// The length on the wire of the answer a request frame asks for over RTU, as
// the standard functions answer: a read (03, 04) its registers after address,
// function and byte count, a write (06, 16) eight bytes; with the CRC. -1 for
// any other request and over Modbus TCP. A refusal is shorter.
int replyWireBytes(const QByteArray &frame, const Framing &framing);

// What a reply must be. Lengths count the frame from the address to the last
// data byte (no CRC, no MBAP header).
struct Expect {
    int address = -1;    // unit address; -1: any (the address probe)
    int function = -1;   // function code; -1: any. function | 0x80 is a refusal
    int otherFunction = -1; // a second function code the reply may carry (and its refusal); -1: none
    int length = -1;     // exact length; -1: any length the CRC closes, up to LongestFrame
    // With any length (-1 above): the length the reply has when all is well
    // (-1: not known). Once that many bytes and the CRC are in and no CRC
    // closes, the frame is Unclosed rather than NeedMore.
    int typicalLength = -1;
    bool byteCount = false; // byte 2 counts the bytes after it (the read-reply layout)
    QByteArray echo;     // bytes 1.. of the reply repeat these (an echoed request, its address left out)
    // The request just sent (address, function, data), where its reply is
    // never those bytes again (a reply of any length whose check closes): a
    // whole frame that repeats it byte for byte, as a line that echoes what
    // is sent gives it back, is no answer (Stale). Empty: a frame like the
    // request is judged as any other (a write's confirmation repeats it).
    QByteArray sentRequest;
};

// What a scan found at the front of the bytes it was given. An instrument
// answers each request once: a scan tells the try's answer (its reply, a
// checked refusal, or its reply spoiled or misaddressed on the way) from what
// is no answer of the try's (noise, a late answer of another shape).
struct Found {
    enum Status {
        NeedMore, // a frame of the try's may still be completing here: wait for more bytes
        Reply,    // `frame` is the reply; `used` bytes make it up
        Stale,    // a complete frame of the module's that is not the reply (a late answer): drop
                  // `used` bytes and scan again
        Foreign,  // the reply misaddressed: a whole frame of its shape whose check closes, from
                  // another unit address
        Refused,  // the module refused the request (function | 0x80, its check closing); `frame` holds it
        Corrupt,  // the reply spoiled: a whole frame of its shape, from the module's address, whose
                  // check fails (over Modbus TCP: whose header names another protocol)
        Unclosed, // a reply of any length has its typical length and no CRC closes: its check
                  // failed, unless it is a longer reply still coming (NeedMore but for that)
        Noise,    // no frame of the try's begins here: pass `used` bytes (one, or a whole frame
                  // whose header told its length) and look again
        Incomplete, // a frame of another shape than the reply's may still be completing here (a
                    // header announcing another length): wait for more bytes; it may also be no
                    // frame, so once the line is quiet the bytes behind it are looked at
        Held,     // the reply, whole (`frame`, `used` as for Reply), with bytes behind it that may
                  // still become a whole frame of the same kind, which would make it an earlier
                  // answer: wait for more bytes; once the line is quiet it is the reply
    } status = NeedMore;
    int used = 0;
    QByteArray frame; // address, function, data
};

// Whether a scan found a whole frame: the reply, another answer or a refusal.
inline bool isWholeFrame(const Found &f)
{
    return f.status == Found::Reply || f.status == Found::Stale || f.status == Found::Refused
           || f.status == Found::Held;
}

// What follows a whole frame: a whole frame of the same unit and kind (its
// function or refusal, its check closing), bytes that may still become one,
// or neither. Answers come in order, so a frame with a whole one of its kind
// right behind it is an earlier answer; bytes behind it that never become
// one leave it what it is.
enum class Behind { None, Maybe, Whole };

// Whether a scan found the try's answer spoiled or misaddressed.
inline bool isSpoiledAnswer(const Found &f)
{
    return f.status == Found::Foreign || f.status == Found::Corrupt || f.status == Found::Unclosed;
}

// Looks for the reply at the front of `bytes`. The request's echo (see
// Expect::sentRequest) is Stale. Frames split across reads wait
// for their rest (NeedMore); a complete frame ahead of the reply (a late
// answer, recognised by its CRC and by a whole frame of the expected address
// and function right behind it) is Stale; several frames never pass as one.
// Over RTU the reply with bytes behind it that may still become such a frame
// is Held.
// A frame of the reply's shape (its function, byte count or echo, and its
// length: the exact or, with any length, the typical one) whose check fails
// is Corrupt, one of that shape from another unit whose check closes Foreign;
// what can begin no frame of the try's is Noise.
Found scan(const QByteArray &bytes, const Framing &framing, const Expect &expect);

// Looks for the reply at the front of `bytes` where it would come behind
// bytes that are no answer (pastStray): only a frame of the reply's own
// length, known by its first bytes, its CRC and the expected layout, is a
// Reply or, with a whole frame of its own address and function right behind
// it, Stale, or Held while the bytes behind it may still become one (Modbus
// TCP the same for a frame of the reply's shape); a refusal, and a frame of the reply's shape
// spoiled or from another unit, as with scan(); NeedMore while such a frame
// may still be completing; anything else is Noise. The length is the exact
// or, with any length, the typical one; without either this is scan(). A
// position costs a few bytes' look, the CRC only where those fit.
Found scanBehind(const QByteArray &bytes, const Framing &framing, const Expect &expect);

// Whether a complete frame is the expected reply (address aside).
bool matches(const QByteArray &frame, const Expect &expect);

// The length on the wire of the reply expected (its exact or, with any
// length, its typical length, with the CRC or behind the MBAP header); -1
// where neither is known.
int answerWireBytes(const Framing &framing, const Expect &expect);

// RTU: how many bytes at the front of `bytes` are whole frames whose CRC
// closes, one behind the other (each at least an address and a function
// before its CRC, the shortest run that closes, no longer than a frame can
// be): answers that came whole, of whatever shape, such as a request's
// echo. 0 where the first bytes begin none.
int closedFramesAhead(const QByteArray &bytes, Crc order);

// Judges the bytes from one position on: scan() with the link's framing and
// the reply expected, or a family's own scanner. A scanner never looks more
// than two frames' length ahead of the position it is given (a frame and the
// one behind it), and holds what it needs by value.
using ScanAt = std::function<Found(const QByteArray &bytes)>;

// What comes after a request, from its front, past what is Noise: the first
// position is judged by `first`, the others by `behind`, and each Noise
// position passes its `used` bytes (at least one). `found` is the first
// judgement that is not Noise (NeedMore at the end of the bytes), relative to
// `skipped`, the bytes passed before it. Each position is judged once.
struct PastStray {
    Found found;
    int skipped = 0;
};
PastStray pastStray(const QByteArray &bytes, const ScanAt &first, const ScanAt &behind);

// The frames that began before a request: `before` holds bytes that came
// before the request reached the link, `after` the first bytes after it. A
// frame is the reply to a request only when it begins after that request; one
// that began before it is an earlier answer, even when its rest comes after
// the request. earlierFrames() walks `before` from its first byte: a complete
// frame there (Reply, Stale, Refused: `scanAt` judges it, its rest taken from
// `after` where it runs on) counts and is passed over whole; any other
// position where no frame of its own is completing (Noise, and the reply's
// shape spoiled or misaddressed: Foreign, Corrupt, Unclosed) is passed over
// by one byte;
// a frame that may still be completing (NeedMore) stops the walk until more
// bytes come after the request (`pending`). Its rest would come first after the request:
// where a whole frame of its own begins there instead (several frames never
// pass as one), or more than `reach` bytes came, no frame begins at that
// position and it is passed over too. Frames in `after` are no concern of this:
// whatever begins after the request is judged as usual. `reach` is the most
// bytes after the request that a frame begun before it can take (the longest
// reply on the wire). Each position costs one scan of at most a frame's
// length, so `before` is kept short by its caller (a few frames' worth).
struct Earlier {
    QList<QByteArray> frames; // complete frames that began before the request, as they came
    int beforeUsed = 0;   // bytes of `before` passed over
    int afterUsed = 0;    // bytes of `after` that belong to a frame begun before the request
    bool pending = false; // a frame begun before the request may still be completing
};
Earlier earlierFrames(const QByteArray &before, const QByteArray &after, const ScanAt &scanAt, int reach);

} // namespace RegisterFrame
