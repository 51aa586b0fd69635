/*
 * Provides helpers for tests of the program's SQLite database, its log and its time zone.
 * installDatabase copies the file named by DAQ_TEST_DB over any earlier copy and points Database
 * at that directory. openDefaultDatabase installs the copy only when Database::path() names no
 * file. The query helpers work on Qt's default connection, and closeAllConnections removes every
 * connection. LocalZone changes TZ and tells TimeText, then restores both when it goes.
 */
#include "fixtures.h"

#include "store/database.h"
#include "store/timetext.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <QTextStream>

#include <ctime>

namespace TestSupport {

QString installDatabase(const QString &directory)
{
    const QString dir = directory.isEmpty() ? QDir::currentPath() : directory;
    const QString target = QDir(dir).absoluteFilePath(QLatin1String(Database::FileName));
    // QFile::copy does not overwrite an existing file, so an older copy is removed first.
    QFile::remove(target);
    QFile::copy(QString::fromLocal8Bit(qgetenv("DAQ_TEST_DB")), target);
    // Owner write is granted so the program can write to the copy whatever permissions the
    // delivered file had.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    Database::resolvePath(dir);
    return target;
}

QStringList queryColumn(const QString &sql)
{
    QSqlQuery q;
    QStringList out;
    // A failing statement gives an empty list, the same as a statement that returns no rows.
    if (q.exec(sql))
        while (q.next())
            out << q.value(0).toString();
    return out;
}

QStringList nonTextCells(const QString &table)
{
    QStringList columns = queryColumn(QStringLiteral("select name from pragma_table_info('%1') order by cid").arg(table));
    QStringList out;
    for (const QString &c : columns) {
        // The column name is double-quoted so names that are keywords or hold spaces still work.
        // For example, a column `value` with one NULL row adds "value=null".
        const QString quoted = QLatin1Char('"') + c + QLatin1Char('"');
        for (const QString &type : queryColumn(QStringLiteral("select typeof(%1) from %2 where typeof(%1) != 'text'")
                                                   .arg(quoted, table)))
            out << c + QLatin1Char('=') + type;
    }
    return out;
}

bool storeSampleRows(const QString &name, const QList<QPair<QString, QString>> &rows)
{
    QSqlDatabase db = QSqlDatabase::database();
    // When no transaction can be started, nothing is written and the result is false.
    if (!db.transaction())
        return false;
    QSqlQuery q;
    bool ok = q.prepare(QStringLiteral("insert into ParametersData values (?,?,?)"));
    // The loop stops at the first row that fails to insert; ok is then false and the rollback
    // discards the rows before it too.
    for (int i = 0; ok && i < rows.size(); ++i) {
        q.addBindValue(name);
        q.addBindValue(rows.at(i).first);
        q.addBindValue(rows.at(i).second);
        ok = q.exec();
    }
    // The prepared statement is released before commit or rollback, so it no longer holds the
    // connection.
    q.finish();
    // The comma operator rolls back and then yields false.
    return ok ? db.commit() : (db.rollback(), false);
}

bool openDefaultDatabase()
{
    if (!QFile::exists(Database::path()))
        installDatabase();
    return Database::openDefault();
}

void closeAllConnections()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString systemPython()
{
    const QByteArray env = qgetenv("DAQ_SYSTEM_PYTHON");
    return env.isEmpty() ? QStringLiteral("/usr/bin/python3") : QString::fromLocal8Bit(env);
}

QString sourceDir() { return QString::fromLocal8Bit(qgetenv("DAQ_SOURCE_DIR")); }
QString translationsDir() { return QString::fromLocal8Bit(qgetenv("DAQ_QM_DIR")); }

QStringList logLines()
{
    QStringList lines;
    // Only the file named after today's date, in yyyy-MM-dd form, is read.
    QFile file(QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream in(&file);
        while (!in.atEnd())
            lines << in.readLine();
    }
    return lines;
}

// m_hadZone tells an unset TZ apart from an empty one, so the destructor can unset TZ rather than
// leave it empty.
LocalZone::LocalZone(const char *zone)
    : m_before(qgetenv("TZ"))
    , m_hadZone(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    // tzset makes the C library re-read TZ, and TimeText is told afterwards so it follows the new
    // zone.
    tzset();
    TimeText::zoneChanged();
}

LocalZone::~LocalZone()
{
    if (m_hadZone)
        qputenv("TZ", m_before);
    else
        qunsetenv("TZ");
    tzset();
    TimeText::zoneChanged();
}

} // namespace TestSupport
