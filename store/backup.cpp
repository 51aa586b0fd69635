#include "backup.h"

#include "database.h"
#include "timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QDebug>
#include <QVariant>
#include <QUuid>

#include <cstdio>
#include <functional>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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

namespace {

// Runs `work` on a private connection to `file`, opened with `options`.
// Returns false with `why` set when the file does not open.
bool withConnection(const QString &file, const QString &options, QString *why,
                    const std::function<bool(QSqlDatabase &)> &work)
{
    const QString name = QStringLiteral("restore-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(options + QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                           .arg(Timing::ms(Timing::DatabaseBusyTimeout)));
        if (db.open()) {
            ok = work(db);
            db.close();
        } else if (why) {
            *why = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Makes `kept` a second name of `file` (a copy where the file system has no links).
bool keepAside(const QString &file, const QString &kept)
{
#ifdef Q_OS_UNIX
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()) == 0)
        return true;
#endif
    return QFile::copy(file, kept);
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

bool checkDatabaseFile(const QString &file, QString *why)
{
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) {
        if (why)
            *why = QCoreApplication::translate("Backup", "文件不存在。");
        return false;
    }
    if (!info.isReadable()) {
        if (why)
            *why = QCoreApplication::translate("Backup", "文件不可读。");
        return false;
    }
    QString reason;
    const bool ok = withConnection(info.absoluteFilePath(), QStringLiteral("QSQLITE_OPEN_READONLY;"), &reason,
                                   [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA quick_check"))) {
            reason = QCoreApplication::translate("Backup", "不是本系统的数据库文件（%1）。").arg(q.lastError().databaseText());
            return false;
        }
        QStringList problems;
        while (q.next())
            problems << q.value(0).toString();
        if (problems != QStringList{QStringLiteral("ok")}) {
            reason = QCoreApplication::translate("Backup", "数据库文件已损坏（%1）。").arg(problems.mid(0, 3).join(QLatin1String("; ")));
            return false;
        }
        QStringList present;
        if (!q.exec(QStringLiteral("select name from sqlite_master where type = 'table'"))) {
            reason = q.lastError().text();
            return false;
        }
        while (q.next())
            present << q.value(0).toString();
        QStringList missing;
        for (const QString &t : Database::requiredTables())
            if (!present.contains(t))
                missing << t;
        if (!missing.isEmpty()) {
            reason = QCoreApplication::translate("Backup", "不是本系统的数据库文件（缺少数据表%1）。").arg(missing.join(QLatin1Char(',')));
            return false;
        }
        return true;
    });
    if (!ok && why)
        *why = reason.isEmpty() ? QCoreApplication::translate("Backup", "不是本系统的数据库文件。") : reason;
    return ok;
}

bool restoreDatabase(const QString &source, QString *why)
{
    const QString target = Database::path();
    if (sameFile(source, target))
        return true;
    if (!checkDatabaseFile(source, why))
        return false;

    // Without a journal of its own the database file alone is the whole
    // database: no write-ahead log of the old file can later be applied to
    // the restored one. Switching the mode fails while another connection is open.
    if (QFileInfo::exists(target)) {
        QString reason;
        const bool alone = withConnection(target, QString(), &reason, [&](QSqlDatabase &db) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next()
                && q.value(0).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0)
                return true;
            reason = q.lastError().text();
            return false;
        });
        if (!alone || QFileInfo::exists(target + QStringLiteral("-wal"))) {
            if (why)
                *why = QCoreApplication::translate("Backup", "数据库仍在使用中，请先停止采集。");
            qDebug() << "恢复：" << reason;
            return false;
        }
    }

    const QString tag = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString temp = target + QStringLiteral(".restore-") + tag;
    const QString previous = target + QStringLiteral(".previous-") + tag;

    QString reason;
    const bool copied = withConnection(QFileInfo(source).absoluteFilePath(), QStringLiteral("QSQLITE_OPEN_READONLY;"),
                                       &reason, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("VACUUM INTO ?"));
        q.addBindValue(temp);
        if (q.exec())
            return true;
        reason = q.lastError().text();
        return false;
    });
    if (!copied || !checkDatabaseFile(temp, &reason)) {
        QFile::remove(temp);
        if (why)
            *why = QCoreApplication::translate("Backup", "复制数据库文件失败：%1").arg(reason);
        return false;
    }

    const bool hadPrevious = QFileInfo::exists(target);
    if (hadPrevious && !keepAside(target, previous)) {
        QFile::remove(temp);
        if (why)
            *why = QCoreApplication::translate("Backup", "无法保留原数据库文件。");
        return false;
    }
    if (!renameOver(temp, target)) {
        QFile::remove(temp);
        QFile::remove(previous);
        if (why)
            *why = QCoreApplication::translate("Backup", "无法替换数据库文件。");
        return false;
    }
    if (!Database::isUsableFile(target, &reason) || !checkDatabaseFile(target, &reason)) {
        if (hadPrevious)
            renameOver(previous, target);
        if (why)
            *why = QCoreApplication::translate("Backup", "恢复后的数据库无法打开：%1").arg(reason);
        return false;
    }
    QFile::remove(previous);
    return true;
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
