#pragma once

#include "instruments/channelrecord.h"
#include "instruments/m320/recordfile.h"

#include <QList>
#include <QString>
#include <QStringList>

// The M320's record files (read with RecordFile, recordfile.h):
//
//   Time,CH01(V),CH02(V),...
//   2024-05-06 12:00:00,0.0125,21.45,...
//
// The header's first field begins with "Time"; every further field names a
// channel by its characters 2 and 3 ("CH05..." is channel 105). The first field
// shorter than four characters ends the header. Values are in volts, ohms and
// amperes and are scaled to the channel's unit.
namespace M320Import {

struct Columns {
    int fieldCount = 0;  // header fields up to the end of the header, "Time" included
    QList<int> forTable; // per channel of the table, in table order: its field
    QStringList units;   // per channel of the table: its unit
};

// Matches the header (line end removed) with the channels of a table. Every
// channel must name exactly one column: a channel without one, or named by two,
// fails the match.
bool matchHeader(const QString &header, const QList<ChannelRecord> &channels, Columns &columns);

// A data line has at least as many fields as the header.
bool rowComplete(const QStringList &fields, const Columns &columns);

// The values of a row in table order, each scaled by its channel's unit and
// written with six significant digits. A field that is not a number is handed
// on as it stands, so it never becomes a reading of 0.
QStringList rowValues(const QStringList &fields, const Columns &columns);

// The reader of the M320's record files.
class FileReader : public AlignedRecordReader
{
protected:
    bool readHeader(RecordFile &file, const QList<ChannelRecord> &channels) override;
    bool rowComplete(const QStringList &fields) const override;
    QStringList rowValues(const QStringList &fields) const override;

private:
    Columns m_columns;
};

} // namespace M320Import
