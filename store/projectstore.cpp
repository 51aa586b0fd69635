#include "projectstore.h"

#include "listcolumns.h"
#include "samplearrays.h"
#include "sql.h"
#include "timetext.h"

#include <QDebug>
#include <QVariant>

#include <cstring>
#include <string>
#include <sqlite3.h>
#include <QVector>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QChar Comma = QLatin1Char(',');
const QChar Semicolon = QLatin1Char(';');

// The lists of a project row and their separators, in column order.
struct ProjectLists {
    const QStringList *list;
    QChar separator;
    bool perDevice; // one entry per device of the acquisition
};

QList<ProjectLists> listsOf(const ProjectRecord &p)
{
    return {{&p.deviceNumbers, Comma, true},  {&p.deviceModels, Comma, true},
            {&p.serialNumbers, Semicolon, true}, {&p.signalModes, Comma, true},
            {&p.ipComs, Comma, true},         {&p.portBaudRates, Comma, true},
            {&p.channelConfigs, Comma, true}, {&p.channelIds, Comma, false},
            {&p.channelUnits, Comma, false}};
}

bool parallelListsMatch(const ProjectRecord &p)
{
    const int devices = ListColumns::storedCount(p.deviceNumbers);
    for (const ProjectLists &l : listsOf(p))
        if (l.perDevice && ListColumns::storedCount(*l.list) != devices)
            return false;
    return ListColumns::storedCount(p.channelIds) == ListColumns::storedCount(p.channelUnits);
}

ProjectRecord projectFromRow(const QSqlQuery &q)
{
    ProjectRecord p;
    p.name = q.value(0).toString();
    p.createTime = q.value(1).toString();
    p.start = q.value(2).toString();
    p.end = q.value(3).toString();
    p.deviceNumbers = ListColumns::split(q.value(4).toString(), Comma);
    p.deviceModels = ListColumns::split(q.value(5).toString(), Comma);
    p.serialNumbers = ListColumns::split(q.value(6).toString(), Semicolon);
    p.interval = q.value(7).toString();
    p.rate = q.value(8).toString();
    p.signalModes = ListColumns::split(q.value(9).toString(), Comma);
    p.ipComs = ListColumns::split(q.value(10).toString(), Comma);
    p.portBaudRates = ListColumns::split(q.value(11).toString(), Comma);
    p.channelConfigs = ListColumns::split(q.value(12).toString(), Comma);
    p.channelIds = ListColumns::split(q.value(13).toString(), Comma);
    p.channelUnits = ListColumns::split(q.value(14).toString(), Comma);
    return p;
}

bool readProjects(QList<ProjectRecord> &out, const Sql::Statement &st)
{
    QSqlQuery q = Sql::query();
    q.setForwardOnly(true);
    if (!Sql::execRetry(q, st)) {
        qDebug() << "查询Parameters失败！";
        return false;
    }
    QList<ProjectRecord> rows;
    const int rowIdColumn = q.record().indexOf(QStringLiteral("ProjectRowId"));
    while (q.next()) {
        ProjectRecord p = projectFromRow(q);
        if (rowIdColumn >= 0)
            p.rowId = q.value(rowIdColumn).toLongLong();
        if (!parallelListsMatch(p)) {
            qWarning() << "Parameters行数据损坏，已跳过：" << p.name;
            continue;
        }
        rows.append(p);
    }
    out = rows;
    return true;
}

// Sample values repeat a lot (a channel's readings stay within a few hundred
// distinct texts), so the samples read in one call share one copy of each
// text: a million samples then cost one list per sample instead of one
// allocation per value. The pool stops growing at a fixed size; later new
// texts are plain copies.
class ValuePool {
public:
    ValuePool() : m_slots(1024) {}

    // The text of the UTF-8 bytes [text, text + size).
    QString get(const char *text, int size)
    {
        if (size == 0)
            return m_empty;
        const uint h = hash(text, size);
        const uint mask = uint(m_slots.size() - 1);
        for (uint i = h & mask;; i = (i + 1) & mask) {
            Slot &slot = m_slots[int(i)];
            if (slot.size < 0)
                return add(slot, h, text, size);
            if (slot.hash == h && slot.size == size && std::memcmp(slot.key.constData(), text, size_t(size)) == 0)
                return slot.value;
        }
    }

    // Splits at every comma, keeping empty parts, like QString::split.
    QStringList split(const char *text, int size)
    {
        QStringList out;
        out.reserve(m_lastCount); // the rows of a project have the same length
        const char *end = text + size;
        const char *start = text;
        for (const char *p = text; p != end; ++p) {
            if (*p == ',') {
                out.append(get(start, int(p - start)));
                start = p + 1;
            }
        }
        out.append(get(start, int(end - start)));
        m_lastCount = out.size();
        return out;
    }

private:
    static constexpr int MaxSlots = 1 << 16;

    struct Slot {
        int size = -1; // -1: free
        uint hash = 0;
        QByteArray key;
        QString value;
    };

    static uint hash(const char *text, int size)
    {
        uint h = 2166136261u; // FNV-1a
        for (int i = 0; i < size; ++i)
            h = (h ^ uchar(text[i])) * 16777619u;
        return h;
    }

    QString add(Slot &slot, uint h, const char *text, int size)
    {
        const QString value = QString::fromUtf8(text, size);
        if (m_used * 2 >= m_slots.size()) {
            if (m_slots.size() >= MaxSlots)
                return value; // full: no more sharing for new texts
            grow();
            insert(Slot{size, h, QByteArray(text, size), value});
        } else {
            slot = Slot{size, h, QByteArray(text, size), value};
        }
        ++m_used;
        return value;
    }

    void insert(Slot &&entry)
    {
        const uint mask = uint(m_slots.size() - 1);
        uint i = entry.hash & mask;
        while (m_slots[int(i)].size >= 0)
            i = (i + 1) & mask;
        m_slots[int(i)] = std::move(entry);
    }

    void grow()
    {
        QVector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (Slot &e : old)
            if (e.size >= 0)
                insert(std::move(e));
    }

    QVector<Slot> m_slots;
    int m_used = 0;
    int m_lastCount = 1;
    const QString m_empty = QString(QLatin1String(""));
};

const char *columnText(sqlite3_stmt *st, int column, int &size)
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
    size = sqlite3_column_bytes(st, column);
    return text ? text : "";
}

// One run of the sample select; false when the statement fails.
bool readSampleRows(sqlite3 *db, const QString &name, QList<SampleRecord> &rows)
{
    const char *sql = name.isEmpty()
        ? "select SampleTime, SampleValues, Name from ParametersData order by rowid"
        : "select SampleTime, SampleValues from ParametersData where Name = ? order by rowid";
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return false;
    if (!name.isEmpty())
        sqlite3_bind_text16(st, 1, name.utf16(), name.size() * 2, SQLITE_TRANSIENT);
    ValuePool pool;
    QString rowName = name;
    QByteArray lastName;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        SampleRecord s;
        int size = 0;
        if (name.isEmpty()) {
            const char *n = columnText(st, 2, size);
            if (lastName.isNull() || lastName.size() != size || memcmp(lastName.constData(), n, size_t(size)) != 0) {
                lastName = QByteArray(n, size); // consecutive rows share one copy of the name
                rowName = QString::fromUtf8(n, size);
            }
        }
        s.name = rowName;
        const char *time = columnText(st, 0, size);
        s.time = TimeText::parseMs(time, size);
        const char *values = columnText(st, 1, size);
        s.values = pool.split(values, size);
        rows.append(std::move(s));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// Appends the UTF-8 form of `text` to `out`. False when the text holds an
// unpaired surrogate, or `separator` when it is not null.
bool appendUtf8(const QString &text, std::string &out, QChar separator = QChar())
{
    const ushort *c = text.utf16();
    const int n = text.size();
    const size_t start = out.size();
    out.resize(start + size_t(n) * 3);
    char *o = &out[start];
    const ushort stop = separator.isNull() ? 0xFFFF : separator.unicode();
    for (int i = 0; i < n; ++i) {
        const uint u = c[i];
        if (u < 0x80) {
            if (u == stop)
                return false;
            *o++ = char(u);
        } else if (u < 0x800) {
            *o++ = char(0xC0 | (u >> 6));
            *o++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            if (!QChar::isHighSurrogate(u) || i + 1 >= n || !QChar::isLowSurrogate(c[i + 1]))
                return false;
            const uint cp = QChar::surrogateToUcs4(ushort(u), c[++i]);
            *o++ = char(0xF0 | (cp >> 18));
            *o++ = char(0x80 | ((cp >> 12) & 0x3F));
            *o++ = char(0x80 | ((cp >> 6) & 0x3F));
            *o++ = char(0x80 | (cp & 0x3F));
        } else {
            *o++ = char(0xE0 | (u >> 12));
            *o++ = char(0x80 | ((u >> 6) & 0x3F));
            *o++ = char(0x80 | (u & 0x3F));
        }
    }
    out.resize(size_t(o - out.data()));
    return true;
}

// True when the bytes are ASCII and hold no comma. Eight bytes at a time:
// values are short, and long recordings hold millions of them.
bool isPlainText(const char *p, int size)
{
    constexpr quint64 Ones = 0x0101010101010101ull;
    constexpr quint64 Highs = 0x8080808080808080ull;
    constexpr quint64 Commas = Ones * ',';
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 w;
        std::memcpy(&w, p + i, 8);
        const quint64 comma = w ^ Commas; // a zero byte where a comma was
        if ((w & Highs) || ((comma - Ones) & ~comma & Highs))
            return false;
    }
    for (; i < size; ++i)
        if (uchar(p[i]) >= 0x80 || p[i] == ',')
            return false;
    return true;
}

} // namespace

void pinLocalTimeZone()
{
#if defined(__GLIBC__)
    // Without TZ, glibc checks the zone file on disk at every local-time
    // conversion, which makes reading a long recording (one conversion per
    // sample) many times slower. Naming the same file in TZ keeps the zone the
    // system's and lets the C library keep what it read.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
#endif
}

bool isConsistent(const ProjectRecord &project)
{
    for (const ProjectLists &l : listsOf(project))
        if (ListColumns::containsSeparator(*l.list, l.separator))
            return false;
    return parallelListsMatch(project);
}

bool insertProject(ProjectRecord p, QString connection)
{
    if (!isConsistent(p)) {
        qWarning() << "添加验证信息被拒绝（列表项含分隔符或列表长度不一致）：" << p.name;
        return false;
    }
    const Sql::Statement st{QStringLiteral("insert into Parameters values ( ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                            {p.name, p.createTime, p.start, p.end, p.deviceNumbers.join(Comma),
                             p.deviceModels.join(Comma), p.serialNumbers.join(Semicolon), p.interval, p.rate,
                             p.signalModes.join(Comma), p.ipComs.join(Comma), p.portBaudRates.join(Comma),
                             p.channelConfigs.join(Comma), p.channelIds.join(Comma), p.channelUnits.join(Comma)}};
    if (!connection.isEmpty() && !QSqlDatabase::contains(connection))
        return false; // never the default connection of another thread
    QSqlQuery q = Sql::query(connection);
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("添加验证信息：", st);
    return true;
}

bool updateProjectTimes(QString name, QString start, QString end, QString connection)
{
    const Sql::Statement st{QStringLiteral("UPDATE Parameters SET Start = ?, End = ? WHERE Name = ?"),
                            {start, end, name}};
    if (!connection.isEmpty() && !QSqlDatabase::contains(connection))
        return false; // never the default connection of another thread
    QSqlQuery q = Sql::query(connection);
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("修改采集信息：", st);
    return true;
}

bool updateDifferingProjectTimes(QString name, QString start, QString end, QString connection)
{
    if (!connection.isEmpty() && !QSqlDatabase::contains(connection))
        return false; // never the default connection of another thread
    // A read needs no write turn: a record that is right costs no wait behind
    // another writer, no lock and no commit.
    const Sql::Statement differing{
        QStringLiteral("select count(*) from Parameters where Name = ? and (Start is not ? or End is not ?)"),
        {name, start, end}};
    QSqlQuery q = Sql::query(connection);
    q.setForwardOnly(true);
    if (!Sql::execOnce(q, differing) || !q.next())
        return false;
    if (q.value(0).toLongLong() == 0)
        return true;
    return updateProjectTimes(name, start, end, connection);
}

namespace {
const Sql::Statement deleteProjectStatement(const QString &name)
{
    return {QStringLiteral("delete from Parameters where Name = ?"), {name}};
}
const Sql::Statement deleteSamplesStatement(const QString &name)
{
    return {QStringLiteral("delete from ParametersData where Name = ?"), {name}};
}
} // namespace

bool deleteProject(QString name)
{
    const Sql::Statement st = deleteProjectStatement(name);
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, st))
        return false;
    Sql::logStatement("删除验证信息：", st);
    return true;
}

bool selectProjects(QList<ProjectRecord> &out, QString name)
{
    if (name.isEmpty())
        return readProjects(out, {QStringLiteral("select * from Parameters order by rowid"), {}});
    return readProjects(out, {QStringLiteral("select * from Parameters where Name = ? order by rowid"), {name}});
}

bool queryProjects(QList<ProjectRecord> &out, QString statement, QVariantList values)
{
    return readProjects(out, {statement, values});
}

bool insertSample(SampleRecord sample, QString connection)
{
    if (ListColumns::containsSeparator(sample.values, Comma)) {
        qWarning() << "采样值含逗号，拒绝写入：" << sample.name << sample.values;
        return false;
    }
    const Sql::Statement st{QStringLiteral("insert into ParametersData values ( ?,?,?)"),
                            {sample.name, TimeText::formatMs(sample.time),
                             sample.values.join(Comma)}};
    // A query on a connection name that was never added would silently fall
    // back to the default connection, which belongs to the GUI thread.
    if (!connection.isEmpty() && !QSqlDatabase::contains(connection))
        return false;
    QSqlQuery q = Sql::query(connection);
    return Sql::execOnce(q, st);
}

bool deleteProjectSamples(QString name)
{
    const Sql::Statement st = deleteSamplesStatement(name);
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, st))
        return false;
    Sql::logStatement("删除验证数据：", st);
    return true;
}

bool selectSamples(QList<SampleRecord> &out, QString name)
{
    sqlite3 *db = sqliteHandle();
    QList<SampleRecord> rows;
    bool ok = db && readSampleRows(db, name, rows);
    if (db && !ok) { // a failed select runs a second time
        rows.clear();
        ok = readSampleRows(db, name, rows);
    }
    if (!ok) {
        qDebug() << "查询ParametersData失败！";
        return false;
    }
    out = std::move(rows);
    return true;
}

namespace {
// Both statements in one transaction; false, with nothing deleted, when the
// project statement deletes no row.
bool deleteInOneGo(const Sql::Statement &samples, const Sql::Statement &project)
{
    Sql::Transaction tx;
    if (!tx.isActive())
        return false;
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, samples) || !Sql::execRetry(q, project))
        return false;
    if (q.numRowsAffected() <= 0) {
        qWarning() << "删除项目失败：没有与之相符的项目行：" << project.logText();
        return false; // rolls back
    }
    q.finish();
    if (!tx.commit())
        return false;
    Sql::logStatement("删除验证数据：", samples);
    Sql::logStatement("删除验证信息：", project);
    return true;
}
} // namespace

bool deleteProjectWithSamples(QString name)
{
    return deleteInOneGo(deleteSamplesStatement(name), deleteProjectStatement(name));
}

bool deleteProjectRowWithSamples(qint64 rowId)
{
    // The samples by the exact stored bytes of the row's name, then the row.
    return deleteInOneGo({QStringLiteral("delete from ParametersData where Name = "
                                         "(select Name from Parameters where rowid = ?)"),
                          {rowId}},
                         {QStringLiteral("delete from Parameters where rowid = ?"), {rowId}});
}

struct SampleWriter::Private {
    sqlite3 *db = nullptr;
    sqlite3_stmt *insert = nullptr;
    std::string name;
    QString nameOf;       // the name `name` holds (rows of one project follow each other)
    std::string time;
    std::string values;
};

SampleWriter::SampleWriter(const QString &connection)
    : d(new Private)
{
    d->db = sqliteHandle(connection);
    if (d->db
        && sqlite3_prepare_v2(d->db, "insert into ParametersData values ( ?,?,?)", -1, &d->insert, nullptr)
            != SQLITE_OK) {
        qWarning() << "写入ParametersData的语句无法准备：" << sqlite3_errmsg(d->db);
        d->insert = nullptr;
    }
}

SampleWriter::~SampleWriter()
{
    if (d->insert)
        sqlite3_finalize(d->insert);
}

bool SampleWriter::isReady() const { return d->insert != nullptr; }

bool SampleWriter::write(const QString &name, const QDateTime &time, const QStringList &values)
{
    if (!d->insert)
        return false;
    d->values.clear();
    for (int i = 0; i < values.size(); ++i) {
        if (i > 0)
            d->values.push_back(',');
        if (!appendUtf8(values.at(i), d->values, Comma)) {
            if (values.at(i).contains(Comma))
                qWarning() << "采样值含逗号，拒绝写入：" << name << values;
            else
                qWarning() << "写入被拒绝（文本不是有效的UTF-16）：" << name << values;
            return false;
        }
    }
    return insert(name, time);
}

bool SampleWriter::write(const QString &name, const QDateTime &time, const SampleBytes *values, int count)
{
    if (!d->insert)
        return false;
    // Mostly ASCII without commas: copied as they stand, in one piece.
    size_t total = count > 0 ? size_t(count - 1) : 0;
    bool plain = true;
    for (int i = 0; i < count && plain; ++i) {
        total += size_t(values[i].size);
        plain = isPlainText(values[i].data, values[i].size);
    }
    if (plain) {
        d->values.resize(total);
        char *out = &d->values[0];
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                *out++ = ',';
            std::memcpy(out, values[i].data, size_t(values[i].size));
            out += values[i].size;
        }
        return insert(name, time);
    }
    // Otherwise what the texts made of these bytes would store: invalid
    // sequences become replacement characters; a comma is refused.
    d->values.clear();
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            d->values.push_back(',');
        const QString text = QString::fromUtf8(values[i].data, values[i].size);
        if (!appendUtf8(text, d->values, Comma)) {
            qWarning() << "采样值含逗号，拒绝写入：" << name << text;
            return false;
        }
    }
    return insert(name, time);
}

bool SampleWriter::insert(const QString &name, const QDateTime &time)
{
    if (name.isNull() || name != d->nameOf) {
        d->name.clear();
        d->nameOf = QString();
        if (!appendUtf8(name, d->name)) {
            qWarning() << "写入被拒绝（文本不是有效的UTF-16）：" << name;
            return false;
        }
        d->nameOf = name;
    }
    d->time.resize(TimeText::MsLength);
    if (!TimeText::writeMs(time, &d->time[0])) {
        d->time.clear();
        appendUtf8(TimeText::formatMs(time), d->time);
    }
    sqlite3_bind_text(d->insert, 1, d->name.data(), int(d->name.size()), SQLITE_STATIC);
    sqlite3_bind_text(d->insert, 2, d->time.data(), int(d->time.size()), SQLITE_STATIC);
    sqlite3_bind_text(d->insert, 3, d->values.data(), int(d->values.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(d->insert);
    sqlite3_reset(d->insert);
    if (rc != SQLITE_DONE) {
        qWarning() << "写入ParametersData失败：" << sqlite3_errmsg(d->db) << name;
        return false;
    }
    return true;
}
