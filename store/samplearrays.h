#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <limits>
#include <vector>

struct sqlite3;

// The samples of one project as numbers, read from table ParametersData for
// charts, figures and exports (selectSamples gives the same rows as texts).
//
// A stored sample is a time text "yyyy-MM-dd hh:mm:ss.zzz" (local time) and a
// value list joined with ","; value j belongs to channel j of the project. Here
// the time becomes milliseconds since the epoch and each value a double: NaN
// for a text that is not a plain decimal number (sampleValueOf), and for a
// value the row does not hold. Values beyond the project's
// channel count are ignored.
//

// Every sample of a project, in stored order.
struct SampleArrays {
    // One time per sample, shared by every channel.
    QVector<qint64> times;
    // One array per channel, each with one value per sample.
    QVector<QVector<double>> values;

    int size() const { return int(times.size()); }
    bool isEmpty() const { return times.isEmpty(); }
    int channelCount() const { return int(values.size()); }
};

// How the reads make their arrays, for whoever fills arrays alike (the
// benchmarks' floors): an array of `count` values that are not set (for
// qint64 and double), in large pages where the system offers them. The
// readers write every value, each in its own range, so the memory is first
// touched by the thread that fills it (a zero-filled array would cost a pass
// of its own over the memory).
template <typename T>
QVector<T> unfilledArray(int count);
// Maps the pages of [at, at + bytes) writable now (where the system can): a
// reader's share of such an array, in one call rather than a page fault per
// page as the rows come.
void prefaultArray(void *at, size_t bytes);

// Reads the samples of project `name` with `channelCount` values each, on the
// default connection (an empty `connection`) or on the named connection of the
// calling thread. Rows whose time cannot be read are left out (with one line in
// the debug log). The read takes the rows the project has when it begins,
// also while another connection appends. On failure `out` is left unchanged,
// the statement runs a second time, and "查询ParametersData失败！" goes to the
// debug log.
//
// A long project is read by several threads at once: its rows are split by
// rowid into ranges, the first read on `connection`, each other on a
// read-only connection of its own thread to the same file (one range in a
// transaction of the caller's: the caller's connection alone), each parsed as
// it is read, straight into the arrays. The second run after a failure reads
// on the caller's connection alone.
bool selectSampleArrays(SampleArrays &out, const QString &name, int channelCount,
                        const QString &connection = QString());

// How far a long read has come, for another thread to show.
struct SampleReadProgress {
    std::atomic<qint64> rows{0};  // rows read so far
    std::atomic<qint64> total{0}; // the rows the read takes, once counted (0 before)
};

enum class SampleRead { Read, Failed, Stopped };

// selectSampleArrays with at most `readers` threads (0: one per core),
// reporting to `progress` (when given) and asking `stopRequested` (when given;
// from the reading threads, every few thousand rows): a stop ends the read at
// once with Stopped, `out` unchanged.
SampleRead readSampleArrays(SampleArrays &out, const QString &name, int channelCount, const QString &connection,
                            int readers = 0, SampleReadProgress *progress = nullptr,
                            const std::function<bool()> &stopRequested = {});

// readSampleArrays for a worker without a connection of the program's: every
// range on a read-only connection of its own to `file` (the database file,
// Database::path()), which opening read-only can never create. `beforeFill`
// (when given) runs on the calling thread once the rows are counted, before
// the arrays are made: where a caller lets go of memory it no longer needs.
SampleRead readSampleArraysOfFile(SampleArrays &out, const QString &name, int channelCount, const QString &file,
                                  int readers = 0, SampleReadProgress *progress = nullptr,
                                  const std::function<bool()> &stopRequested = {},
                                  const std::function<void()> &beforeFill = {});

// Whether project `name` has a sample at all (`any`), on the default
// connection or the named one of the calling thread: one look-up in the
// name's index. False when the statement fails (it runs a second time first).
bool projectHasSamples(const QString &name, bool &any, const QString &connection = QString());

// A run of consecutive samples, for readers that pass the samples on without
// keeping them all (an export): the numbers as above, and the stored texts.
class SampleBlock
{
public:
    // The time of a row whose time text cannot be read.
    static constexpr qint64 NoTime = std::numeric_limits<qint64>::min();

    int size() const { return m_rows; }
    // Index of the block's first row among all rows of the read.
    int firstRow() const { return m_firstRow; }
    const QVector<qint64> &times() const { return m_times; }
    const QVector<double> &values(int channel) const { return m_values.at(channel); }
    // The stored time text of a row.
    QByteArray timeText(int row) const;
    // The stored text of value `channel` of a row; false when the row holds no
    // such value.
    bool valueText(int row, int channel, QByteArray &text) const;

private:
    friend struct SampleBlockAccess;

    int m_rows = 0;
    int m_firstRow = 0;
    QByteArray m_text;            // the rows' stored texts, one after another
    std::vector<int> m_offsets;   // per row: time start, time end (= values start - 1), values end
    QVector<qint64> m_times;
    QVector<QVector<double>> m_values;
};

// Receives the blocks in stored order, on the calling thread of readSampleBlocks;
// returns false to stop reading.
using SampleBlockSink = std::function<bool(const SampleBlock &block)>;

// Reads the samples of project `name` block by block (`blockRows` rows each, the
// last may be shorter) and hands each block to `sink`. Memory stays bounded: a
// few blocks per core are alive at a time. Rows whose time cannot be read stay
// in, with the time SampleBlock::NoTime. Returns false when the statement fails
// (without a second run: blocks may already have been passed on; the debug log
// gets "查询ParametersData失败！") or when the sink stopped the read.
bool readSampleBlocks(const QString &name, int channelCount, const SampleBlockSink &sink,
                      const QString &connection = QString(), int blockRows = 16384);

// The value of a stored value text: NaN when it is not a plain decimal number
// (the numbers DecimalText::parse accepts, read without a QString).
double sampleValueOf(const char *begin, const char *end);

// The SQLite connection under a Qt connection (empty: the default one), for
// reading long recordings without a conversion per column and row; null when it
// is not an open SQLite connection.
sqlite3 *sqliteHandle(const QString &connection = QString());
