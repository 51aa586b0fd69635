/*
 * Finds and removes export temporaries left behind by processes that ended before renaming them.
 * exportTemporaryPath puts the writer's process id into the temporary name, noteExportFolder
 * appends each export folder once to a per-process list beside the database, and
 * removeStaleExports deletes a temporary only when its writer no longer runs and that writer's
 * list names the folder. removeStaleExportsAtStartUp walks the lists of ended processes, cleans
 * their folders and then drops each list.
 */
#include "leftovers.h"

#include "database.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <limits>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <signal.h>
#include <sys/types.h>
#endif

namespace Leftovers {

namespace {

const QString FolderListPrefix = QStringLiteral(".export-folders-");

// The process that wrote the export temporary `name`, named exactly as
// exportTemporaryPath names them; 0 for any other name.
qint64 writerOf(const QString &name)
{
    // The greedy part backtracks until the id sits just before the dash, so
    // ".data.csv.1234-0123456789abcdef.part" gives 1234; the id has no leading zero and at most
    // ten digits, so it always fits a qint64.
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.([1-9][0-9]{0,9})-[0-9a-f]{16}\\.part$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = pattern.match(name);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QString folderListPath(qint64 pid)
{
    return QFileInfo(Database::path()).absolutePath() + QLatin1Char('/') + FolderListPrefix + QString::number(pid);
}

// A folder as the lists hold it.
QString folderKey(const QString &directory)
{
    // Absolute and cleaned, so "a/./b/" and "a/b" give the same key in the lists and in the
    // lookups.
    return QDir::cleanPath(QDir(directory).absolutePath());
}

// The folders process `pid` noted; none when it has no list.
QSet<QString> notedFolders(qint64 pid)
{
    QSet<QString> folders;
    QFile list(folderListPath(pid));
    if (!list.open(QIODevice::ReadOnly))
        return folders;
    const QList<QByteArray> lines = list.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (!line.isEmpty())
            folders.insert(folderKey(QString::fromUtf8(line)));
    return folders;
}

} // namespace

bool processRuns(qint64 pid)
{
#ifdef Q_OS_UNIX
    // The range check keeps the cast to pid_t from wrapping and rules out zero and negative ids,
    // which kill() treats as process groups; EPERM means the process exists but belongs to someone
    // else.
    return pid > 0 && pid <= std::numeric_limits<pid_t>::max() && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
#else
    Q_UNUSED(pid)
    return true;
#endif
}

QString exportTemporaryPath(const QString &target)
{
    const QFileInfo info(target);
    // The random part is padded with zeros to exactly 16 lower-case hexadecimal digits, which is
    // what writerOf requires.
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
           + QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-')
           + QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
           + QStringLiteral(".part");
}

void removeStaleExports(const QString &directory, bool atStartUp)
{
    const QDir dir(directory);
    if (directory.isEmpty() || !dir.exists())
        return;
    const QString folder = folderKey(directory);
    const qint64 own = QCoreApplication::applicationPid();
    QHash<qint64, bool> notedHere; // per writer that ended: whether it noted this folder
    const QStringList names =
        dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QString &name : names) {
        const qint64 writer = writerOf(name);
        // This process's own temporaries are skipped except at start-up, when its id may be a
        // reused one.
        if (writer == 0 || (writer == own ? !atStartUp : processRuns(writer)))
            continue;
        auto noted = notedHere.find(writer);
        // Each writer's list is read once per call, however many of its temporaries lie here.
        if (noted == notedHere.end())
            noted = notedHere.insert(writer, notedFolders(writer).contains(folder));
        if (!noted.value())
            continue;
        const QString path = dir.absoluteFilePath(name);
        qDebug() << "删除未完成的导出文件：" << path;
        QFile::remove(path);
    }
}

void noteExportFolder(const QString &directory)
{
    static QMutex lock;
    static QSet<QString> noted;
    const QString folder = folderKey(directory);
    QMutexLocker locker(&lock);
    if (noted.contains(folder))
        return;
    QFile list(folderListPath(QCoreApplication::applicationPid()));
    if (!list.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning() << "导出目录无法记下：" << list.fileName();
        return;
    }
    list.write(folder.toUtf8() + '\n');
    // The folder is remembered only after a clean write, so a failed note is tried again on the
    // next export.
    if (list.error() == QFileDevice::NoError)
        noted.insert(folder);
}

void removeStaleExportsAtStartUp()
{
    const QDir home = QFileInfo(Database::path()).absoluteDir();
    const qint64 own = QCoreApplication::applicationPid();
    const QStringList lists =
        home.entryList({FolderListPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : lists) {
        bool isNumber = false;
        const qint64 pid = name.mid(FolderListPrefix.size()).toLongLong(&isNumber);
        // An unreadable suffix is skipped; this process's own id counts as ended, matching the
        // atStartUp case of removeStaleExports.
        if (!isNumber || (pid != own && processRuns(pid)))
            continue;
        QFile list(home.absoluteFilePath(name));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> folders = list.readAll().split('\n');
        list.close();
        for (const QByteArray &folder : folders)
            if (!folder.isEmpty())
                removeStaleExports(QString::fromUtf8(folder), true);
        // The list is removed only after its folders were cleaned; a list that cannot be opened is
        // left for a later start.
        list.remove();
    }
}

} // namespace Leftovers
