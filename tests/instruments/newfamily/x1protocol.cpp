/*
 * X1 model rules and reply parsing, without a link. Channel numbers run from "1" to the smaller of
 * the request and ChannelCount. Validation accepts one to ChannelCount channels typed platinum or
 * empty. A reply must split into exactly ChannelCount fields.
 */
#include "x1protocol.h"

#include "store/vocabulary.h"

namespace X1 {

QStringList channelNumbers(int count)
{
    QStringList out;
    for (int n = 1; n <= qMin(count, ChannelCount); ++n)
        out << QString::number(n);
    return out;
}

bool validateChannels(const QList<ChannelRecord> &channels, QString &error)
{
    if (channels.isEmpty() || channels.size() > ChannelCount) {
        error = QStringLiteral("X1: 1 to 4 channels");
        return false;
    }
    for (const ChannelRecord &ch : channels)
        if (ch.type != Word::platinum() && ch.type != Word::empty()) {
            error = ch.channelNo + QStringLiteral(": type");
            return false;
        }
    return true;
}

QString readCommand()
{
    return QStringLiteral("READ?\n");
}

bool parseReading(const QString &line, QStringList &values)
{
    // Trimming drops the line end, so "20.5, 21.0,-3.25,0\n" splits into four parts, and the
    // per-part trim then removes the inner space.
    const QStringList parts = line.trimmed().split(QLatin1Char(','));
    if (parts.size() != ChannelCount)
        return false;
    // Cleared only after the count check, so a rejected reply leaves the caller's list as it was.
    values.clear();
    for (const QString &p : parts)
        values << p.trimmed();
    return true;
}

} // namespace X1
