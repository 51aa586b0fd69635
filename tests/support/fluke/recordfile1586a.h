#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QStringList>

#include <functional>

// Record files as the simulated 1586A exports them, for the import tests and
// benchmarks:
//
//   Record,Time,Ch 101 (C),Ch 102 (C),...\r\n
//   1,2024-05-06 12:00:00.000,23.100,24.200,...\r\n
//
// Channel titles carry the channel number in characters 4 to 6; times are
// local with milliseconds; fields are separated by "," without quoting. Lines
// are written through a buffer, so files of millions of lines take seconds.
namespace FlukeSim {

class RecordFile1586A
{
public:
    // Creates (or empties) the file and writes the header with one column per
    // channel number, in the given order.
    RecordFile1586A(const QString &path, const QStringList &channels);
    ~RecordFile1586A();

    bool isOpen() const { return m_file.isOpen(); }

    // One record: the next record number, `time`, and `values` (one per column).
    void add(const QDateTime &time, const QList<QByteArray> &values);
    // `count` records from `start`, `intervalMs` apart; the value of column c of
    // record r is value(r, c) (by default 20 + c + r / 1000 with three decimals).
    void addSeries(const QDateTime &start, qint64 intervalMs, qint64 count,
                   const std::function<QByteArray(qint64 record, int column)> &value = {});
    // Any line as it stands (a line end is added): broken records for tests.
    void addLine(const QByteArray &line);

    // Writes what is buffered and closes; true when every byte went to the file.
    bool close();

    // The default value of column `column` of record `record`.
    static QByteArray defaultValue(qint64 record, int column);

private:
    void flushIfFull();

    QFile m_file;
    QByteArray m_buffer;
    int m_columns = 0;
    qint64 m_records = 0;
    bool m_ok = true;
};

} // namespace FlukeSim
