#pragma once

#include "instruments/recordbytes.h"
#include "instruments/recordreader.h"

#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <functional>

// The record files that the scanners store on their own and the user copies to
// the computer: comma-separated text, one line per scan, the scan's time
// ("yyyy-MM-dd hh:mm:ss") in the first field of every data line.
//
// RecordFile reads the lines; RecordAlignment matches the rows to the planned
// sample times of an import run; readAlignedRow puts the two together for one
// request; AlignedRecordReader is the reader (recordreader.h) built on them.
// The families differ only in their header and in how they turn a row's
// fields into values.

// A record file opened for reading, line by line, in the encoding decided
// when it opens (RecordBytes::detectEncoding: UTF-8 or GB18030).
class RecordFile
{
public:
    RecordFile();
    ~RecordFile();

    // False when the file cannot be opened, is empty or is no regular file
    // (RecordBytes::openRegularFile; notRegular()).
    bool open(const QString &path);
    void close();
    bool isOpen() const;
    bool atEnd() const;
    // The next line, decoded, without its line end; false at the end, and for
    // a line longer than RecordBytes::MaxLineBytes (lineTooLong()).
    bool readLine(QString &line);
    // The next line split at "," (empty fields kept); false at the end.
    bool readFields(QStringList &fields);
    // True once a line was too long to be a record line (until the next open).
    bool lineTooLong() const { return m_tooLong; }
    // True when the path last opened names no regular file (until the next open).
    bool notRegular() const { return m_notRegular; }
    // "UTF-8" or "GB18030" while open.
    QByteArray encoding() const;

private:
    QFile m_file;
    RecordBytes::Encoding m_encoding = RecordBytes::Encoding::Utf8;
    QByteArray m_line; // the bytes of the line last read
    bool m_tooLong = false;
    bool m_notRegular = false;
};

// Which row an import run takes for each planned sample time. The first
// request searches: it takes the first row within one second of it (either
// way) and skips the rows before. Every later request takes the next row,
// whatever its time, so rows are neither repeated nor skipped once the file is
// aligned.
class RecordAlignment
{
public:
    static constexpr qint64 ToleranceMs = 1000;

    // A file whose header matched: the next request searches.
    void start();
    // No file: nothing searches.
    void stop();
    bool searching() const { return m_searching; }

    // A request for the planned time `time`. While searching, the target moves
    // on with the planned times: a request that found no row leaves the next
    // one looking for its own time.
    void request(const QDateTime &time);
    // Whether a row with this time is taken now; taking one ends the search.
    bool take(const QDateTime &rowTime);
    // What the search looks for (invalid before the first request).
    QDateTime target() const { return m_target; }

private:
    bool m_searching = false;
    QDateTime m_target;
    QDateTime m_lastRequest;
};

// The time of a data line's first field; invalid when it is not one.
QDateTime recordTime(const QString &field);

// One request of an import run: reads lines until one is taken for `time` and
// returns its fields. False at the end of the file, and for a line whose
// fields `fieldsOk` refuses or whose time does not read (that line is used up;
// the next call goes on after it).
bool readAlignedRow(RecordFile &file, RecordAlignment &alignment, const QDateTime &time,
                    const std::function<bool(const QStringList &)> &fieldsOk, QStringList &fields);

// The reader of such files: a file still open is closed first, then the
// family's header is checked; every read takes one aligned row
// (readAlignedRow) and the family turns it into values. Once the file has
// ended (its end, a line too long), every read fails until the next open.
class AlignedRecordReader : public TextRecordReader
{
public:
    bool open(const QString &path, const QList<ChannelRecord> &channels) final;
    void close() final;

protected:
    bool readTexts(const QDateTime &time, QStringList &texts) final;

    // Whether a file could hold the table at all, asked before the file opens.
    virtual bool tableFits(const QList<ChannelRecord> &channels);
    // Reads the header lines of the file just opened and matches them with
    // the table.
    virtual bool readHeader(RecordFile &file, const QList<ChannelRecord> &channels) = 0;
    // Whether the fields of a line make a complete row.
    virtual bool rowComplete(const QStringList &fields) const = 0;
    // A row's values in table order.
    virtual QStringList rowValues(const QStringList &fields) const = 0;

private:
    RecordFile m_file;
    RecordAlignment m_alignment;
    bool m_ended = false; // no line is left, or a line was too long
};
