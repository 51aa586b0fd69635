#include "instruments/m320/m420import.h"

#include "instruments/m320/m420model.h"

namespace M420Import {

bool headerMatches(const QString &line1, const QString &line3)
{
    if (!line1.startsWith(QLatin1String("M420")))
        return false;
    const QStringList titles = line3.split(QLatin1Char(','));
    return rowComplete(titles) && titles.first().startsWith(QStringLiteral("时间"));
}

bool columnsFor(const QList<ChannelRecord> &channels, QList<int> &columns)
{
    QList<int> out;
    if (channels.isEmpty() || channels.size() > M420::ChannelCount)
        return false;
    for (const ChannelRecord &c : channels) {
        const int socket = M420::socketOf(c.channelNo);
        // Socket 0 refuses an unknown channel, and the contains check refuses "101" named twice.
        if (socket == 0 || out.contains(socket))
            return false;
        out << socket;
    }
    columns = out;
    return true;
}

QStringList rowValues(const QStringList &fields, const QList<int> &columns)
{
    QStringList values;
    for (const int column : columns)
        values << fields.value(column);
    return values;
}

// --- FileReader ----------------------------------------------------------------------------

bool FileReader::tableFits(const QList<ChannelRecord> &channels)
{
    // columnsFor only assigns on success, so a refused table leaves the columns of the last
    // accepted one.
    return columnsFor(channels, m_columns);
}

bool FileReader::readHeader(RecordFile &file, const QList<ChannelRecord> &)
{
    QString line1, line2, line3;
    return file.readLine(line1) && file.readLine(line2) && file.readLine(line3) && headerMatches(line1, line3);
}

bool FileReader::rowComplete(const QStringList &fields) const
{
    return M420Import::rowComplete(fields);
}

QStringList FileReader::rowValues(const QStringList &fields) const
{
    return M420Import::rowValues(fields, m_columns);
}

} // namespace M420Import
