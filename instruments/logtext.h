#pragma once

#include <QByteArray>
#include <QString>

// Texts from outside (stored tables, file names, instrument replies) in a log
// line or a problem text.
namespace LogText {

// The text with line ends and other control characters shown as escapes
// ("\\r", "\\n", "\\x1b"), so that it cannot start a line of its own.
QString printable(const QString &text);

// Bytes received from an instrument in a log line. A peer may send any amount
// (a device streaming on the port): a line shows at most the first
// ReceivedShown bytes, and when there were more, how many ("…（共N字节）").
// `count` is the number of bytes the shown ones begin (-1: bytes.size()).
constexpr int ReceivedShown = 64;
enum class Hex {
    Lower,  // "0103a1"
    Upper,  // "0103A1"
    Spaced, // "01 03 a1"
};
QString receivedHex(const QByteArray &bytes, Hex form = Hex::Lower, qint64 count = -1);
// As text: decoded as UTF-8, with control characters escaped (printable()).
QString receivedText(const QByteArray &bytes, qint64 count = -1);

} // namespace LogText
