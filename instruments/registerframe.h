#pragma once

#include <QByteArray>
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
    bool byteCount = false; // byte 2 counts the bytes after it (the read-reply layout)
    QByteArray echo;     // bytes 1.. of the reply repeat these (an echoed request, its address left out)
};

// What scan() found at the front of the received bytes.
struct Found {
    enum Status {
        NeedMore, // no complete frame yet
        Reply,    // `frame` is the reply; `used` bytes make it up
        Stale,    // a complete frame that is not the reply (a late answer): drop `used` bytes and scan again
        Foreign,  // a frame from another unit address
        Refused,  // the module refused the request (function | 0x80); `frame` holds it
        Corrupt,  // bytes that are no frame: a wrong CRC, a bad MBAP header, more than any frame
    } status = NeedMore;
    int used = 0;
    QByteArray frame; // address, function, data
};

// Looks for the reply at the front of `bytes`. Frames split across reads wait
// for their rest (NeedMore); a complete frame ahead of the reply (a late
// answer, recognised by its CRC and by the next frame starting with the
// expected address and function) is Stale; several frames never pass as one.
Found scan(const QByteArray &bytes, const Framing &framing, const Expect &expect);

// Whether a complete frame is the expected reply (address aside).
bool matches(const QByteArray &frame, const Expect &expect);

// Looks for the reply when the front of `bytes` may be the rest of a late
// reply: a reply is owed on the link (a try ended without its reply, which
// may still be coming) and these bytes came after the next request. A frame
// carries nothing that tells two requests apart, so the rest of a frame whose
// beginning came before the request is known only by being no frame itself.
// `scanAt` judges the bytes from one position on (scan() with the link's
// framing and the reply expected, or a family's own scanner). Where the front
// is a frame (Reply, Stale, Refused) that is the answer. Otherwise bytes that
// cannot begin a frame (another address, a CRC that fails, a bad header) and
// bytes ahead of a complete reply or refusal further on are Stale: `used` of
// them go, up to the first position where a frame can begin (or all). The
// rest waits for more bytes (NeedMore). Positions are tried without copying,
// so a long run of bytes that are no frame costs one pass.
using ScanAt = std::function<Found(const QByteArray &bytes)>;
Found pastLateTail(const QByteArray &bytes, const ScanAt &scanAt);

} // namespace RegisterFrame
