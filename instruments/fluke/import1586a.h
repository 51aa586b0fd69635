#pragma once

#include "instruments/recordbytes.h"
#include "instruments/recordreader.h"

#include <QFile>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The record files the 1586A exports: comma-separated text without quoting.
//
//   Record,Time,<channel title>,<channel title>,...
//   1,2024-05-06 12:00:00.000,23.41,23.38,...
//
// A channel title is at least 10 characters long and carries the channel
// number in its characters 4 to 6 ("Ch 101 (C)"); the time stamp is local time
// with milliseconds. Line ends are not part of any field. Files run to
// millions of lines, so records are read as bytes (RecordBytes) and only the
// wanted fields become texts.
namespace Fluke1586Import {

// Where each wanted channel's values are in the file.
struct Columns {
    QList<bool> wanted;   // per header field: does it hold a wanted channel
    QList<int> forTable;  // per wanted channel, in table order: its field index
};

// Drops a trailing line feed and carriage return.
QString stripLineEnd(QString line);

// Matches the header line against the channel numbers of a table. Every
// wanted channel must have exactly one column: a channel with no column, or
// with two, fails the match.
bool matchHeader(const QString &line, const QStringList &channelNumbers, Columns &columns);

// The time stamp of one record line split into `fields`, as the reading of
// the instrument's clock (TimeText::readClockMs). False when the line has
// fewer fields than the header or its time stamp does not parse.
bool recordTime(const RecordBytes::Fields &fields, int headerFields, qint64 &clockMs);

// A record whose time lies within 1000 ms of the requested one (either side);
// both clock readings.
bool timeMatches(qint64 recordMs, qint64 requestedMs);

// Appends the wanted values of a record to `values`, in table order.
void valuesFor(const RecordBytes::Fields &fields, const Columns &columns, RecordBytes::Values &values);

// The files read forward only: the header's columns matched to the channels,
// then the records whose time matches. A record matches when its time stamp
// and the requested time, both read as local clock times, lie at most 1000 ms
// apart. A file still open refuses the next open (close it first). Once the
// file has ended (its end, a line too long), every read fails until the next
// open.
class FileReader : public RecordReader
{
public:
    bool open(const QString &path, const QList<ChannelRecord> &channels) override;
    bool readValues(const QDateTime &time, RecordBytes::Values &values) override;
    void close() override;

private:
    QFile m_file;
    Columns m_columns;                 // where the wanted channels are
    RecordBytes::LineReader m_lines;   // the open file's lines
    RecordBytes::Fields m_fields;      // the fields of the line last read
    bool m_ended = false;              // no line is left, or a line was too long
};

} // namespace Fluke1586Import
