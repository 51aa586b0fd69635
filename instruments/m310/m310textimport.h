#pragma once

#include "instruments/m310/m310regimport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QIODevice;

// The record files that the instruments of the M310 text dialect (the M310
// text family and the M450) export: comma-separated text, one record per line,
// empty fields count.
//
//   Record,Time,Ch1(℃),Ch2(℃),Ch3(℃)
//   1,2024-05-01 10:00:00.000,20.1,20.2,20.3
//
// A channel column is titled "Ch" + instrument channel number, optionally
// followed by "(" and text that is not read ("Ch3(℃)" is channel 103). Files
// written on Windows may be GB18030 rather than UTF-8
// (RecordBytes::detectEncoding).
//
// Three readers walk the data lines:
//   Shared  times "yyyy-MM-dd hh:mm:ss.zzz"; a line up to 999 ms early or up to
//           1000 whole seconds late is the record asked for
//   Ht      times "yyyy-MM-dd hh:mm:ss"; 0 or 1 whole seconds late; a line
//           "Max,..." without a time ends the data
//   Vs      as Shared, at most 100 whole seconds late, and every data line
//           ends with two lower-case hexadecimal check digits (SignJudge)
namespace M310TextImport {

enum class Reader { Shared, Ht, Vs };

using Encoding = M310RegImport::Encoding;
// flags: one per header field, true for a wanted channel's column;
// forTable: per wanted channel, in table order, its field.
using Columns = M310RegImport::Columns;

// Matches the header line (without its line end) against the wanted channel
// numbers ("101" ...): at least 3 fields, the first beginning with "Record",
// the second with "Time". Every wanted channel must have exactly one column,
// and no channel may be wanted twice. `columns.flags` is filled also when the
// match fails, unless the header is malformed: too few fields, the first two
// titled otherwise, or a channel title whose number is out of range (negative,
// or a channel beyond an int).
bool matchHeader(const QString &line, const QStringList &wanted, Columns &columns);

// The line check of the M310-VS files: the exclusive-or of every byte before
// the last two is written as two lower-case hexadecimal digits, which must be
// the last two bytes. The line end, when the line has one, is no part of it
// ("\n" or "\r\n"). Upper-case digits fail.
bool SignJudge(const QByteArray &line);

// Where a data line's time lies from the requested one, for a reader.
enum class Match { Use, Skip, TooLate };
Match match(Reader reader, const QDateTime &requested, const QDateTime &line);

// Reads on from the file's position to the record of `time` and hands back the
// wanted channels' field texts in table order (line ends and the check digits
// taken off; a field that is no number is handed on as it stands). Every line
// read is used up. False, with a line in the debug log, for a damaged line (too
// few fields, a time that does not parse, a failed check), a line too late for
// `time`, the end of the data and the end of the file; also for a line longer
// than RecordBytes::MaxLineBytes, which sets `*lineTooLong` when given.
// `*ended` (when given) is set when nothing more of the data is to be read:
// the end of the file, a line too long, the end of the data of an M310-HT file.
bool readRecord(QIODevice &file, Encoding encoding, Reader reader, const Columns &columns, const QDateTime &time,
                QStringList &values, bool *lineTooLong = nullptr, bool *ended = nullptr);

// The reader of these files: M310RegImport::FileReader with this dialect's
// header and the model's reader of the data lines.
class FileReader : public M310RegImport::FileReader
{
public:
    explicit FileReader(Reader reader);

protected:
    bool headerMatches(const QString &line, const QStringList &wanted, Columns &columns) const override;
    bool readRecordFrom(QIODevice &file, Encoding encoding, const Columns &columns, const QDateTime &time,
                        QStringList &values, bool *lineTooLong, bool *ended) const override;

private:
    const Reader m_reader;
};

} // namespace M310TextImport
