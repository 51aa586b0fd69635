#include "samplearrays.h"

#include "sql.h"
#include "timetext.h"
#include "timing.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QTime>
#include <QVariant>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>
#include <thread>
#include <vector>

template <typename T>
QVector<T> unfilledArray(int count)
{
    if (count <= 0)
        return QVector<T>();
    QTypedArrayData<T> *data = QTypedArrayData<T>::allocate(size_t(count));
    Q_CHECK_PTR(data);
    data->size = count;
    // Large pages for a long recording's arrays: a fraction of the page
    // faults their first touch costs (advice only; ignored where unsupported).
    constexpr quintptr HugePage = 2 * 1024 * 1024;
    const quintptr begin = (quintptr(data->data()) + HugePage - 1) & ~(HugePage - 1);
    const quintptr end = (quintptr(data->data()) + quintptr(count) * sizeof(T)) & ~(HugePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), size_t(end - begin), MADV_HUGEPAGE);
    return QVector<T>(QArrayDataPointerRef<T>{data});
}
template QVector<qint64> unfilledArray<qint64>(int count);
template QVector<double> unfilledArray<double>(int count);

void prefaultArray(void *at, size_t bytes)
{
    if (bytes == 0)
        return;
    const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr begin = quintptr(at) & ~(page - 1);
    const quintptr end = (quintptr(at) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void *>(begin), size_t(end - begin), MADV_POPULATE_WRITE);
}

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 MsPerDay = 86400000;
constexpr qint64 MsPerHour = 3600000;
constexpr qint64 EpochJulianDay = 2440588; // 1970-01-01

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads local times "yyyy-MM-dd hh:mm:ss.zzz" into milliseconds since the
// epoch, by the rule of TimeText::localMs (an hour the clocks show twice is
// read as its first pass). The local-time offset is looked up once per hour of
// the calendar: an hour whose offset is the same at its first and its last
// millisecond is converted by subtraction; an hour with a change of offset in
// it (or a text of another shape) goes through TimeText sample by sample, with
// the same result.
class LocalTimeParser
{
public:
    qint64 parse(const char *s, int size)
    {
        // Another time in the hour of the text before: the date and hour are
        // known good, only the rest is read.
        if (size == 23 && m_uniformHour && std::memcmp(s, m_hourText, 13) == 0 && hasShape(s, 13)) {
            const int minute = number(s, 14, 2), second = number(s, 17, 2);
            if (minute < 60 && second < 60)
                return m_hourStart + minute * 60000 + second * 1000 + number(s, 20, 3);
        }
        if (size == 23 && hasShape(s, 0)) {
            const int year = number(s, 0, 4), month = number(s, 5, 2), day = number(s, 8, 2);
            const int hour = number(s, 11, 2), minute = number(s, 14, 2), second = number(s, 17, 2);
            const int ms = number(s, 20, 3);
            if (QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second, ms)) {
                const QDate date(year, month, day);
                const qint64 hourKey = date.toJulianDay() * 24 + hour;
                if (hourKey != m_hourKey)
                    lookUpHour(date, hour, hourKey);
                std::memcpy(m_hourText, s, 13);
                if (m_uniformHour)
                    return m_hourStart + minute * 60000 + second * 1000 + ms;
                qint64 t = 0;
                return TimeText::localMs(date, QTime(hour, minute, second, ms), t) ? t : SampleBlock::NoTime;
            }
        }
        const QDateTime t = TimeText::parseMs(s, size);
        return t.isValid() ? t.toMSecsSinceEpoch() : SampleBlock::NoTime;
    }

private:
    // The usual shape from character `from` on.
    static bool hasShape(const char *s, int from)
    {
        static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
        for (int i = from; i < 23; ++i)
            if (shape[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != shape[i])
                return false;
        return true;
    }
    static int number(const char *s, int at, int n)
    {
        int v = 0;
        for (int i = at; i < at + n; ++i)
            v = v * 10 + (s[i] - '0');
        return v;
    }

    void lookUpHour(const QDate &date, int hour, qint64 hourKey)
    {
        m_hourKey = hourKey;
        const qint64 naive = (date.toJulianDay() - EpochJulianDay) * MsPerDay + hour * MsPerHour;
        qint64 first = 0, last = 0;
        m_uniformHour = TimeText::localMs(date, QTime(hour, 0), first) &&
                        TimeText::localMs(date, QTime(hour, 59, 59, 999), last) && first + MsPerHour - 1 == last;
        m_hourStart = m_uniformHour ? first : naive;
    }

    qint64 m_hourKey = std::numeric_limits<qint64>::min();
    qint64 m_hourStart = 0;
    bool m_uniformHour = false;
    char m_hourText[13] = {}; // "yyyy-MM-dd hh" of the hour looked up last
};

// The stored texts of a run of rows, copied out of the statement on the
// reading thread and parsed on another.
struct RawRows {
    QByteArray text;
    // Row r: time text [offsets[2r], offsets[2r+1]), values [offsets[2r+1], offsets[2r+2]).
    std::vector<int> offsets{0};
    int rows = 0;

    void append(const char *time, int timeSize, const char *values, int valuesSize)
    {
        text.append(time, timeSize);
        offsets.push_back(text.size());
        text.append(values, valuesSize);
        offsets.push_back(text.size());
        ++rows;
    }
};

// Parses one stored row into times[r] and channels[j][r]; false when its time
// could not be read.
bool parseRow(LocalTimeParser &clock, const char *time, int timeSize, const char *p, const char *end,
              qint64 *times, double *const *channels, int channelCount, int r)
{
    times[r] = clock.parse(time, timeSize);
    int j = 0;
    while (j < channelCount) {
        // A plain number read where it stands (what sampleValueOf reads);
        // anything else is looked at as a whole field.
        const char *q = p;
        while (q < end && isBlank(*q))
            ++q;
        if (q < end && *q == '+' && !(q + 1 < end && q[1] == '-'))
            ++q;
        double value = NaN;
        const std::from_chars_result got = std::from_chars(q, end, value, std::chars_format::general);
        const char *fieldEnd = nullptr;
        if (got.ec == std::errc() && got.ptr != q) {
            q = got.ptr;
            while (q < end && isBlank(*q))
                ++q;
            if (q == end || *q == ',') {
                fieldEnd = q;
                channels[j][r] = std::isfinite(value) ? value : NaN;
            }
        }
        if (!fieldEnd) {
            const char *comma = static_cast<const char *>(std::memchr(p, ',', size_t(end - p)));
            fieldEnd = comma ? comma : end;
            channels[j][r] = sampleValueOf(p, fieldEnd);
        }
        ++j;
        if (fieldEnd == end)
            break;
        p = fieldEnd + 1;
    }
    for (; j < channelCount; ++j)
        channels[j][r] = NaN;
    return times[r] != SampleBlock::NoTime;
}

// Parses rows [0, raw.rows) into times[0 ..] and channels[j][0 ..]; returns
// the number of rows whose time could not be read.
int parseRows(const RawRows &raw, qint64 *times, double *const *channels, int channelCount)
{
    LocalTimeParser clock;
    const char *text = raw.text.constData();
    int badTimes = 0;
    for (int r = 0; r < raw.rows; ++r) {
        const int t0 = raw.offsets[size_t(2 * r)], v0 = raw.offsets[size_t(2 * r + 1)];
        const int v1 = raw.offsets[size_t(2 * r + 2)];
        if (!parseRow(clock, text + t0, v0 - t0, text + v0, text + v1, times, channels, channelCount, r))
            ++badTimes;
    }
    return badTimes;
}

int parserThreads()
{
    return qMax(1, QThread::idealThreadCount());
}

const char *columnText(sqlite3_stmt *st, int column, int &size)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    size = sqlite3_column_bytes(st, column);
    return text ? text : "";
}

// One prepared statement, finalized on every way out.
struct Statement {
    sqlite3_stmt *st = nullptr;
    Statement(sqlite3 *db, const char *sql, const QByteArray &name)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            st = nullptr;
            return;
        }
        sqlite3_bind_text(st, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
    }
    ~Statement() { sqlite3_finalize(st); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
};

const char *const SelectRows =
    "select SampleTime, SampleValues from ParametersData where Name = ? order by rowid";

// A read transaction around the count and the rows, so that both see the same
// table while another connection appends. Works inside a transaction of the
// caller too (it nests).
class ReadSnapshot
{
public:
    explicit ReadSnapshot(sqlite3 *db)
        : m_db(db)
    {
        m_open = sqlite3_exec(db, "SAVEPOINT sample_arrays", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReadSnapshot()
    {
        if (m_open)
            sqlite3_exec(m_db, "RELEASE sample_arrays", nullptr, nullptr, nullptr);
    }
    bool isOpen() const { return m_open; }

private:
    sqlite3 *m_db;
    bool m_open = false;
};

// Removes the rows whose time could not be read, from every array.
void dropUnreadableTimes(SampleArrays &arrays)
{
    const QVector<qint64> times = arrays.times;
    auto keep = [&times](auto &array) {
        int to = 0;
        auto *data = array.data();
        for (int i = 0; i < times.size(); ++i)
            if (times.at(i) != SampleBlock::NoTime)
                data[to++] = data[i];
        array.resize(to);
    };
    for (QVector<double> &channel : arrays.values)
        keep(channel);
    keep(arrays.times);
}

// Rows of a project per reader at least: a short project is read by one.
constexpr qint64 MinRowsPerReader = 4096;
// Rows between two looks at the stop request and two progress reports.
constexpr int RowsPerReport = 4096;

const char *const FirstRowid = "select rowid from ParametersData where Name = ? order by rowid limit 1";
const char *const LastRowid = "select rowid from ParametersData where Name = ? order by rowid desc limit 1";
const char *const CountRange = "select count(*) from ParametersData where Name = ? and rowid between ? and ?";
const char *const SelectRange =
    "select SampleTime, SampleValues from ParametersData where Name = ? and rowid between ? and ? order by rowid";

bool rowidAt(sqlite3 *db, const char *sql, const QByteArray &name, bool &found, sqlite3_int64 &rowid)
{
    Statement st(db, sql, name);
    if (!st.st)
        return false;
    const int rc = sqlite3_step(st.st);
    found = rc == SQLITE_ROW;
    if (found)
        rowid = sqlite3_column_int64(st.st, 0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE;
}

// What the reading threads share.
struct RangeRead {
    const QByteArray &name;
    int channelCount;
    SampleReadProgress *progress;
    const std::function<bool()> &stopRequested;
    std::atomic<bool> stop{false};   // asked to stop, or a reader failed: every reader ends
    std::atomic<bool> stopped{false}; // the stop came from the request
    QVector<qint64> *times = nullptr;
    double *const *channels = nullptr; // set before the rows are read

    // True while the readers go on; looks at the request (any reader may).
    bool goOn()
    {
        if (stop.load(std::memory_order_relaxed))
            return false;
        if (stopRequested && stopRequested()) {
            stopped = true;
            stop = true;
            return false;
        }
        return true;
    }
};

// One reader's range of rowids: counted, then read into the arrays from
// `offset`, both in one read transaction of its connection.
class RangeReader
{
public:
    RangeReader(RangeRead &read, sqlite3_int64 first, sqlite3_int64 last)
        : m_read(read)
        , m_first(first)
        , m_last(last)
    {
    }

    bool count(sqlite3 *db)
    {
        Statement st(db, CountRange, m_read.name);
        if (!st.st)
            return false;
        sqlite3_bind_int64(st.st, 2, m_first);
        sqlite3_bind_int64(st.st, 3, m_last);
        if (sqlite3_step(st.st) != SQLITE_ROW)
            return false;
        m_count = sqlite3_column_int64(st.st, 0);
        return true;
    }

    bool read(sqlite3 *db, int offset)
    {
        Statement st(db, SelectRange, m_read.name);
        if (!st.st)
            return false;
        sqlite3_bind_int64(st.st, 2, m_first);
        sqlite3_bind_int64(st.st, 3, m_last);
        LocalTimeParser clock;
        qint64 *times = m_read.times->data() + offset;
        std::vector<double *> channels(size_t(m_read.channelCount));
        for (int j = 0; j < m_read.channelCount; ++j)
            channels[size_t(j)] = m_read.channels[j] + offset;
        // This range's share of the arrays, mapped in one call per array
        // rather than a page fault per page as the rows come.
        prefaultArray(times, size_t(m_count) * sizeof(qint64));
        for (double *channel : channels)
            prefaultArray(channel, size_t(m_count) * sizeof(double));
        qint64 rows = 0;
        int rc;
        while ((rc = sqlite3_step(st.st)) == SQLITE_ROW) {
            if (rows == m_count)
                return false; // more rows than counted in the same snapshot: never
            int timeSize = 0, valuesSize = 0;
            const char *time = columnText(st.st, 0, timeSize);
            const char *values = columnText(st.st, 1, valuesSize);
            if (!parseRow(clock, time, timeSize, values, values + valuesSize, times, channels.data(),
                          m_read.channelCount, int(rows)))
                ++m_badTimes;
            if (++rows % RowsPerReport == 0) {
                if (m_read.progress)
                    m_read.progress->rows.fetch_add(RowsPerReport, std::memory_order_relaxed);
                if (!m_read.goOn())
                    return false;
            }
        }
        if (m_read.progress)
            m_read.progress->rows.fetch_add(rows % RowsPerReport, std::memory_order_relaxed);
        return rc == SQLITE_DONE && rows == m_count;
    }

    qint64 counted() const { return m_count; }
    int badTimes() const { return m_badTimes; }

private:
    RangeRead &m_read;
    sqlite3_int64 m_first;
    sqlite3_int64 m_last;
    qint64 m_count = 0;
    int m_badTimes = 0;
};

// A read-only connection of a reader thread on the file of the caller's
// connection, in one read transaction.
class ReaderConnection
{
public:
    explicit ReaderConnection(const QByteArray &file)
    {
        if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            return;
        }
        sqlite3_busy_timeout(m_db, int(Timing::ms(Timing::DatabaseBusyTimeout)));
        // Each page is read once, in order: a small page cache will do.
        sqlite3_exec(m_db, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
        m_inTransaction = sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~ReaderConnection()
    {
        if (m_inTransaction)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    ReaderConnection(const ReaderConnection &) = delete;
    ReaderConnection &operator=(const ReaderConnection &) = delete;
    sqlite3 *db() const { return m_inTransaction ? m_db : nullptr; }

private:
    sqlite3 *m_db = nullptr;
    bool m_inTransaction = false;
};

// The steps the readers of one read take together: the helpers open their
// connections while the first reader looks for the project's rows, then each
// counts its range (the readers beyond the ranges needed leave), and once
// every range is counted and the arrays are made, each reads its range.
class Steps
{
public:
    // The first reader: `ranges` ranges (0: nothing to read, every helper leaves).
    void assign(int ranges)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ranges = ranges;
        m_changed.notify_all();
    }
    // A helper: the number of ranges, once assigned.
    int ranges()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ranges >= 0; });
        return m_ranges;
    }
    void counted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_counted;
        m_changed.notify_all();
    }
    void waitForCounts(int helpers)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this, helpers] { return m_counted >= helpers; });
    }
    void release(bool go)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_go = go;
        m_changed.notify_all();
    }
    bool waitForRelease()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released; });
        return m_go;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ranges = -1;
    int m_counted = 0;
    bool m_released = false;
    bool m_go = false;
};

// The whole read once: the project's first and last rowid, then up to
// `readers` ranges of rowids between them, the first read on `db` (the
// caller's connection, in a read transaction that nests in the caller's own),
// the others on connections of their own threads. `callerWrites`: the
// caller's connection may hold rows not yet committed, which reader
// connections would not see: the caller then reads alone. `beforeFill` (when
// given) runs once the ranges are counted, before the arrays are made.
SampleRead readRanges(sqlite3 *db, bool callerWrites, const QByteArray &name, int channelCount, int readers,
                      SampleArrays &out, SampleReadProgress *progress, const std::function<bool()> &stopRequested,
                      const std::function<void()> &beforeFill = {})
{
    const char *file = sqlite3_db_filename(db, "main");
    const QByteArray fileName(file ? file : "");
    if (fileName.isEmpty() || callerWrites)
        readers = 1;
    readers = qBound(1, readers, 64);

    RangeRead read{name, channelCount, progress, stopRequested};
    std::vector<std::unique_ptr<RangeReader>> ranges;
    std::vector<int> offsets(static_cast<size_t>(readers), 0);
    std::vector<std::atomic<bool>> done(static_cast<size_t>(readers));
    Steps steps;
    // The helpers open their connections meanwhile.
    std::vector<std::thread> helpers;
    for (int k = 1; k < readers; ++k) {
        helpers.emplace_back([&, k] {
            ReaderConnection connection(fileName);
            if (k >= steps.ranges())
                return;
            const bool counted = connection.db() && ranges[size_t(k)]->count(connection.db());
            if (!counted)
                read.stop = true;
            steps.counted();
            if (steps.waitForRelease() && counted)
                done[size_t(k)] = ranges[size_t(k)]->read(connection.db(), offsets[size_t(k)]);
            if (!done[size_t(k)])
                read.stop = true;
        });
    }
    struct Leave { // every way out lets the helpers go and joins them
        Steps &steps;
        std::vector<std::thread> &helpers;
        ~Leave()
        {
            steps.assign(0);
            steps.release(false);
            for (std::thread &t : helpers)
                t.join();
        }
    } leave{steps, helpers};

    ReadSnapshot snapshot(db);
    if (!snapshot.isOpen())
        return SampleRead::Failed;
    bool found = false;
    sqlite3_int64 first = 0, last = 0;
    if (!rowidAt(db, FirstRowid, name, found, first) || (found && !rowidAt(db, LastRowid, name, found, last)))
        return SampleRead::Failed;
    if (!found) { // no rows
        SampleArrays none;
        none.values.resize(channelCount);
        out = std::move(none);
        return SampleRead::Read;
    }
    const sqlite3_int64 span = last - first + 1;
    const int used = int(qBound<sqlite3_int64>(1, qMin<sqlite3_int64>(readers, span / MinRowsPerReader), readers));
    for (int k = 0; k < used; ++k) {
        const sqlite3_int64 from = first + span * k / used;
        const sqlite3_int64 to = k + 1 == used ? last : first + span * (k + 1) / used - 1;
        ranges.push_back(std::make_unique<RangeReader>(read, from, to));
    }
    steps.assign(used);
    const bool counted = ranges[0]->count(db);
    steps.waitForCounts(used - 1);
    qint64 total = 0;
    for (int k = 0; k < used; ++k) {
        offsets[size_t(k)] = int(total);
        total += ranges[size_t(k)]->counted();
    }
    const bool fits = total <= std::numeric_limits<int>::max() / 2;
    if (!counted || !fits || read.stop || !read.goOn())
        return read.stopped ? SampleRead::Stopped : SampleRead::Failed;
    if (progress)
        progress->total = total;
    if (beforeFill)
        beforeFill();
    SampleArrays arrays;
    arrays.times = unfilledArray<qint64>(int(total));
    arrays.values.resize(channelCount);
    for (QVector<double> &channel : arrays.values)
        channel = unfilledArray<double>(int(total));
    read.times = &arrays.times;
    std::vector<double *> channels(static_cast<size_t>(channelCount));
    for (int j = 0; j < channelCount; ++j)
        channels[size_t(j)] = arrays.values[j].data();
    read.channels = channels.data();
    steps.release(true);
    done[0] = ranges[0]->read(db, 0);
    if (!done[0])
        read.stop = true;
    for (std::thread &t : helpers)
        t.join();
    helpers.clear();
    if (read.stopped)
        return SampleRead::Stopped;
    if (read.stop)
        return SampleRead::Failed;
    int badTimes = 0;
    for (const auto &range : ranges)
        badTimes += range->badTimes();
    if (badTimes > 0) {
        qWarning() << "ParametersData：" << badTimes << "个采样的时间无法读取，已跳过：" << QString::fromUtf8(name);
        dropUnreadableTimes(arrays);
    }
    out = std::move(arrays);
    return SampleRead::Read;
}

} // namespace

struct SampleBlockAccess {
    static void fill(SampleBlock &block, RawRows &&raw, int firstRow, int channelCount)
    {
        block.m_rows = raw.rows;
        block.m_firstRow = firstRow;
        block.m_times = QVector<qint64>(raw.rows);
        block.m_values.resize(channelCount);
        std::vector<double *> channels(static_cast<size_t>(channelCount));
        for (int j = 0; j < channelCount; ++j) {
            block.m_values[j] = QVector<double>(raw.rows);
            channels[size_t(j)] = block.m_values[j].data();
        }
        parseRows(raw, block.m_times.data(), channels.data(), channelCount);
        block.m_text = std::move(raw.text);
        block.m_offsets = std::move(raw.offsets);
    }
};

QByteArray SampleBlock::timeText(int row) const
{
    const int begin = m_offsets[size_t(2 * row)];
    return m_text.mid(begin, m_offsets[size_t(2 * row + 1)] - begin);
}

bool SampleBlock::valueText(int row, int channel, QByteArray &text) const
{
    const char *p = m_text.constData() + m_offsets[size_t(2 * row + 1)];
    const char *end = m_text.constData() + m_offsets[size_t(2 * row + 2)];
    for (int j = 0;; ++j) {
        const char *comma = static_cast<const char *>(std::memchr(p, ',', size_t(end - p)));
        const char *fieldEnd = comma ? comma : end;
        if (j == channel) {
            text = QByteArray(p, int(fieldEnd - p));
            return true;
        }
        if (!comma)
            return false;
        p = comma + 1;
    }
}

double sampleValueOf(const char *begin, const char *end)
{
    while (begin < end && isBlank(*begin))
        ++begin;
    while (end > begin && isBlank(end[-1]))
        --end;
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin < end && *begin == '-')
            return NaN;
    }
    double value = 0;
    const std::from_chars_result r = std::from_chars(begin, end, value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(value))
        return NaN;
    return value;
}

sqlite3 *sqliteHandle(const QString &connection)
{
    const QSqlDatabase db = QSqlDatabase::database(
        connection.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : connection, false);
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

SampleRead readSampleArrays(SampleArrays &out, const QString &name, int channelCount, const QString &connection,
                            int readers, SampleReadProgress *progress, const std::function<bool()> &stopRequested)
{
    sqlite3 *db = sqliteHandle(connection);
    const QByteArray key = name.toUtf8();
    channelCount = qMax(0, channelCount);
    readers = readers > 0 ? readers : parserThreads();
    const bool callerWrites = db && !sqlite3_get_autocommit(db); // inside a transaction of the caller's
    SampleRead result = db ? readRanges(db, callerWrites, key, channelCount, readers, out, progress, stopRequested)
                           : SampleRead::Failed;
    if (db && result == SampleRead::Failed) { // a failed select runs a second time, on the caller's connection alone
        if (progress)
            progress->rows = 0;
        result = readRanges(db, callerWrites, key, channelCount, 1, out, progress, stopRequested);
    }
    if (result == SampleRead::Failed)
        qDebug() << "查询ParametersData失败！";
    return result;
}

bool projectHasSamples(const QString &name, bool &any, const QString &connection)
{
    sqlite3 *db = sqliteHandle(connection);
    const QByteArray key = name.toUtf8();
    sqlite3_int64 rowid = 0;
    bool found = false;
    const bool ok = db && (rowidAt(db, FirstRowid, key, found, rowid) || rowidAt(db, FirstRowid, key, found, rowid));
    if (!ok) {
        qDebug() << "查询ParametersData失败！";
        return false;
    }
    any = found;
    return true;
}

SampleRead readSampleArraysOfFile(SampleArrays &out, const QString &name, int channelCount, const QString &file,
                                  int readers, SampleReadProgress *progress, const std::function<bool()> &stopRequested,
                                  const std::function<void()> &beforeFill)
{
    const QByteArray key = name.toUtf8();
    channelCount = qMax(0, channelCount);
    readers = readers > 0 ? readers : parserThreads();
    SampleRead result = SampleRead::Failed;
    for (int run = 0; run < 2 && result == SampleRead::Failed; ++run) { // a failed select runs a second time
        const ReaderConnection connection(QFile::encodeName(file));
        if (!connection.db())
            continue;
        if (progress)
            progress->rows = 0;
        result = readRanges(connection.db(), false, key, channelCount, run == 0 ? readers : 1, out, progress,
                            stopRequested, beforeFill);
    }
    if (result == SampleRead::Failed)
        qDebug() << "查询ParametersData失败！";
    return result;
}

bool selectSampleArrays(SampleArrays &out, const QString &name, int channelCount, const QString &connection)
{
    return readSampleArrays(out, name, channelCount, connection) == SampleRead::Read;
}

bool readSampleBlocks(const QString &name, int channelCount, const SampleBlockSink &sink, const QString &connection,
                      int blockRows)
{
    sqlite3 *db = sqliteHandle(connection);
    Statement select(db, SelectRows, name.toUtf8());
    if (!db || !select.st) {
        qDebug() << "查询ParametersData失败！";
        return false;
    }
    channelCount = qMax(0, channelCount);
    blockRows = qMax(1, blockRows);
    const size_t maxInFlight = size_t(parserThreads() + 2);
    std::deque<std::future<std::unique_ptr<SampleBlock>>> inFlight;
    bool stopped = false;
    // Hands the oldest block on (waiting for its parse when `wait`).
    auto deliver = [&](bool wait) {
        while (!inFlight.empty() && !stopped) {
            auto &front = inFlight.front();
            if (!wait && front.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                return;
            const std::unique_ptr<SampleBlock> block = front.get();
            inFlight.pop_front();
            stopped = !sink(*block);
            wait = false;
        }
    };
    RawRows raw;
    int firstRow = 0;
    auto submit = [&] {
        auto rows = std::make_shared<RawRows>(std::move(raw));
        raw = RawRows();
        const int first = firstRow;
        firstRow += rows->rows;
        inFlight.push_back(std::async(std::launch::async, [rows, first, channelCount] {
            auto block = std::make_unique<SampleBlock>();
            SampleBlockAccess::fill(*block, std::move(*rows), first, channelCount);
            return block;
        }));
        deliver(inFlight.size() >= maxInFlight);
    };
    int rc = SQLITE_DONE;
    while (!stopped && (rc = sqlite3_step(select.st)) == SQLITE_ROW) {
        int timeSize = 0, valuesSize = 0;
        const char *time = columnText(select.st, 0, timeSize);
        const char *values = columnText(select.st, 1, valuesSize);
        raw.append(time, timeSize, values, valuesSize);
        if (raw.rows == blockRows)
            submit();
    }
    if (!stopped && rc == SQLITE_DONE && raw.rows > 0)
        submit();
    while (!stopped && !inFlight.empty())
        deliver(true);
    for (auto &job : inFlight) // blocks parsed after a stop are dropped
        job.wait();
    if (stopped)
        return false;
    if (rc != SQLITE_DONE) {
        qDebug() << "查询ParametersData失败！";
        return false;
    }
    return true;
}
