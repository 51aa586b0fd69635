#include "samplearrays.h"

#include "sql.h"
#include "timetext.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QThread>
#include <QTime>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <sqlite3.h>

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
        if (size == 23 && hasShape(s)) {
            const int year = number(s, 0, 4), month = number(s, 5, 2), day = number(s, 8, 2);
            const int hour = number(s, 11, 2), minute = number(s, 14, 2), second = number(s, 17, 2);
            const int ms = number(s, 20, 3);
            if (QDate::isValid(year, month, day) && QTime::isValid(hour, minute, second, ms)) {
                const QDate date(year, month, day);
                const qint64 hourKey = date.toJulianDay() * 24 + hour;
                if (hourKey != m_hourKey)
                    lookUpHour(date, hour, hourKey);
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
    static bool hasShape(const char *s)
    {
        static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
        for (int i = 0; i < 23; ++i)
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
        times[r] = clock.parse(text + t0, v0 - t0);
        if (times[r] == SampleBlock::NoTime)
            ++badTimes;
        const char *p = text + v0;
        const char *end = text + v1;
        int j = 0;
        while (j < channelCount) {
            const char *comma = static_cast<const char *>(std::memchr(p, ',', size_t(end - p)));
            const char *fieldEnd = comma ? comma : end;
            channels[j][r] = sampleValueOf(p, fieldEnd);
            ++j;
            if (!comma)
                break;
            p = comma + 1;
        }
        for (; j < channelCount; ++j)
            channels[j][r] = NaN;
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
const char *const CountRows = "select count(*) from ParametersData where Name = ?";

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

// Allocates `count` values for each array, the arrays spread over the cores
// (fresh memory costs a page fault per page; each thread takes its own).
void allocate(SampleArrays &arrays, int count, int channelCount)
{
    arrays.values.resize(channelCount);
    QVector<double> *channels = arrays.values.data();
    const int threads = qMin(parserThreads(), channelCount + 1);
    std::vector<std::future<void>> jobs;
    for (int k = 0; k < threads; ++k)
        jobs.push_back(std::async(std::launch::async, [&arrays, channels, count, channelCount, k, threads] {
            if (k == 0)
                arrays.times = QVector<qint64>(count);
            for (int j = k; j < channelCount; j += threads)
                channels[j] = QVector<double>(count);
        }));
    for (auto &job : jobs)
        job.get();
}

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

// One run of the whole read; false when a statement fails.
bool readArrays(sqlite3 *db, const QByteArray &name, int channelCount, SampleArrays &out)
{
    ReadSnapshot snapshot(db);
    if (!snapshot.isOpen())
        return false;
    int expected = 0;
    {
        Statement count(db, CountRows, name);
        if (!count.st || sqlite3_step(count.st) != SQLITE_ROW)
            return false;
        expected = int(qMin<sqlite3_int64>(sqlite3_column_int64(count.st, 0), std::numeric_limits<int>::max() / 2));
    }
    Statement select(db, SelectRows, name);
    if (!select.st)
        return false;

    SampleArrays arrays;
    allocate(arrays, expected, channelCount);
    int capacity = expected;
    const int blockRows = 8192;
    const size_t maxInFlight = size_t(parserThreads() + 2);
    std::deque<std::future<int>> inFlight;
    int badTimes = 0;
    auto waitAll = [&] {
        while (!inFlight.empty()) {
            badTimes += inFlight.front().get();
            inFlight.pop_front();
        }
    };
    int rows = 0;
    auto submit = [&](std::shared_ptr<RawRows> raw) {
        if (rows + raw->rows > capacity) { // the table grew after the count: make room
            waitAll();
            capacity = qMax(rows + raw->rows, capacity + capacity / 2);
            arrays.times.resize(capacity);
            for (QVector<double> &channel : arrays.values)
                channel.resize(capacity);
        }
        qint64 *times = arrays.times.data() + rows;
        std::vector<double *> channels(static_cast<size_t>(channelCount));
        for (int j = 0; j < channelCount; ++j)
            channels[size_t(j)] = arrays.values[j].data() + rows;
        rows += raw->rows;
        if (inFlight.size() >= maxInFlight) {
            badTimes += inFlight.front().get();
            inFlight.pop_front();
        }
        inFlight.push_back(std::async(std::launch::async, [raw, times, channels, channelCount] {
            return parseRows(*raw, times, channels.data(), channelCount);
        }));
    };

    auto raw = std::make_shared<RawRows>();
    int rc;
    while ((rc = sqlite3_step(select.st)) == SQLITE_ROW) {
        int timeSize = 0, valuesSize = 0;
        const char *time = columnText(select.st, 0, timeSize);
        const char *values = columnText(select.st, 1, valuesSize);
        raw->append(time, timeSize, values, valuesSize);
        if (raw->rows == blockRows) {
            submit(std::move(raw));
            raw = std::make_shared<RawRows>();
        }
    }
    if (raw->rows > 0)
        submit(std::move(raw));
    waitAll();
    if (rc != SQLITE_DONE)
        return false;

    if (rows != arrays.times.size()) {
        arrays.times.resize(rows);
        for (QVector<double> &channel : arrays.values)
            channel.resize(rows);
    }
    if (badTimes > 0) {
        qWarning() << "ParametersData：" << badTimes << "个采样的时间无法读取，已跳过：" << QString::fromUtf8(name);
        dropUnreadableTimes(arrays);
    }
    out = std::move(arrays);
    return true;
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

bool selectSampleArrays(SampleArrays &out, const QString &name, int channelCount, const QString &connection)
{
    sqlite3 *db = sqliteHandle(connection);
    const QByteArray key = name.toUtf8();
    channelCount = qMax(0, channelCount);
    bool ok = db && readArrays(db, key, channelCount, out);
    if (db && !ok) // a failed select runs a second time
        ok = readArrays(db, key, channelCount, out);
    if (!ok)
        qDebug() << "查询ParametersData失败！";
    return ok;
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
