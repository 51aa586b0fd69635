#include "database.h"

#include "calibrationstore.h"
#include "deliveredschema.h"
#include "timing.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QUuid>

#include <sqlite3.h>

namespace {

// Guards g_path, which path() may fill on first use from any thread; an empty g_path means not
// resolved yet.
QMutex g_pathLock;
QString g_path;

// Applies the connection settings every connection shares. WAL lets the
// acquisition worker append samples while the GUI thread reads; synchronous
// FULL keeps every commit durable across a power loss.
void configure(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
}

QString connectOptions()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(Timing::ms(Timing::DatabaseBusyTimeout));
}

bool openOn(QSqlDatabase db)
{
    db.setDatabaseName(Database::path());
    db.setConnectOptions(connectOptions());
    if (!db.open()) {
        qWarning() << "打开数据库失败：" << Database::path() << db.lastError().text();
        return false;
    }
    configure(db);
    return true;
}

} // namespace

namespace Database {

QStringList requiredTables()
{
    return {QStringLiteral("AcquisitionDevice"), QStringLiteral("ChannelConfig"),
            QStringLiteral("Parameters"),        QStringLiteral("ParametersData"),
            QStringLiteral("AuditLog"),          QStringLiteral("SystemSet")};
}

void resolvePath(const QString &directory)
{
    QMutexLocker lock(&g_pathLock);
    // A directory "data" with working directory "/opt/app" gives "/opt/app/data/DAQ-M3X0.db3".
    g_path = QDir(QDir(directory).absolutePath()).absoluteFilePath(QLatin1String(FileName));
}

QString path()
{
    {
        QMutexLocker lock(&g_pathLock);
        if (!g_path.isEmpty())
            return g_path;
    }
    // The lock is released before resolvePath, which takes the same non-recursive mutex; holding
    // it here would deadlock.
    resolvePath(QDir::currentPath());
    QMutexLocker lock(&g_pathLock);
    return g_path;
}

namespace {

// The words of an SQL statement for comparing schemas: comments and blanks
// dropped, keywords and names in lower case without their quotes ("x", [x] and
// `x` are the same name), string literals kept as written. Two statements
// with the same words make the same object, however they were laid out.
QStringList sqlWords(const QString &sql)
{
    // `CREATE TABLE "T"(a INT);` gives create, table, t, (, a, int, ), the same words as `create
    // table T ( a int )`.
    QStringList words;
    const int n = sql.size();
    // Only ASCII letters are lowered; characters from 0x80 up are kept as written and also count
    // as word characters.
    auto lower = [](QString w) {
        for (QChar &c : w)
            if (c.unicode() < 0x80)
                c = c.toLower();
        return w;
    };
    auto isWordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c.unicode() >= 0x80;
    };
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const int close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString text;
            ++i;
            while (i < n) {
                if (sql.at(i) == close) {
                    // Brackets have no doubling escape: the first ] ends the name. An unclosed
                    // quote or block comment takes the rest of the text.
                    if (close != QLatin1Char(']') && i + 1 < n && sql.at(i + 1) == close) {
                        text += close; // a doubled quote stands for one
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql.at(i++);
            }
            // String literals keep their quotes and case, so 'A' differs from 'a' and from the
            // name a. Quoted names lose their quotes and are lowered like bare names.
            words << (c == QLatin1Char('\'') ? QLatin1Char('\'') + text + QLatin1Char('\'') : lower(text));
        } else if (isWordChar(c)) {
            const int from = i;
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            words << lower(sql.mid(from, i - from));
        } else {
            // Any other character, such as '(' or ',' or the dot in 1.5, becomes a word on its
            // own.
            words << QString(c);
            ++i;
        }
    }
    while (!words.isEmpty() && words.last() == QLatin1String(";"))
        words.removeLast();
    return words;
}

struct SchemaObject {
    QString type;  // "table", "index", "view" or "trigger"
    QString name;  // as written
    QString table; // the table an index or trigger belongs to
    QStringList words;
    bool hasSql = false; // false for the indexes SQLite makes for a table's own constraints
};

// Lower-case name -> object.
using Schema = QHash<QString, SchemaObject>;

// Keys are lower-case names, because SQLite names ignore case. A NULL sql column gives an empty
// text, so no words and hasSql false. On a step error, the rows read so far stay in schema, error
// gets SQLite's message and the result is false.
bool readSchema(sqlite3 *db, Schema &schema, QString *error)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select type, name, tbl_name, sql from sqlite_master", -1, &st, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    auto text = [st](int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, column)),
                                 sqlite3_column_bytes(st, column));
    };
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        SchemaObject o;
        o.type = text(0);
        o.name = text(1);
        o.table = text(2);
        o.hasSql = sqlite3_column_type(st, 3) != SQLITE_NULL;
        o.words = sqlWords(text(3));
        schema.insert(o.name.toLower(), o);
    }
    if (rc != SQLITE_DONE)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// The delivered schema plus the tables the program creates at run time (the
// calibration tables, which a database may or may not have yet).
const Schema &expectedSchema()
{
    // Built on the first call, thread-safely as a function-local static. The statements run in an
    // in-memory database and the schema is read back, so the expected words pass through the same
    // sqlite_master text and sqlWords as a checked file's. A failure aborts through qFatal.
    static const Schema expected = [] {
        Schema e;
        sqlite3 *db = nullptr;
        const QByteArray runTime =
            (channelCalibrationTableStatement() + channelCalibrationDataTableStatement()).toUtf8();
        QString error;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
            || sqlite3_exec(db, DeliveredSchema, nullptr, nullptr, nullptr) != SQLITE_OK
            || sqlite3_exec(db, runTime.constData(), nullptr, nullptr, nullptr) != SQLITE_OK
            || !readSchema(db, e, &error))
            qFatal("The delivered database schema does not build: %s", sqlite3_errmsg(db));
        sqlite3_close(db);
        return e;
    }();
    return expected;
}

// What keeps `actual` from being the schema of one of our databases; empty when nothing.
QString schemaProblem(const Schema &actual)
{
    const Schema &expected = expectedSchema();
    QStringList missing;
    // Only the six required tables must be present. The calibration tables may be absent, and when
    // present they are compared like the others below.
    for (const QString &table : Database::requiredTables())
        if (!actual.contains(table.toLower()))
            missing << table;
    if (!missing.isEmpty())
        return QCoreApplication::translate("Database", "不是本系统的数据库文件（缺少数据表%1）。")
            .arg(missing.join(QLatin1Char(',')));

    QStringList names = actual.keys();
    names.sort(); // the same reason for the same file
    for (const QString &key : qAsConst(names)) {
        const SchemaObject &o = actual[key];
        const auto ours = expected.constFind(key);
        // Name and type must both match: an index named like one of our tables is not taken for
        // that table.
        const bool known = ours != expected.constEnd() && ours->type == o.type;
        if (o.type == QLatin1String("trigger"))
            return QCoreApplication::translate("Database", "数据库文件含有触发器%1，本系统的数据库没有触发器。")
                .arg(o.name);
        if (o.type == QLatin1String("view"))
            return QCoreApplication::translate("Database", "数据库文件含有视图%1，本系统的数据库没有视图。")
                .arg(o.name);
        if (o.type == QLatin1String("table")) {
            // A table of ours with an extra column has different words and is refused.
            if (known && ours->words != o.words)
                return QCoreApplication::translate("Database", "数据表%1的定义与本系统的不同。")
                    .arg(o.name);
            continue; // a table of its own the program never uses
        }
        // Indexes without SQL are SQLite's own for constraints and follow from the table
        // definition. Indexes on tables not in the expected schema are let be.
        if (o.type == QLatin1String("index") && o.hasSql) {
            const bool onOurTable = expected.contains(o.table.toLower());
            if (onOurTable && (!known || ours->words != o.words))
                return QCoreApplication::translate("Database", "数据库文件含有本系统没有的索引%1。")
                    .arg(o.name);
        }
    }
    return {};
}

} // namespace

bool checkFile(const QString &file, Check check, QString *why)
{
    const auto notOurs = [](const QString &detail) {
        return QCoreApplication::translate("Database", "不是本系统的数据库文件（%1）。").arg(detail);
    };
    const QFileInfo info(file);
    QString problem;
    if (!info.exists() || !info.isFile()) {
        problem = QCoreApplication::translate("Database", "文件不存在。");
    } else if (!info.isReadable()) {
        problem = QCoreApplication::translate("Database", "文件不可读。");
    } else {
        sqlite3 *db = nullptr;
        const QByteArray name = QFile::encodeName(info.absoluteFilePath());
        // SQLite opens lazily, so a file that is not a database usually fails only at the first
        // read, in quick_check or readSchema, with the same not-ours reason.
        if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            problem = notOurs(QString::fromUtf8(sqlite3_errmsg(db)));
        } else {
            sqlite3_busy_timeout(db, int(Timing::ms(Timing::DatabaseBusyTimeout)));
            // The file may come from anywhere: its schema is never trusted to run anything.
            sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, static_cast<int *>(nullptr));
            sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
            if (check == Check::SchemaAndIntegrity) {
                QStringList findings;
                sqlite3_stmt *st = nullptr;
                int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
                if (rc == SQLITE_OK) {
                    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                        findings << QString::fromUtf8(
                            reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
                }
                // Passing needs exactly one row, "ok"; otherwise the reason lists at most the
                // first three findings. A failed prepare also lands in the first branch, since rc
                // is then not SQLITE_DONE.
                if (rc != SQLITE_DONE)
                    problem = notOurs(QString::fromUtf8(sqlite3_errmsg(db)));
                else if (findings != QStringList{QStringLiteral("ok")})
                    problem = QCoreApplication::translate("Database", "数据库文件已损坏（%1）。")
                                  .arg(findings.mid(0, 3).join(QLatin1String("; ")));
                sqlite3_finalize(st);
            }
            Schema schema;
            QString error;
            if (problem.isEmpty() && !readSchema(db, schema, &error))
                problem = notOurs(error);
            if (problem.isEmpty())
                problem = schemaProblem(schema);
        }
        // Closed even when the open failed, because SQLite returns a handle to release either way.
        sqlite3_close(db);
    }
    if (why)
        *why = problem;
    return problem.isEmpty();
}

bool isUsableFile(const QString &file, QString *why) { return checkFile(file, Check::Schema, why); }

namespace {
// Whether the database file passes the check; logs why not.
bool databaseFileIsUsable()
{
    QString why;
    if (Database::isUsableFile(Database::path(), &why))
        return true;
    qWarning() << "数据库文件不可用：" << Database::path() << why;
    return false;
}
} // namespace

bool openDefault()
{
    // Checked before Qt's driver opens the path, because a read-write SQLite open would create a
    // missing file.
    if (!databaseFileIsUsable())
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    return openOn(db);
}

void closeDefault()
{
    // Fetches without opening. An unregistered name gives an invalid object, and then nothing
    // happens.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.isValid())
        db.close();
}

bool openNamed(const QString &name)
{
    if (!databaseFileIsUsable())
        return false;
    // A registered name is reused, and one that is already open returns true after the file check,
    // without reopening. A Qt connection is used only on the thread that created it.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    if (db.isOpen())
        return true;
    return openOn(db);
}

void removeNamed(const QString &name)
{
    if (!QSqlDatabase::contains(name))
        return;
    {
        // The handle is released in its own scope before removeDatabase, so no copy of the
        // connection is still alive when it is removed.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QString uniqueName(const QString &prefix)
{
    static QAtomicInt issued;
    // fetchAndAddRelaxed returns the value before the add: the process's first call gives prefix-1
    // and the next gives prefix-2, whatever the prefix.
    return prefix + QLatin1Char('-') + QString::number(issued.fetchAndAddRelaxed(1) + 1);
}

ScopedConnection::ScopedConnection(const QString &name)
    : m_name(name)
{
    // m_open stays false when the check or the open fails. The destructor removes the name either
    // way, and removeNamed does nothing for a name that was never registered.
    m_open = openNamed(name);
}

ScopedConnection::~ScopedConnection() { removeNamed(m_name); }

} // namespace Database
