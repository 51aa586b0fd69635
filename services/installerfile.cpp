#include "installerfile.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

// Linux and the BSDs can execute an open file (fexecve); elsewhere the start
// falls back to the installer's path, checked right before the exec.
#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__)
#define DAQ_EXEC_OPEN_FILE 1
#endif
#else
#include <QProcess>
#endif

namespace {
// The name of a download's own folder: "update-" and ten random letters or digits.
QString randomFolderName()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString name = QStringLiteral("update-");
    for (int i = 0; i < 10; ++i)
        name += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return name;
}

#ifdef Q_OS_UNIX
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool isLink(const QByteArray &path)
{
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Runs in the started installer's process, after the fork: only calls that are
// safe there. Never returns; a failure is written to `report` as an errno value.
[[noreturn]] void execChecked(int fd, int folderFd, const char *path, quint64 device, quint64 inode,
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
        Q_UNUSED(path)
        Q_UNUSED(device)
        Q_UNUSED(inode)
        ::fexecve(fd, argv, environ);
#else
        struct stat st {};
        if (::lstat(path, &st) == 0 && S_ISREG(st.st_mode) && quint64(st.st_dev) == device
            && quint64(st.st_ino) == inode)
            ::execve(path, argv, environ);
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

InstallerFile::Created InstallerFile::create(const QString &downloadFolder, const QString &fileName)
{
    closeHandles();
    m_folderName.clear();
    m_fileName.clear();
    m_path.clear();
    m_folderPath.clear();

    // The download folder itself: never a link (it could lead anywhere), made
    // when it is missing.
    const QByteArray dir = QFile::encodeName(downloadFolder);
    if (isLink(dir))
        return Created::FolderIsLink;
    if (!QDir().mkpath(downloadFolder))
        return Created::Failed;
    m_parentFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (m_parentFd < 0)
        return isLink(dir) ? Created::FolderIsLink : Created::Failed;

    // A new folder for this download alone, under a name nobody could know
    // before: only a folder made here and now is taken.
    QByteArray folderName;
    for (int attempt = 0; attempt < 100 && folderName.isEmpty(); ++attempt) {
        const QByteArray name = QFile::encodeName(randomFolderName());
        if (::mkdirat(m_parentFd, name.constData(), S_IRWXU) == 0)
            folderName = name;
        else if (errno != EEXIST)
            break;
    }
    if (folderName.isEmpty()) {
        closeHandles();
        return Created::Failed;
    }
    // Opened by its name relative to the download folder and checked: a folder of
    // this user, which gets mode 0700 whatever the umask made of it.
    m_folderFd = ::openat(m_parentFd, folderName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (m_folderFd < 0 || ::fstat(m_folderFd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || ::fchmod(m_folderFd, S_IRWXU) != 0) {
        closeHandles();
        return Created::Failed;
    }
    m_folderName = folderName;
    m_folderId = {quint64(st.st_dev), quint64(st.st_ino)};
    m_folderPath = QDir(downloadFolder).absoluteFilePath(QFile::decodeName(folderName));

    // The installer: a new regular file, for this user alone until it is started.
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::openat(m_folderFd, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        remove();
        return Created::Failed;
    }
    m_fileName = name;
    m_fileId = {quint64(st.st_dev), quint64(st.st_ino)};
    m_path = QDir(m_folderPath).absoluteFilePath(fileName);
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        remove();
        return Created::Failed;
    }
    return Created::Opened;
}

QString InstallerFile::checkedSha256()
{
    if (m_checkedFd >= 0) {
        ::close(m_checkedFd);
        m_checkedFd = -1;
    }
    m_file.close();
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
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || quint64(st.st_dev) != m_fileId.device
        || quint64(st.st_ino) != m_fileId.inode) {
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
    const QByteArray path = QFile::encodeName(m_path);
    QList<QByteArray> texts{path};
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
            execChecked(m_checkedFd, m_folderFd, path.constData(), m_fileId.device, m_fileId.inode, argv.data(),
                        report[1]);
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
    m_file.close();
    struct stat st {};
    if (m_folderFd >= 0 && !m_fileName.isEmpty()
        && ::fstatat(m_folderFd, m_fileName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
        && quint64(st.st_dev) == m_fileId.device && quint64(st.st_ino) == m_fileId.inode)
        ::unlinkat(m_folderFd, m_fileName.constData(), 0);
    // Only while empty: whatever else was put into it stays, and so does the folder.
    if (m_parentFd >= 0 && !m_folderName.isEmpty()
        && ::fstatat(m_parentFd, m_folderName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)
        && quint64(st.st_dev) == m_folderId.device && quint64(st.st_ino) == m_folderId.inode)
        ::unlinkat(m_parentFd, m_folderName.constData(), AT_REMOVEDIR);
    closeHandles();
}

void InstallerFile::closeHandles()
{
    m_file.close();
    for (int *fd : {&m_checkedFd, &m_folderFd, &m_parentFd}) {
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

#endif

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
