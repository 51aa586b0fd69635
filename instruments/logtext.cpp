/*
 * Makes outside text and received bytes fit in one log line. printable escapes line ends and other
 * control characters. The received helpers cut the input to ReceivedShown bytes before formatting
 * it, then add a note with the full byte count when bytes were left out.
 */
#include "instruments/logtext.h"

namespace LogText {

namespace {

// "…（共N字节）" after the shown bytes when they are not all of them.
QString cutNote(int shown, qint64 count)
{
    // With 64 bytes shown and a count of 100, the note reads "…（共100字节）"; a count no larger than
    // the shown bytes gives no note.
    return count > shown ? QStringLiteral("…（共%1字节）").arg(count) : QString();
}

} // namespace

QString printable(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c.category() == QChar::Other_Control)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString receivedHex(const QByteArray &bytes, Hex form, qint64 count)
{
    // The input is cut before it is hex-encoded, so a device streaming a long input never builds a
    // long string.
    const QByteArray shown = bytes.left(ReceivedShown);
    QString hex = QString::fromLatin1(form == Hex::Spaced ? shown.toHex(' ') : shown.toHex());
    if (form == Hex::Upper)
        hex = hex.toUpper();
    return hex + cutNote(shown.size(), count < 0 ? bytes.size() : count);
}

QString receivedText(const QByteArray &bytes, qint64 count)
{
    const QByteArray shown = bytes.left(ReceivedShown);
    // Decoding the cut prefix can split a multi-byte UTF-8 character at the edge, and
    // QString::fromUtf8 turns that split character into a replacement character.
    return printable(QString::fromUtf8(shown)) + cutNote(shown.size(), count < 0 ? bytes.size() : count);
}

} // namespace LogText
