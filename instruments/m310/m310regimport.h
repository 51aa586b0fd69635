#pragma once

#include "instruments/recordbytes.h"
#include "instruments/recordreader.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// The record files that M310 register-family modules export: comma-separated
// text, one record per line, empty fields count.
//
//   Time,CH01(℃),CH02(℃),...            at least 9 fields: the time, 8 or more channels
//   2024-05-06 12:00:00,23.41,23.38,...
//
// Characters 3 and 4 of a channel title are the last two digits of its channel
// number ("CH05..." is channel 105); a title shorter than 4 characters ends the
// channel titles. Files written on Windows may be GB18030 rather than UTF-8
// (RecordBytes::detectEncoding).
namespace M310RegImport {

using Encoding = RecordBytes::Encoding;

// Where the wanted channels are in the file.
struct Columns {
    QList<bool> flags;   // per header field up to the channel titles' end: a wanted channel's column
    QList<int> forTable; // per wanted channel, in table order: its field
};

// Matches the header line against the wanted channel numbers ("101" ...):
// false for fewer than 9 fields, a first field not starting with "Time", or
// a wanted channel without exactly one column (none, or two). `columns.flags`
// is filled also when the match fails.
bool matchHeader(const QString &line, const QStringList &wanted, Columns &columns);

// Where a record's time lies from the requested time, in whole seconds d
// (positive when the record is later): within -1 <= d <= 1 it is the record
// asked for; more than 10 s later means the file has no record for that time;
// otherwise the record is passed over.
enum class Match { Use, PassOver, TooLate };
Match match(const QDateTime &requested, const QDateTime &record);

// A data line's time and fields; false when it has fewer fields than the
// header's flags or its time is no valid "yyyy-MM-dd hh:mm:ss".
bool parseRecord(const QString &line, int flagCount, QDateTime &time, QStringList &fields);

// A field as a sample value: a number in general notation with 6 significant
// digits ("25.000000" gives "25"); a field that is no number (empty, an
// overrange text) is handed on as it stands, never as a number.
QString valueText(const QString &field);
// The wanted channels' values of a record, in table order.
QStringList valuesFor(const QStringList &fields, const Columns &columns);

// The next line of a record file (RecordBytes::readLine); a line longer than
// RecordBytes::MaxLineBytes is logged and sets `*lineTooLong` when given.
RecordBytes::LineRead nextLine(QIODevice &file, QByteArray &line, bool *lineTooLong);
// Reads on from the file's position to the record of `time`. Every line read
// is used up: a line passed over, or one that ends the call, is not offered
// again. False at the end of the file, for a line that does not parse, and
// when the next record is more than 10 s later than `time` (logged); also for
// a line longer than RecordBytes::MaxLineBytes, which sets `*lineTooLong` when
// given. `*ended` (when given) is set when nothing more can be read: the end
// of the file, or a line too long.
bool readRecord(QIODevice &file, Encoding encoding, const Columns &columns, const QDateTime &time,
                QStringList &values, bool *lineTooLong = nullptr, bool *ended = nullptr);

// The reader of these files: a file still open is closed first, the header
// is matched against the table's channel numbers, and each read hands back
// the wanted channels' values of the record for the time asked, reading
// forward from the last line read. Once the file's data has ended (the end of
// the file, a line too long, the dialect's end of the data), every read fails
// until the next open. The text dialect's reader
// (m310textimport.h) is this one with its own header and records.
class FileReader : public TextRecordReader
{
public:
    bool open(const QString &path, const QList<ChannelRecord> &channels) final;
    void close() final;

protected:
    bool readTexts(const QDateTime &time, QStringList &texts) final;

    // matchHeader and readRecord of the dialect.
    virtual bool headerMatches(const QString &line, const QStringList &wanted, Columns &columns) const;
    virtual bool readRecordFrom(QIODevice &file, Encoding encoding, const Columns &columns, const QDateTime &time,
                                QStringList &values, bool *lineTooLong, bool *ended) const;

private:
    QFile m_file;
    Encoding m_encoding = Encoding::Utf8;
    Columns m_columns;
    bool m_matched = false;
    bool m_ended = false; // nothing more is read from the file
};

} // namespace M310RegImport
