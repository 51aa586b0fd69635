// Sample writing and reading of the data store.
//
//   bench_samples insert [DIR] [SAMPLES]   durable sample writes, 3 projects x 64 channels,
//                                          one transaction per sample across the projects,
//                                          beside a plain sqlite3 loop making the same commits
//   bench_samples select [DIR] [ROWS]      selectSamples of one project of ROWS samples x 40
//                                          values, beside the sqlite3 command-line tool
//   bench_samples floor [DIR] [ROWS]       building that many result records alone
//
// DIR (default: a folder "bench-store" in the working directory) holds the
// database copies; put it on the disk to be measured.
#include "bench/benchsupport.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

#ifdef DAQ_BENCH_SQLITE3
#include <sqlite3.h>
#endif

namespace {

using Bench::cpuSeconds;

QTextStream out(stdout);

QString freshCopy(const QString &dir, const QString &name)
{
    const QString target = QDir(dir).absoluteFilePath(name);
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(target + suffix);
    QFile::copy(QStringLiteral(DAQ_DELIVERED_DB), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QStringList sampleValues(int count, int seed)
{
    QStringList v;
    for (int i = 0; i < count; ++i)
        v << QString::number(20.0 + ((seed * 31 + i * 7) % 1000) / 1000.0, 'f', 3);
    return v;
}

struct Figures {
    double rate = 0;
    double p50 = 0;
    double p99 = 0;
};

Figures summarise(std::vector<double> latencies, double seconds)
{
    Figures f;
    f.rate = latencies.size() / seconds;
    std::sort(latencies.begin(), latencies.end());
    f.p50 = latencies[latencies.size() / 2];
    f.p99 = latencies[std::min(latencies.size() - 1, size_t(latencies.size() * 0.99))];
    return f;
}

// The store's side: insertSample on the worker's connection "DAQ", one
// transaction per sample across the projects.
struct StoreWriter {
    explicit StoreWriter(const QString &dir)
    {
        const QString dbDir = QDir(dir).absoluteFilePath(QStringLiteral("store"));
        QDir().mkpath(dbDir);
        freshCopy(dbDir, QLatin1String(Database::FileName));
        Database::resolvePath(dbDir);
        if (!Database::openNamed(QStringLiteral("DAQ")))
            qFatal("cannot open the database copy");
    }
    ~StoreWriter() { Database::removeNamed(QStringLiteral("DAQ")); }

    void round(int first, int count, const QDateTime &t0, std::vector<double> &latencies)
    {
        static const QStringList projects{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3")};
        for (int i = first; i < first + count; ++i) {
            const QStringList values = sampleValues(64, i);
            QElapsedTimer one;
            one.start();
            Sql::Transaction tx(QStringLiteral("DAQ"));
            for (const QString &p : projects) {
                SampleRecord s;
                s.name = p;
                s.time = t0.addMSecs(qint64(i) * 1000);
                s.values = values;
                if (!insertSample(s, QStringLiteral("DAQ")))
                    qFatal("insertSample failed");
            }
            if (!tx.commit())
                qFatal("commit failed");
            latencies.push_back(one.nsecsElapsed() / 1e6);
        }
    }
};

#ifdef DAQ_BENCH_SQLITE3
void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The same commits as the store makes (WAL, synchronous FULL, one transaction
// per sample with one row per project), with one statement prepared once and
// the texts made before the clock starts.
struct PlainWriter {
    sqlite3 *db = nullptr;
    sqlite3_stmt *ins = nullptr;

    explicit PlainWriter(const QString &dir)
    {
        const QString path = freshCopy(dir, QStringLiteral("plain.db3"));
        check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
        check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr), db,
              "pragma");
        check(sqlite3_prepare_v2(db, "insert into ParametersData values (?,?,?)", -1, &ins, nullptr), db, "prepare");
    }
    ~PlainWriter()
    {
        sqlite3_finalize(ins);
        sqlite3_close(db);
    }

    void round(int first, int count, const QDateTime &t0, std::vector<double> &latencies)
    {
        const char *projects[] = {"P1", "P2", "P3"};
        for (int i = first; i < first + count; ++i) {
            const QByteArray values = sampleValues(64, i).join(QLatin1Char(',')).toUtf8();
            const QByteArray time =
                t0.addMSecs(qint64(i) * 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
            QElapsedTimer one;
            one.start();
            check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
            for (const char *p : projects) {
                sqlite3_bind_text(ins, 1, p, -1, SQLITE_STATIC);
                sqlite3_bind_text(ins, 2, time.constData(), time.size(), SQLITE_STATIC);
                sqlite3_bind_text(ins, 3, values.constData(), values.size(), SQLITE_STATIC);
                check(sqlite3_step(ins), db, "insert");
                sqlite3_reset(ins);
            }
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
            latencies.push_back(one.nsecsElapsed() / 1e6);
        }
    }
};

// Fills one project with `rows` samples of 40 values, quickly (not durable).
void fill(const QString &path, int rows)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *ins = nullptr;
    check(sqlite3_prepare_v2(db, "insert into ParametersData values (?,?,?)", -1, &ins, nullptr), db, "prepare");
    const QDateTime t0(QDate(2024, 1, 1), QTime(0, 0));
    for (int i = 0; i < rows; ++i) {
        const QByteArray values = sampleValues(40, i).join(QLatin1Char(',')).toUtf8();
        const QByteArray time = t0.addMSecs(qint64(i) * 1000).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
        sqlite3_bind_text(ins, 1, "P1", -1, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, time.constData(), time.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, values.constData(), values.size(), SQLITE_TRANSIENT);
        check(sqlite3_step(ins), db, "insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}
#endif

long maxRssKb(int who)
{
    rusage u{};
    getrusage(who, &u);
    return u.ru_maxrss;
}

// Rates from the sum of the per-sample times; the two writers take turns in
// rounds so that both see the same disk (its speed varies over time).
Figures figures(std::vector<double> latencies)
{
    double total = 0;
    for (const double l : latencies)
        total += l;
    return summarise(std::move(latencies), total / 1000.0);
}

int runInsert(const QString &dir, int samples)
{
    out << "insertSample: 3 projects x 64 channels, one durable transaction per sample, " << samples << " samples\n";
    const int rounds = 10;
    const int perRound = qMax(1, samples / rounds);
    const QDateTime t0 = QDateTime::currentDateTime();
    std::vector<double> storeTimes, plainTimes;
    StoreWriter store(dir);
#ifdef DAQ_BENCH_SQLITE3
    PlainWriter plain(dir);
#endif
    for (int r = 0; r < rounds; ++r) {
        store.round(r * perRound, perRound, t0, storeTimes);
#ifdef DAQ_BENCH_SQLITE3
        plain.round(r * perRound, perRound, t0, plainTimes);
#endif
    }
    const Figures s = figures(storeTimes);
    out << QString::asprintf("  store:         %8.1f samples/s   p50 %6.2f ms   p99 %6.2f ms\n", s.rate, s.p50, s.p99);
#ifdef DAQ_BENCH_SQLITE3
    const Figures p = figures(plainTimes);
    out << QString::asprintf("  plain sqlite3: %8.1f samples/s   p50 %6.2f ms   p99 %6.2f ms\n", p.rate, p.p50, p.p99);
    out << QString::asprintf("  ratio store/plain: %.2f (target >= 0.70)\n", s.rate / p.rate);
#endif
    return 0;
}

int runSelect(const QString &dir, int rows)
{
#ifdef DAQ_BENCH_SQLITE3
    const QString dbDir = QDir(dir).absoluteFilePath(QStringLiteral("select"));
    QDir().mkpath(dbDir);
    const QString path = QDir(dbDir).absoluteFilePath(QLatin1String(Database::FileName));
    if (!QFile::exists(path + QStringLiteral(".rows") + QString::number(rows))) {
        freshCopy(dbDir, QLatin1String(Database::FileName));
        fill(path, rows);
        QFile marker(path + QStringLiteral(".rows") + QString::number(rows));
        marker.open(QIODevice::WriteOnly);
    }
#else
    qFatal("built without sqlite3");
#endif
    const QString statement = QStringLiteral("select * from ParametersData where Name = 'P1' order by rowid");
    // Warm the page cache so both readers start alike.
    QProcess::execute(QStringLiteral("sqlite3"), {path, QStringLiteral("select count(*) from ParametersData")});

    const double childCpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer cli;
    cli.start();
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(QStringLiteral("sqlite3"), {path, statement});
    tool.waitForFinished(-1);
    const double cliSeconds = cli.nsecsElapsed() / 1e9;
    const long cliRss = maxRssKb(RUSAGE_CHILDREN);
    const double cliCpu = cpuSeconds(RUSAGE_CHILDREN) - childCpu0;

    Database::resolvePath(dbDir);
    if (!Database::openDefault())
        qFatal("cannot open the database");
    const long before = maxRssKb(RUSAGE_SELF);
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    QList<SampleRecord> samples;
    if (!selectSamples(samples, QStringLiteral("P1")))
        qFatal("selectSamples failed");
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    const long after = maxRssKb(RUSAGE_SELF);
    out << "selectSamples: " << samples.size() << " samples x " << samples.value(0).values.size() << " values\n";
    out << QString::asprintf("  store:       %6.2f s wall  %6.2f s cpu   peak RSS %7.1f MB (%.1f MB before the call)\n",
                             seconds, cpu, after / 1024.0, before / 1024.0);
    out << QString::asprintf("  sqlite3 CLI: %6.2f s wall  %6.2f s cpu   peak RSS %7.1f MB (output to /dev/null)\n",
                             cliSeconds, cliCpu, cliRss / 1024.0);
    out << QString::asprintf("  ratio store/CLI: %.2f wall, %.2f cpu (target <= 3)\n", seconds / cliSeconds, cpu / cliCpu);
    // The first call takes its memory fresh from the system; on a virtual
    // machine the page faults are a large part of it. A second call reuses the
    // memory the first one gave back.
    samples.clear();
    timer.restart();
    if (!selectSamples(samples, QStringLiteral("P1")))
        qFatal("selectSamples failed");
    out << QString::asprintf("  store, second call (memory already mapped): %.2f s\n", timer.nsecsElapsed() / 1e9);
    return 0;
}

// What building the result of selectSamples alone costs on this machine, in a
// fresh process: the same records with lists of already shared texts, no
// database, no parsing.
int runFloor(int rows)
{
    QElapsedTimer timer;
    timer.start();
    const QString value = QStringLiteral("20.123");
    QList<SampleRecord> built;
    for (int i = 0; i < rows; ++i) {
        SampleRecord s;
        s.name = value;
        s.values.reserve(40);
        for (int j = 0; j < 40; ++j)
            s.values.append(value);
        built.append(std::move(s));
    }
    out << QString::asprintf("building %d records of 40 shared values alone (fresh process): %.2f s\n", built.size(),
                             timer.nsecsElapsed() / 1e9);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1, QStringLiteral("insert"));
    const QString dir = QDir(args.value(2, QStringLiteral("bench-store"))).absolutePath();
    QDir().mkpath(dir);
    if (mode == QLatin1String("insert"))
        return runInsert(dir, args.value(3, QStringLiteral("2000")).toInt());
    if (mode == QLatin1String("floor"))
        return runFloor(args.value(3, QStringLiteral("1000000")).toInt());
    if (mode == QLatin1String("select"))
        return runSelect(dir, args.value(3, QStringLiteral("1000000")).toInt());
    std::fprintf(stderr, "usage: bench_samples insert|select|floor [DIR] [COUNT]\n");
    return 2;
}
