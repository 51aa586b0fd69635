#include "database.h"

#include "timing.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QUuid>

namespace {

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
    if (!db.open())
        return false;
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
    g_path = QDir(QDir(directory).absolutePath()).absoluteFilePath(QLatin1String(FileName));
}

QString path()
{
    {
        QMutexLocker lock(&g_pathLock);
        if (!g_path.isEmpty())
            return g_path;
    }
    resolvePath(QDir::currentPath());
    QMutexLocker lock(&g_pathLock);
    return g_path;
}

bool isUsableFile(const QString &file, QString *why)
{
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) {
        if (why)
            *why = QStringLiteral("file missing");
        return false;
    }
    if (!info.isReadable()) {
        if (why)
            *why = QStringLiteral("file not readable");
        return false;
    }
    QStringList missing;
    bool ok = false;
    const QString name = QStringLiteral("check-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(Timing::ms(Timing::DatabaseBusyTimeout)));
        if (db.open()) {
            QSqlQuery q(db);
            QStringList present;
            if (q.exec(QStringLiteral("select name from sqlite_master where type = 'table'"))) {
                while (q.next())
                    present << q.value(0).toString();
                for (const QString &t : requiredTables())
                    if (!present.contains(t))
                        missing << t;
                ok = missing.isEmpty();
                if (why && !ok)
                    *why = QStringLiteral("tables missing: ") + missing.join(QLatin1Char(','));
            } else if (why) {
                *why = q.lastError().text();
            }
            db.close();
        } else if (why) {
            *why = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool openDefault()
{
    if (!isUsableFile(path()))
        return false;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    return openOn(db);
}

void closeDefault()
{
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (db.isValid())
        db.close();
}

bool openNamed(const QString &name)
{
    if (!isUsableFile(path()))
        return false;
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
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

ScopedConnection::ScopedConnection(const QString &name)
    : m_name(name)
{
    m_open = openNamed(name);
}

ScopedConnection::~ScopedConnection() { removeNamed(m_name); }

} // namespace Database
