/*
 * Backs up, restores and tidies the SQLite database file. Each copy is written by VACUUM INTO to a
 * temporary name beside its target, carrying the process id and a UUID; the copy is synced and
 * then renamed to its final name. A restore keeps the replaced database under a second name until
 * the new file passes Database::checkFile, and recoverInterruptedRestore settles what a crash left
 * between those steps. staleFiles finds leftover temporaries by the naming scheme, while isDue and
 * targetPath decide when and where a scheduled backup goes.
 */
#include "backup.h"

#include "database.h"
#include "leftovers.h"
#include "timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Backup {

namespace {

enum class Kind { Partial, Restore, Previous };

QString kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Partial:
        return QStringLiteral("partial");
    case Kind::Restore:
        return QStringLiteral("restore");
    case Kind::Previous:
        break;
    }
    return QStringLiteral("previous");
}

// A temporary name beside `file` for this process.
QString temporaryName(const QString &file, Kind kind)
{
    // For file "b.db3", kind Restore and process 1234, this gives "b.db3.restore-1234-" followed
    // by a fresh UUID, so names differ between processes and between calls.
    return file + QLatin1Char('.') + kindWord(kind) + QLatin1Char('-')
           + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
           + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The temporary files of `kind` beside files named `base` (a regular
// expression) in `directory` that nobody works on any more: their process has
// ended (names without a process id come from earlier versions). With
// `includeOwn`, this process's id counts as ended too. Files SQLite keeps
// beside them ("-journal" and the like) are listed with them.
QStringList staleFiles(const QDir &directory, const QString &base, Kind kind, bool includeOwn)
{
    static const QString uuid = QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    // Group 1 is the base and group 2 the optional process id of up to twelve digits; an optional
    // SQLite side-file suffix may follow the UUID.
    const QRegularExpression pattern(QStringLiteral("^(%1)\\.%2-(?:(\\d{1,12})-)?%3(-journal|-wal|-shm)?$")
                                         .arg(base, kindWord(kind), uuid));
    QStringList out;
    // The wildcard only narrows the listing; Hidden and System keep such files from being skipped.
    const QStringList names = directory.entryList({QLatin1Char('*') + kindWord(kind) + QLatin1Char('*')},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QRegularExpressionMatch m = pattern.match(name);
        if (!m.hasMatch())
            continue;
        const qint64 pid = m.captured(2).toLongLong();
        const bool own = pid == QCoreApplication::applicationPid();
        // A name without an id is stale. This process's own name is stale only with includeOwn,
        // and another process's name is stale once that process no longer runs.
        if (m.captured(2).isEmpty() || (own ? includeOwn : !Leftovers::processRuns(pid)))
            out << directory.absoluteFilePath(name);
    }
    return out;
}

#ifdef Q_OS_UNIX
void syncPath(const QString &path, int flags)
{
    // Errors are ignored, so a file that does not open is left alone. O_DIRECTORY lets the same
    // call sync a directory.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | flags);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

// Puts a finished file on the disk before it takes its final name, and the
// new name after, so a power loss never leaves a final name on a partial file.
void syncFile(const QString &path)
{
#ifdef Q_OS_UNIX
    syncPath(path, 0);
#else
    Q_UNUSED(path)
#endif
}

void syncDirectoryOf(const QString &path)
{
#ifdef Q_OS_UNIX
    syncPath(QFileInfo(path).absolutePath(), O_DIRECTORY);
#else
    Q_UNUSED(path)
#endif
}

// Renames `from` to `to` unless `to` exists.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
#ifdef Q_OS_LINUX
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EEXIST and other real failures end here; only EINVAL and ENOSYS, which mean the flag is
    // unsupported, fall back.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without an atomic way: look first.
    return !QFileInfo::exists(to) && std::rename(f.constData(), t.constData()) == 0;
}

bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The names of backups ("yyyy_MM_dd_hh_mm_DAQ-M3X0.db3") as a regular expression.
QString backupBase()
{
    // Digit groups for date and time followed by the escaped database file name, used to find
    // partial backups in a backup directory.
    return QStringLiteral("\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_")
           + QRegularExpression::escape(QLatin1String(Database::FileName));
}

} // namespace

bool copyDatabase(const QString &target, QString *why)
{
    if (QFileInfo::exists(target)) {
        if (why)
            *why = QStringLiteral("target exists");
        return false;
    }
    // Leftovers of ended processes go first; this process's own temporaries stay, because
    // includeOwn is false.
    removePartialBackups(QFileInfo(target).absolutePath(), false);
    const QString temp = temporaryName(target, Kind::Partial);
    const QString name = QStringLiteral("backup-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Database::path());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1")
                                 .arg(Timing::ms(Timing::DatabaseBusyTimeout)));
        // Checked first because opening a missing SQLite file would create an empty one.
        if (!QFileInfo::exists(Database::path())) {
            if (why)
                *why = QStringLiteral("database file missing");
        } else if (db.open()) {
            QSqlQuery q(db);
            // VACUUM INTO writes a compacted, self-contained copy of the open database to the
            // temporary file.
            q.prepare(QStringLiteral("VACUUM INTO ?"));
            q.addBindValue(temp);
            ok = q.exec();
            if (!ok && why)
                *why = q.lastError().text();
            q.finish();
            db.close();
        } else if (why) {
            *why = db.lastError().text();
        }
    }
    // The connection may be removed only after the QSqlDatabase object has left the block.
    QSqlDatabase::removeDatabase(name);
    if (ok) {
        syncFile(temp);
        // If the target appeared meanwhile, the rename fails, why reads "target exists", and the
        // temporary is removed below.
        ok = renameNoReplace(temp, target);
        if (ok)
            syncDirectoryOf(target);
        else if (why)
            *why = QFileInfo::exists(target) ? QStringLiteral("target exists")
                                             : QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!ok)
        QFile::remove(temp);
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
        // The options are prepended to the busy timeout, so callers end theirs with ';'.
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
    // canonicalFilePath is empty for a missing file, so a missing path never counts as the same
    // file.
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// Makes `kept` a second name of `file` (a copy where the file system has no links).
bool keepAside(const QString &file, const QString &kept)
{
#ifdef Q_OS_UNIX
    // A hard link shares the old data, so a later rename over the database's name leaves the old
    // file under the link without any copying.
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(kept).constData()) == 0)
        return true;
#endif
    return QFile::copy(file, kept);
}

bool sameInode(const QString &a, const QString &b)
{
#ifdef Q_OS_UNIX
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
#else
    Q_UNUSED(a)
    Q_UNUSED(b)
    return false;
#endif
}

} // namespace

bool restoreDatabase(const QString &source, QString *why)
{
    const QString target = Database::path();
    // Restoring the live file onto itself changes nothing and succeeds.
    if (sameFile(source, target))
        return true;
    if (!Database::checkFile(source, Database::Check::SchemaAndIntegrity, why))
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
        // A remaining -wal file also counts as in use, even when the switch worked.
        if (!alone || QFileInfo::exists(target + QStringLiteral("-wal"))) {
            if (why)
                *why = QCoreApplication::translate("Backup", "数据库仍在使用中，请先停止采集。");
            qDebug() << "恢复：" << reason;
            return false;
        }
    }

    const QString temp = temporaryName(target, Kind::Restore);
    const QString previous = temporaryName(target, Kind::Previous);

    QString reason;
    // Opened read-only, so the source is not written.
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
    // The copy is checked too, so a bad copy never takes the target name.
    if (!copied || !Database::checkFile(temp, Database::Check::SchemaAndIntegrity, &reason)) {
        QFile::remove(temp);
        if (why)
            *why = QCoreApplication::translate("Backup", "复制数据库文件失败：%1").arg(reason);
        return false;
    }
    syncFile(temp);

    const bool hadPrevious = QFileInfo::exists(target);
    // The old database gets a second name before it is replaced, so it survives if the new file
    // fails.
    if (hadPrevious && !keepAside(target, previous)) {
        QFile::remove(temp);
        if (why)
            *why = QCoreApplication::translate("Backup", "无法保留原数据库文件。");
        return false;
    }
    // On failure the target is left as it was and both extra names are removed.
    if (!renameOver(temp, target)) {
        QFile::remove(temp);
        QFile::remove(previous);
        if (why)
            *why = QCoreApplication::translate("Backup", "无法替换数据库文件。");
        return false;
    }
    syncDirectoryOf(target);
    // If the installed file fails the check, the kept file is renamed back over it.
    if (!Database::checkFile(target, Database::Check::SchemaAndIntegrity, &reason)) {
        if (hadPrevious)
            renameOver(previous, target);
        if (why)
            *why = QCoreApplication::translate("Backup", "恢复后的数据库无法打开：%1").arg(reason);
        return false;
    }
    // When the kept name is a hard link, this removes only the extra name of the old data.
    QFile::remove(previous);
    return true;
}

void recoverInterruptedRestore()
{
    const QString target = Database::path();
    const QDir directory = QFileInfo(target).absoluteDir();
    const QString base = QRegularExpression::escape(QFileInfo(target).fileName());
    // With includeOwn, every restore temporary counts as stale, and an unfinished restore copy is
    // simply deleted.
    for (const QString &file : staleFiles(directory, base, Kind::Restore, true)) {
        qDebug() << "删除未完成的恢复文件：" << file;
        QFile::remove(file);
    }
    for (const QString &kept : staleFiles(directory, base, Kind::Previous, true)) {
        if (!QFileInfo::exists(kept))
            continue;
        QString why;
        // The kept file is deleted when it still shares the target's inode (the replace never
        // happened) or when the target passes the check; otherwise it is renamed back over the
        // target.
        if (QFileInfo::exists(target)
            && (sameInode(kept, target) || Database::checkFile(target, Database::Check::SchemaAndIntegrity, &why))) {
            qDebug() << "删除恢复前保留的数据库文件：" << kept;
            QFile::remove(kept);
        } else if (renameOver(kept, target)) {
            // The restore did not finish: the database it replaced goes back in place.
            qWarning() << "恢复未完成，已还原原数据库文件：" << why;
            syncDirectoryOf(target);
        }
    }
}

void removePartialBackups(const QString &directory, bool atStartUp)
{
    // Nothing is done for an empty path or one that is not a directory.
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        return;
    // At start-up this process's own id counts as ended; otherwise its own partial files are kept.
    for (const QString &file : staleFiles(QDir(directory), backupBase(), Kind::Partial, atStartUp)) {
        qDebug() << "删除未完成的备份文件：" << file;
        QFile::remove(file);
    }
}

bool isDue(bool autoBackup, const QDateTime &last, int cycleDays, const QDateTime &now)
{
    if (!autoBackup)
        return false;
    if (!last.isValid())
        return true;
    // With last at 10:00, cycleDays 7 and now at 09:59 seven days later, this is -60, so not due;
    // at 10:00 it is 0, so due. An invalid last means no backup yet and is due at once.
    const qint64 secondsPastDue = last.addDays(cycleDays).secsTo(now);
    return secondsPastDue >= 0;
}

QString targetPath(const QString &directory, const QDateTime &now)
{
    // The name has minute resolution, so a second backup in the same minute gets the same path,
    // and copyDatabase refuses it as "target exists".
    QString path = directory + QLatin1Char('/') + now.toString(QStringLiteral("yyyy_MM_dd_hh_mm"))
                   + QStringLiteral("_DAQ-M3X0.db3");
    path = QDir::toNativeSeparators(path);
    // Every backslash ends up as '/', including any in the directory argument: "C:\data" gives
    // "C:/data/...".
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace Backup
