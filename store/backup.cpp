#include "backup.h"

#include "database.h"
#include "timing.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QUuid>

namespace Backup {

bool copyDatabase(const QString &target, QString *why)
{
    if (QFileInfo::exists(target)) {
        if (why)
            *why = QStringLiteral("target exists");
        return false;
    }
    const QString name = QStringLiteral("backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Database::path());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(Timing::ms(Timing::DatabaseBusyTimeout)));
        if (!QFileInfo::exists(Database::path())) {
            if (why)
                *why = QStringLiteral("database file missing");
        } else if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(target);
            ok = q.exec();
            if (!ok && why)
                *why = q.lastError().text();
            db.close();
        } else if (why) {
            *why = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool isDue(bool autoBackup, const QDateTime &last, int cycleDays, const QDateTime &now)
{
    if (!autoBackup)
        return false;
    if (!last.isValid())
        return true;
    const qint64 secondsPastDue = last.addDays(cycleDays).secsTo(now);
    return secondsPastDue >= 0;
}

QString targetPath(const QString &directory, const QDateTime &now)
{
    QString path = directory + QLatin1Char('/') + now.toString(QStringLiteral("yyyy_MM_dd_hh_mm"))
                   + QStringLiteral("_DAQ-M3X0.db3");
    path = QDir::toNativeSeparators(path);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace Backup
