/*
 * Turns the M320's comma-separated record files into table rows. The header is matched once
 * against the channel table to find each channel's column and unit. Every data line is then
 * checked for length and converted value by value in table order. FileReader keeps the matched
 * Columns between calls, so readHeader must succeed before rowComplete and rowValues give
 * meaningful results.
 */
#include "instruments/m320/m320import.h"

#include "store/decimaltext.h"
#include "instruments/m320/m320registers.h"

#include <QHash>
#include <cmath>

namespace M320Import {

namespace {
constexpr int kMinTitleLength = 4;
constexpr int kChannelPos = 2; // characters 2 and 3 of a title
} // namespace

bool matchHeader(const QString &header, const QList<ChannelRecord> &channels, Columns &columns)
{
    // Cleared first, so a failed match never leaves the columns of an earlier header behind.
    columns = Columns{};
    const QStringList fields = header.split(QLatin1Char(','));
    if (channels.isEmpty() || fields.size() < channels.size() || !fields.at(0).startsWith(QLatin1String("Time")))
        return false;

    QHash<QString, int> columnOf; // wanted channel -> its field, -1 while not seen
    for (const ChannelRecord &c : channels)
        columnOf.insert(c.channelNo, -1);

    int count = 1;
    for (; count < fields.size(); ++count) {
        const QString &title = fields.at(count);
        if (title.size() < kMinTitleLength)
            break;
        // The channel is "1" plus characters 2 and 3, so "CH05(V)" gives "105"; titles that name
        // no wanted channel are skipped.
        const auto it = columnOf.find(QLatin1Char('1') + title.mid(kChannelPos, 2));
        if (it == columnOf.end())
            continue;
        if (it.value() >= 0)
            return false; // the same channel twice: which column holds it?
        it.value() = count;
    }

    Columns out;
    // For example, "Time,CH01(V),CH02(V)," stops at the empty last field, so fieldCount is 3 and
    // shorter data lines count as incomplete.
    out.fieldCount = count;
    for (const ChannelRecord &c : channels) {
        const int field = columnOf.value(c.channelNo, -1);
        if (field < 0)
            return false;
        out.forTable << field;
        out.units << c.unit;
    }
    columns = out;
    return true;
}

bool rowComplete(const QStringList &fields, const Columns &columns)
{
    return fields.size() >= columns.fieldCount;
}

QStringList rowValues(const QStringList &fields, const Columns &columns)
{
    QStringList values;
    for (int i = 0; i < columns.forTable.size(); ++i) {
        const QString &field = fields.value(columns.forTable.at(i));
        double number = 0;
        if (!DecimalText::parse(field, &number)) {
            values << field;
            continue;
        }
        const float scaled = M320::scaleByUnit(float(number), columns.units.at(i));
        // A scaled value that is infinite or NaN falls back to the raw field text.
        values << (std::isfinite(scaled) ? QString::number(double(scaled), 'g', 6) : field);
    }
    return values;
}

// --- FileReader ----------------------------------------------------------------------------

bool FileReader::readHeader(RecordFile &file, const QList<ChannelRecord> &channels)
{
    QString header;
    return file.readLine(header) && matchHeader(header, channels, m_columns);
}

bool FileReader::rowComplete(const QStringList &fields) const
{
    return M320Import::rowComplete(fields, m_columns);
}

QStringList FileReader::rowValues(const QStringList &fields) const
{
    return M320Import::rowValues(fields, m_columns);
}

} // namespace M320Import
