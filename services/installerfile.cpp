#include "installerfile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// Linux and the BSDs can execute an open file (fexecve); elsewhere the start
// falls back to the installer's name in its folder, checked right before the exec.
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__)
#define DAQ_EXEC_OPEN_FILE 1
#endif
#else
#include <QProcess>
#endif

namespace {
const char kFolderPrefix[] = "update-";
const int kFolderRandomChars = 10;

// The name of a download's own folder: "update-" and ten random letters or digits.
QString randomFolderName()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QLatin1String(kFolderPrefix);
    for (int i = 0; i < kFolderRandomChars; ++i)
        name += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return name;
}

#ifdef Q_OS_UNIX
const char kRecordName[] = ".download-record";
const char kRecordTag[] = "daqstation download record 1";
const int kRecordMaxSize = 4096;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a folder or a file could not be made, in the system's words; empty when
// this user may not write there (EACCES, EPERM) or no call failed (0).
QString creationError(int error)
{
    return error == 0 || error == EACCES || error == EPERM ? QString() : systemError(error);
}

// Makes the folder `path` and the folders above it that are missing, with mode
// 0777 less the umask, as QDir::mkpath() does; but a failure keeps its errno
// (ENOSPC on a full disk), and a path that is there and no folder gives ENOTDIR.
bool makePath(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (::mkdir(path.constData(), 0777) == 0)
        return true;
    if (errno == ENOENT) {
        const int cut = path.lastIndexOf('/');
        if (cut <= 0 || !makePath(path.left(cut)))
            return false;
        if (::mkdir(path.constData(), 0777) == 0)
            return true;
    }
    if (errno != EEXIST)
        return false;
    // There already, perhaps made by another program just now.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return false;
    if (S_ISDIR(st.st_mode))
        return true;
    errno = ENOTDIR;
    return false;
}

bool isLink(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Whether `name` is formed like the name randomFolderName() gives.
bool isFolderName(const QByteArray &name)
{
    const int prefix = int(sizeof kFolderPrefix - 1);
    if (name.size() != prefix + kFolderRandomChars || !name.startsWith(kFolderPrefix))
        return false;
    for (int i = prefix; i < name.size(); ++i) {
        const char c = name.at(i);
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Writes all of `data`, a short write continued with the rest: a write that
// stops short tells no reason, the next one does (ENOSPC for a full disk). False
// with errno set.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) { // a regular file takes nothing only when its file system is full
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Runs in the started installer's process, after the fork: only calls that are
// safe there. Never returns; a failure is written to `report` as an errno value.
// `name` is the installer's name in its folder: its argv[0], and for the exec
// by name, the file executed once the process is inside that folder.
[[noreturn]] void execChecked(int fd, int folderFd, const char *name, quint64 device, quint64 inode,
                              char *const argv[], int report)
{
    // The descriptor stays open across the exec (its close-on-exec flag is
    // cleared here, in the child only): for a "#!" script, and for a program of
    // a binfmt_misc handler, the kernel hands the interpreter the name
    // /dev/fd/<fd> of the file it executes, and an interpreter cannot open a
    // descriptor that the exec has closed (ENOENT). A native program simply
    // keeps one read-only descriptor of its own file.
    if (::fchdir(folderFd) == 0 && ::fcntl(fd, F_SETFD, 0) == 0) {
#ifdef DAQ_EXEC_OPEN_FILE
        Q_UNUSED(name)
        Q_UNUSED(device)
        Q_UNUSED(inode)
        ::fexecve(fd, argv, environ);
#else
        struct stat st {};
        if (::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == device
            && quint64(st.st_ino) == inode)
            ::execve(name, argv, environ);
        else
            errno = ESTALE;
#endif
    }
    const int error = errno;
    const ssize_t written = ::write(report, &error, sizeof error);
    Q_UNUSED(written)
    ::_exit(127);
}
#endif
} // namespace

InstallerFile::~InstallerFile()
{
    closeHandles();
}

#ifdef Q_OS_UNIX

namespace {
// What a record says: the folder, and the installer made in it.
struct Record {
    quint64 folderDevice = 0;
    quint64 folderInode = 0;
    QByteArray fileName;
    quint64 fileDevice = 0;
    quint64 fileInode = 0;
};

QByteArray recordText(const Record &r)
{
    return QByteArray(kRecordTag) + "\nfolder " + QByteArray::number(r.folderDevice) + ' '
           + QByteArray::number(r.folderInode) + "\nfile " + QByteArray::number(r.fileDevice) + ' '
           + QByteArray::number(r.fileInode) + ' ' + r.fileName.toHex() + '\n';
}

// The record in `text`; false unless it is exactly as recordText() writes one.
bool parseRecord(const QByteArray &text, Record &r)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 4 || lines.at(0) != kRecordTag || !lines.at(3).isEmpty())
        return false;
    const QList<QByteArray> folder = lines.at(1).split(' ');
    const QList<QByteArray> file = lines.at(2).split(' ');
    if (folder.size() != 3 || folder.at(0) != "folder" || file.size() != 4 || file.at(0) != "file")
        return false;
    bool ok[4] = {};
    r.folderDevice = folder.at(1).toULongLong(&ok[0]);
    r.folderInode = folder.at(2).toULongLong(&ok[1]);
    r.fileDevice = file.at(1).toULongLong(&ok[2]);
    r.fileInode = file.at(2).toULongLong(&ok[3]);
    r.fileName = QByteArray::fromHex(file.at(3));
    return ok[0] && ok[1] && ok[2] && ok[3] && !r.fileName.isEmpty() && !r.fileName.contains('/')
           && r.fileName.toHex() == file.at(3) && r.fileName != kRecordName;
}

bool sameFile(const struct stat &st, quint64 device, quint64 inode)
{
    return quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
}

// Removes the earlier download `name` inside the folder `parentFd` when it is
// one: see removeEarlier().
void removeEarlierFolder(int parentFd, const QByteArray &name)
{
    // A folder of this user, by this name, never through a link.
    struct stat folder {};
    if (::fstatat(parentFd, name.constData(), &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode)
        || folder.st_uid != ::geteuid())
        return;
    const int folderFd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return;
    struct stat opened {};
    if (::fstat(folderFd, &opened) != 0 || !sameFile(opened, quint64(folder.st_dev), quint64(folder.st_ino))) {
        ::close(folderFd);
        return;
    }
    // Its record: a regular file of this user with no other name, not locked by
    // a download still running, that names this very folder. A copy of a
    // program's folder, or a record copied into another folder, names a folder
    // it is not in.
    const int recordFd = ::openat(folderFd, kRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat record {};
    Record r;
    bool ours = recordFd >= 0 && ::fstat(recordFd, &record) == 0 && S_ISREG(record.st_mode)
                && record.st_uid == ::geteuid() && record.st_nlink == 1 && record.st_size <= kRecordMaxSize
                && ::flock(recordFd, LOCK_EX | LOCK_NB) == 0;
    if (ours) {
        QByteArray text(kRecordMaxSize + 1, Qt::Uninitialized);
        ssize_t n = 0;
        do
            n = ::pread(recordFd, text.data(), size_t(text.size()), 0);
        while (n < 0 && errno == EINTR);
        ours = n > 0 && n <= kRecordMaxSize && parseRecord(text.left(int(n)), r)
               && sameFile(opened, r.folderDevice, r.folderInode);
    }
    if (ours) {
        // The installer and the record, each only while its name still leads to
        // the file made then; then the folder, which goes only when empty.
        struct stat st {};
        if (::fstatat(folderFd, r.fileName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && sameFile(st, r.fileDevice, r.fileInode))
            ::unlinkat(folderFd, r.fileName.constData(), 0);
        if (::fstatat(folderFd, kRecordName, &st, AT_SYMLINK_NOFOLLOW) == 0
            && sameFile(st, quint64(record.st_dev), quint64(record.st_ino)))
            ::unlinkat(folderFd, kRecordName, 0);
        if (::fstatat(parentFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
            && sameFile(st, r.folderDevice, r.folderInode))
            ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR);
    }
    if (recordFd >= 0)
        ::close(recordFd);
    ::close(folderFd);
}
} // namespace

void InstallerFile::removeEarlier(const QString &downloadFolder)
{
    // Only a folder this program made is removed, and only what it made in it.
    // A name formed like a download's proves nothing: the folder must hold a
    // record that the download created exclusively in it and that names that
    // folder's own device and inode, and the files removed are those the record
    // names with their device and inode. Links are never followed: a link named
    // like a download's folder stays, and so does what it leads to.
    const QByteArray dir = QFile::encodeName(downloadFolder);
    const int parentFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (parentFd < 0)
        return;
    QList<QByteArray> names;
    const int listFd = ::fcntl(parentFd, F_DUPFD_CLOEXEC, 0);
    if (DIR *listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr) {
        while (const struct dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (isFolderName(name))
                names << name;
        }
        ::closedir(listing);
    } else if (listFd >= 0) {
        ::close(listFd);
    }
    for (const QByteArray &name : names)
        removeEarlierFolder(parentFd, name);
    ::close(parentFd);
}

InstallerFile::Created InstallerFile::create(const QString &downloadFolder, const QString &fileName)
{
    closeHandles();
    m_folderName.clear();
    m_fileName.clear();
    m_path.clear();
    m_folderPath.clear();
    m_error.clear();

    // A folder or a file that cannot be made for a reason other than permission
    // (a full disk, a read-only one, no descriptor left) is told in the system's
    // words; what this call made before goes again.
    const auto fail = [this](int error) {
        m_error = creationError(error);
        remove();
        return Created::Failed;
    };

    // The download folder itself: never a link (it could lead anywhere), made
    // when it is missing.
    const QByteArray dir = QFile::encodeName(downloadFolder);
    if (isLink(dir))
        return Created::FolderIsLink;
    if (!makePath(dir))
        return fail(errno);
    m_parentFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (m_parentFd < 0) {
        const int error = errno;
        return isLink(dir) ? Created::FolderIsLink : fail(error);
    }

    // A new folder for this download alone, under a name nobody could know
    // before: only a folder made here and now is taken.
    QByteArray folderName;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && folderName.isEmpty(); ++attempt) {
        const QByteArray name = QFile::encodeName(randomFolderName());
        if (::mkdirat(m_parentFd, name.constData(), S_IRWXU) == 0)
            folderName = name;
        else if ((error = errno) != EEXIST)
            break;
    }
    if (folderName.isEmpty())
        return fail(error);
    // Known by its device and inode from here on, when it is a folder of this
    // user: a failure below removes it, and only it.
    struct stat st {};
    if (::fstatat(m_parentFd, folderName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid()) {
        m_folderName = folderName;
        m_folderId = {quint64(st.st_dev), quint64(st.st_ino)};
    }
    // Opened by its name relative to the download folder and checked: that very
    // folder, which gets mode 0700 whatever the umask made of it.
    m_folderFd = ::openat(m_parentFd, folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (m_folderFd < 0 || ::fstat(m_folderFd, &st) != 0)
        return fail(errno);
    if (m_folderName.isEmpty() || !sameFile(st, m_folderId.device, m_folderId.inode))
        return fail(0);
    if (::fchmod(m_folderFd, S_IRWXU) != 0)
        return fail(errno);
    m_folderPath = QDir(downloadFolder).absoluteFilePath(QFile::decodeName(folderName));

    // The record, locked until this download ends, and the installer: new
    // regular files, for this user alone (0600 whatever the umask) until the
    // installer is started; -1 with errno set when one cannot be made.
    const auto createFile = [this](const QByteArray &name, Identity &id) {
        const int fd = ::openat(m_folderFd, name.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            return -1;
        struct stat made {};
        if (::fstat(fd, &made) == 0 && S_ISREG(made.st_mode) && ::fchmod(fd, S_IRUSR | S_IWUSR) == 0) {
            id = {quint64(made.st_dev), quint64(made.st_ino)};
            return fd;
        }
        const int error = errno;
        ::close(fd);
        if (S_ISREG(made.st_mode))
            ::unlinkat(m_folderFd, name.constData(), 0);
        errno = error;
        return -1;
    };
    // Locked before anything is written to it: a removeEarlier() that opened it
    // first finds it empty and lets go at once.
    m_recordFd = createFile(kRecordName, m_recordId);
    int locked = -1;
    if (m_recordFd >= 0) {
        do
            locked = ::flock(m_recordFd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
    }
    if (locked != 0)
        return fail(errno);
    const QByteArray name = QFile::encodeName(fileName);
    if (name.isEmpty() || name == kRecordName)
        return fail(0);
    m_writeFd = createFile(name, m_fileId);
    if (m_writeFd < 0)
        return fail(errno);
    m_fileName = name;
    m_path = QDir(m_folderPath).absoluteFilePath(fileName);
    const QByteArray record = recordText({m_folderId.device, m_folderId.inode, name, m_fileId.device, m_fileId.inode});
    if (!writeAll(m_recordFd, record.constData(), size_t(record.size()))) {
        m_error = systemError(errno);
        remove();
        m_path.clear();
        return Created::Failed;
    }
    return Created::Opened;
}

bool InstallerFile::isOpen() const
{
    return m_writeFd >= 0;
}

bool InstallerFile::write(const QByteArray &bytes)
{
    if (m_writeFd < 0) {
        m_error = systemError(EBADF);
        return false;
    }
    if (writeAll(m_writeFd, bytes.constData(), size_t(bytes.size())))
        return true;
    m_error = systemError(errno);
    return false;
}

bool InstallerFile::finishWriting()
{
    // Nothing is buffered here; a file system that writes late (NFS) reports a
    // lost write at the close.
    if (m_writeFd < 0)
        return true;
    const int result = ::close(m_writeFd);
    m_writeFd = -1;
    if (result != 0 && errno != EINTR) {
        m_error = systemError(errno);
        return false;
    }
    return true;
}

void InstallerFile::close()
{
    if (m_writeFd >= 0)
        ::close(m_writeFd);
    m_writeFd = -1;
}

QString InstallerFile::checkedSha256()
{
    if (m_checkedFd >= 0) {
        ::close(m_checkedFd);
        m_checkedFd = -1;
    }
    close();
    if (m_folderFd < 0 || m_fileName.isEmpty())
        return QString();
    // Read-only: a file open for writing anywhere cannot be executed (ETXTBSY).
    const int fd = ::openat(m_folderFd, m_fileName.constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        m_error = systemError(errno);
        return QString();
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !sameFile(st, m_fileId.device, m_fileId.inode)) {
        ::close(fd);
        m_error = QStringLiteral("not the file written");
        return QString();
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = systemError(errno);
            ::close(fd);
            return QString();
        }
        if (n == 0)
            break;
        hash.addData(buffer.constData(), int(n));
    }
    m_checkedFd = fd;
    return QString::fromLatin1(hash.result().toHex());
}

bool InstallerFile::start(const QStringList &arguments)
{
    if (m_checkedFd < 0 || m_folderFd < 0) {
        m_error = QStringLiteral("not checked");
        return false;
    }
    // Executable for this user only, set on the checked handle itself.
    if (::fchmod(m_checkedFd, S_IRWXU) != 0) {
        m_error = systemError(errno);
        return false;
    }
    // argv[0] is the name in the folder the installer runs in, not a path
    // through the download folder's name: what is renamed there after the check
    // never changes the file that argv[0] leads to.
    QList<QByteArray> texts{m_fileName};
    for (const QString &argument : arguments)
        texts << argument.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // The exec reports a failure through this pipe; a successful exec closes it.
    int report[2];
#ifdef __linux__
    if (::pipe2(report, O_CLOEXEC) != 0) {
#else
    if (::pipe(report) != 0 || ::fcntl(report[0], F_SETFD, FD_CLOEXEC) != 0
        || ::fcntl(report[1], F_SETFD, FD_CLOEXEC) != 0) {
#endif
        m_error = systemError(errno);
        return false;
    }
    // Detached: the child starts a session of its own, forks the installer and
    // ends at once, so the installer is nobody's child here and never waited for.
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        const pid_t installer = ::fork();
        if (installer == 0)
            execChecked(m_checkedFd, m_folderFd, m_fileName.constData(), m_fileId.device, m_fileId.inode,
                        argv.data(), report[1]);
        if (installer < 0) {
            const int error = errno;
            const ssize_t written = ::write(report[1], &error, sizeof error);
            Q_UNUSED(written)
        }
        ::_exit(0);
    }
    const int forkError = errno;
    ::close(report[1]);
    int error = 0;
    ssize_t n = 0;
    if (child > 0) {
        do
            n = ::read(report[0], &error, sizeof error);
        while (n < 0 && errno == EINTR);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    if (child < 0) {
        m_error = systemError(forkError);
        return false;
    }
    if (n != 0) {
        m_error = n == sizeof error ? systemError(error) : QStringLiteral("start failed");
        return false;
    }
    return true;
}

void InstallerFile::remove()
{
    close();
    struct stat st {};
    if (m_folderFd >= 0 && !m_fileName.isEmpty()
        && ::fstatat(m_folderFd, m_fileName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && sameFile(st, m_fileId.device, m_fileId.inode))
        ::unlinkat(m_folderFd, m_fileName.constData(), 0);
    if (m_folderFd >= 0 && m_recordFd >= 0
        && ::fstatat(m_folderFd, kRecordName, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && sameFile(st, m_recordId.device, m_recordId.inode))
        ::unlinkat(m_folderFd, kRecordName, 0);
    // Only while empty: whatever else was put into it stays, and so does the folder.
    if (m_parentFd >= 0 && !m_folderName.isEmpty()
        && ::fstatat(m_parentFd, m_folderName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && sameFile(st, m_folderId.device, m_folderId.inode))
        ::unlinkat(m_parentFd, m_folderName.constData(), AT_REMOVEDIR);
    closeHandles();
}

void InstallerFile::closeHandles()
{
    for (int *fd : {&m_writeFd, &m_checkedFd, &m_recordFd, &m_folderFd, &m_parentFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

#else // not Unix: the same steps by path

InstallerFile::Created InstallerFile::create(const QString &downloadFolder, const QString &fileName)
{
    closeHandles();
    m_path.clear();
    m_folderPath.clear();
    if (QFileInfo(downloadFolder).isSymLink())
        return Created::FolderIsLink;
    if (!QDir().mkpath(downloadFolder))
        return Created::Failed;
    QString folder;
    for (int attempt = 0; attempt < 100 && folder.isEmpty(); ++attempt) {
        const QString name = randomFolderName();
        if (QDir(downloadFolder).mkdir(name))
            folder = QDir(downloadFolder).absoluteFilePath(name);
    }
    if (folder.isEmpty())
        return Created::Failed;
    m_folderPath = folder;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_path = QDir(folder).absoluteFilePath(fileName);
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_path.clear();
        remove();
        return Created::Failed;
    }
    return Created::Opened;
}

QString InstallerFile::checkedSha256()
{
    m_file.close();
    m_checked = false;
    QFile file(m_path);
    if (m_path.isEmpty() || QFileInfo(m_path).isSymLink() || !file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    m_checked = true;
    return QString::fromLatin1(hash.result().toHex());
}

bool InstallerFile::start(const QStringList &arguments)
{
    if (!m_checked || QFileInfo(m_path).isSymLink()
        || !QFile::setPermissions(m_path, QFile::permissions(m_path) | QFile::ExeOwner | QFile::ExeUser)
        || !QProcess::startDetached(m_path, arguments, m_folderPath)) {
        m_error = QStringLiteral("start failed");
        return false;
    }
    return true;
}

void InstallerFile::remove()
{
    m_file.close();
    if (!m_path.isEmpty() && !QFileInfo(m_path).isSymLink())
        QFile::remove(m_path);
    if (!m_folderPath.isEmpty() && !QFileInfo(m_folderPath).isSymLink())
        QDir().rmdir(m_folderPath);
    m_checked = false;
}

void InstallerFile::closeHandles()
{
    m_file.close();
    m_checked = false;
}

// Without a file's device and inode, a folder of an earlier download cannot be
// told from a copy of one or from a folder named like one: all of them stay.
void InstallerFile::removeEarlier(const QString &downloadFolder)
{
    Q_UNUSED(downloadFolder)
}

bool InstallerFile::isOpen() const
{
    return m_file.isOpen();
}

bool InstallerFile::write(const QByteArray &bytes)
{
    if (m_file.write(bytes) == bytes.size())
        return true;
    m_error = m_file.errorString();
    return false;
}

bool InstallerFile::finishWriting()
{
    if (!m_file.flush()) {
        m_error = m_file.errorString();
        return false;
    }
    m_file.close();
    return true;
}

void InstallerFile::close()
{
    m_file.close();
}

#endif
