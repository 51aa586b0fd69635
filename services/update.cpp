#include "update.h"

#include "store/systemset.h"
#include "store/timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

UpdatePrompts::~UpdatePrompts() = default;

namespace {
const char *const kUpdatePath = "/norvale/index.php/Home/Update/";

// How a download folder took the installer's file.
enum class Created { Opened, FolderIsLink, NameIsFolder, Failed };

// Creates `path`, an entry of `folder`, as a new regular file and opens it in
// `file` for writing; `device` and `inode` receive the file's identity. The
// folder is made when it is missing; one that is itself a link is not written
// to. Whatever else has the file's name goes first: a link itself, never what
// it leads to, and an empty folder; a folder with contents is the user's and
// stays.
Created createInstallerFile(const QString &folder, const QString &path, QFile &file, quint64 &device,
                            quint64 &inode)
{
#ifdef Q_OS_UNIX
    const QByteArray dir = QFile::encodeName(folder);
    struct stat st {};
    if (::lstat(dir.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return Created::FolderIsLink;
    if (!QDir().mkpath(folder) || ::lstat(dir.constData(), &st) != 0)
        return Created::Failed;
    if (S_ISLNK(st.st_mode))
        return Created::FolderIsLink;
    if (!S_ISDIR(st.st_mode))
        return Created::Failed;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            if (::rmdir(name.constData()) != 0)
                return errno == ENOTEMPTY || errno == EEXIST ? Created::NameIsFolder : Created::Failed;
        } else if (::unlink(name.constData()) != 0) {
            return Created::Failed;
        }
    }
    // Only a file made here and now: an entry that appeared meanwhile makes this fail.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return Created::Failed;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Created::Failed;
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Created::Failed;
    }
    device = quint64(st.st_dev);
    inode = quint64(st.st_ino);
    return Created::Opened;
#else
    if (QFileInfo(folder).isSymLink())
        return Created::FolderIsLink;
    if (!QDir().mkpath(folder))
        return Created::Failed;
    const QFileInfo entry(path);
    if (entry.isDir() && !entry.isSymLink()) {
        if (!QDir().rmdir(path))
            return QDir(path).isEmpty() ? Created::Failed : Created::NameIsFolder;
    } else if (entry.exists() || entry.isSymLink()) {
        QFile::remove(path);
    }
    file.setFileName(path);
    device = inode = 0;
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ? Created::Opened : Created::Failed;
#endif
}

#ifdef Q_OS_UNIX
bool isFile(const struct stat &st, quint64 device, quint64 inode)
{
    return S_ISREG(st.st_mode) && quint64(st.st_dev) == device && quint64(st.st_ino) == inode;
}
#endif

// Makes the installer at `path` executable for its owner, provided the path
// still names the very file the download wrote.
bool makeInstallerExecutable(const QString &path, quint64 device, quint64 inode)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool own = ::fstat(fd, &st) == 0 && isFile(st, device, inode)
                     && ::fchmod(fd, (st.st_mode & 07777) | S_IXUSR) == 0;
    ::close(fd);
    return own;
#else
    Q_UNUSED(device)
    Q_UNUSED(inode)
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink()
           && QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
#endif
}
} // namespace

Update::Update(UpdatePrompts *prompts, const UpdateConfig &config, QObject *parent)
    : QObject(parent)
    , m_title(tr("提示"))
    , m_prompts(prompts)
    , m_config(config)
    , m_exit([](int code) { QCoreApplication::exit(code); })
    , m_manager(new QNetworkAccessManager(this))
{
}

Update::~Update()
{
    abort();
    qDebug() << "退出Update";
}

void Update::setBusyCheck(std::function<bool()> busy)
{
    m_busy = std::move(busy);
}

void Update::setExitHandler(std::function<void(int)> exitHandler)
{
    m_exit = std::move(exitHandler);
}

bool Update::isBusy() const
{
    return m_busy && m_busy();
}

QString Update::resolveProductId(const QString &given)
{
    // A row "Name" put into the database from outside names the product for
    // both programs (an empty value leaves the given one). Without it the check
    // leaves a row named after the program's own product id, so the two
    // programs sharing one database never take each other's rows.
    QString stored;
    bool found = false;
    if (!findSystemSetting(QStringLiteral("Name"), stored, found))
        return given;
    if (!found)
        insertSystemSettingIfMissing(given, QString(QLatin1String("")));
    else if (!stored.trimmed().isEmpty())
        return stored.trimmed();
    return given;
}

QUrl Update::requestUrl(const QString &productId, const QString &query) const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_config.host);
    url.setPort(m_config.port);
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(productId));
    url.setPath(QLatin1String(kUpdatePath) + id + QStringLiteral("_64"), QUrl::TolerantMode);
    url.setQuery(query.isNull() ? QString(QLatin1String("")) : query, QUrl::TolerantMode);
    return url;
}

QSslConfiguration Update::sslConfiguration() const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    if (!m_config.caFile.isEmpty()) {
        const QList<QSslCertificate> own = QSslCertificate::fromPath(m_config.caFile, QSsl::Pem);
        if (own.isEmpty())
            qDebug() << "更新证书文件无效：" << m_config.caFile;
        ssl.setCaCertificates(QSslConfiguration::systemCaCertificates() + own);
    }
    return ssl;
}

void Update::checkForUpdate(const QString &productId, const QString &query)
{
    if (m_checking || m_reply)
        return;
    m_checking = true;
    m_aborted = false;

    const QUrl url = requestUrl(resolveProductId(productId), query);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    QNetworkReply *reply = manager.get(request);
    m_checkReply = reply;

    // Wait with events processed, but never longer than the reply wait; abort()
    // (the About dialog closing) ends the wait at once.
    QPointer<Update> self(this);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(int(Timing::ms(Timing::UpdateReplyWait)));
    if (!reply->isFinished())
        loop.exec();
    if (!reply->isFinished()) {
        qDebug() << "更新服务器无应答：" << url.toString();
        reply->abort();
    }
    const bool replied = reply->error() == QNetworkReply::NoError;
    const QByteArray body = replied ? reply->readAll() : QByteArray();
    if (!replied)
        qDebug() << "更新查询失败：" << reply->errorString();
    delete reply;
    if (!self)
        return;
    m_checking = false;
    if (m_aborted) {
        emit finished();
        return;
    }

    QString message;
    if (parseUpdateReply(body, message)) {
        if (m_prompts->offerDownload(m_title, message, tr("下载"), tr("取消")))
            downloadUpdate();
    } else {
        m_prompts->inform(m_title, message);
    }
    if (!m_reply)
        emit finished();
}

bool Update::parseUpdateReply(const QByteArray &body, QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (body.isEmpty() || error.error != QJsonParseError::NoError || !document.isObject()) {
        message = tr("服务器连接失败！");
        return false;
    }
    const QJsonObject object = document.object();
    if (object.size() <= 2) {
        message = tr("当前已是最新版本！");
        return false;
    }
    const auto text = [&object](const char *key) { return object.value(QLatin1String(key)).toVariant().toString(); };
    const QString latestVersion = text("latestVersion");
    const QString updateContent = text("updateContent");
    m_downloadUrl = text("updateFileUrl");
    m_sha256 = text("sha256").trimmed().toLower();
    message = tr("有新版：") + latestVersion + tr("，是否更新？\n更新内容：\n") + updateContent;
    return true;
}

int Update::progressPercent(qint64 received, qint64 total)
{
    if (total <= 0)
        return -1;
    return int(qMin<qint64>(received * 100 / total, 100));
}

QString Update::downloadFileName(const QUrl &url)
{
    QString name = url.fileName(QUrl::FullyDecoded);
    // A decoded name may still carry separators ("%2F", "%5C"): keep the last part only.
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QString();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QStringList Update::downloadFolders() const
{
    if (!m_config.downloadDirectory.isEmpty())
        return {m_config.downloadDirectory};
    QStringList folders{QCoreApplication::applicationDirPath() + QStringLiteral("/Download")};
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!own.isEmpty())
        folders << own + QStringLiteral("/Download");
    return folders;
}

void Update::downloadUpdate()
{
    if (m_reply)
        return;
    if (isBusy()) {
        m_prompts->inform(m_title, tr("正在校准中！"));
        return;
    }
    if (m_downloadUrl.trimmed().isEmpty()) {
        m_prompts->inform(m_title, tr("下载地址为空！"));
        return;
    }
    QString address = m_downloadUrl.trimmed();
    if (!address.contains(QLatin1String("://")))
        address.prepend(QStringLiteral("https://"));
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https")
        || url.host().compare(m_config.host, Qt::CaseInsensitive) != 0) {
        qDebug() << "拒绝下载地址：" << m_downloadUrl;
        m_prompts->inform(m_title, tr("下载地址无效：") + m_downloadUrl);
        return;
    }

    const QString name = downloadFileName(url);
    auto file = std::make_unique<QFile>();
    QString path;
    QString refusal; // why the first folder that had a reason of its own refused
    if (!name.isEmpty()) {
        for (const QString &folder : downloadFolders()) {
            path = QDir(folder).absoluteFilePath(name);
            const Created created = createInstallerFile(folder, path, *file, m_fileDevice, m_fileInode);
            if (created == Created::Opened)
                break;
            if (created == Created::FolderIsLink) {
                qDebug() << "下载目录是链接：" << folder;
                if (refusal.isEmpty())
                    refusal = tr("下载目录是链接，不能写入：") + QDir::toNativeSeparators(folder);
            } else if (created == Created::NameIsFolder) {
                qDebug() << "下载目录中已有同名文件夹：" << path;
                if (refusal.isEmpty())
                    refusal = tr("下载目录中已有同名文件夹：") + QDir::toNativeSeparators(path);
            } else {
                qDebug() << "下载目录不可写：" << folder;
            }
        }
    }
    if (!file->isOpen()) {
        m_prompts->inform(m_title, refusal.isEmpty() ? tr("当前软件无写入权限！") : refusal);
        return;
    }
    m_file = file.release();
    m_file->setParent(this);
    m_filePath = path;

    m_cancelled = false;
    m_sizeKnown = false;
    m_totalSize = 0;
    m_received = 0;
    m_hash.reset();
    m_prompts->showProgress(tr("下载"), tr("下载中..."), tr("取消"), [this] { cancelDownload(); });

    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &Update::httpReadyRead_slots);
    connect(m_reply, &QNetworkReply::finished, this, &Update::httpFinished_slots);
}

void Update::httpReadyRead_slots()
{
    if (!m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    if (!m_sizeKnown) {
        bool ok = false;
        const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        m_totalSize = ok && length > 0 ? length : 0;
        qDebug() << "文件大小：" << m_totalSize;
        m_sizeKnown = true;
    }
    if (m_cancelled || !m_file || !m_file->isOpen())
        return;
    if (m_file->write(bytes) != bytes.size()) {
        failDownload(tr("写入文件失败：") + m_file->errorString());
        return;
    }
    m_hash.addData(bytes);
    m_received += bytes.size();
    const int percent = progressPercent(m_received, m_totalSize);
    if (percent >= 0)
        m_prompts->setProgress(percent);
}

void Update::httpFinished_slots()
{
    if (!m_reply)
        return;
    qDebug() << "下载完成:" << m_filePath;
    if (!m_cancelled && m_reply->bytesAvailable() > 0)
        httpReadyRead_slots();
    if (m_cancelled || !m_file) {
        endDownload();
        return;
    }

    // Only a complete, successful transfer is ever started.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) {
        failDownload(status > 0 ? QStringLiteral("HTTP %1").arg(status) : m_reply->errorString());
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        failDownload(m_reply->errorString());
        return;
    }
    if (m_totalSize > 0 && m_received != m_totalSize) {
        failDownload(tr("文件不完整（%1 / %2 字节）").arg(m_received).arg(m_totalSize));
        return;
    }
    if (!m_file->flush()) {
        failDownload(tr("写入文件失败：") + m_file->errorString());
        return;
    }
    m_file->close();
    if (!m_sha256.isEmpty() && QString::fromLatin1(m_hash.result().toHex()) != m_sha256) {
        qDebug() << "下载文件校验失败：" << m_filePath;
        removeOwnFile();
        m_prompts->closeProgress();
        m_prompts->inform(m_title, tr("下载的文件校验失败！"));
        endDownload();
        return;
    }
    m_prompts->closeProgress();
    startInstaller();
    endDownload();
}

void Update::startInstaller()
{
    if (!m_prompts->confirmInstall(m_title, tr("下载完成：") + QDir::toNativeSeparators(m_filePath)
                                                + tr("\n安装程序将启动，本程序随即退出。是否继续？")))
        return;
    if (isBusy()) {
        m_prompts->inform(m_title, tr("正在校准中！"));
        return;
    }
    // Only the file this download wrote and checked is started, never what has
    // taken its name since.
    if (!makeInstallerExecutable(m_filePath, m_fileDevice, m_fileInode)
        || !QProcess::startDetached(m_filePath, {QStringLiteral("-style"), QStringLiteral("fusion")},
                                    QFileInfo(m_filePath).absolutePath())) {
        qDebug() << "安装程序无法启动：" << m_filePath;
        m_prompts->inform(m_title, tr("安装程序无法启动：") + QDir::toNativeSeparators(m_filePath));
        return;
    }
    if (m_exit)
        m_exit(0);
}

void Update::failDownload(const QString &text)
{
    qDebug() << "下载失败：" << m_filePath << text;
    m_cancelled = true; // bytes that still arrive are dropped
    if (m_file) {
        m_file->close();
        removeOwnFile();
    }
    m_prompts->closeProgress();
    m_prompts->inform(m_title, tr("下载失败：") + text);
    if (m_reply && !m_reply->isFinished())
        m_reply->abort(); // finishes through httpFinished_slots, which only ends the download
    if (m_reply)
        endDownload();
}

// Removes the file this download wrote; whatever has taken its name since stays.
void Update::removeOwnFile()
{
#ifdef Q_OS_UNIX
    struct stat st {};
    const QByteArray name = QFile::encodeName(m_filePath);
    if (::lstat(name.constData(), &st) == 0 && isFile(st, m_fileDevice, m_fileInode))
        ::unlink(name.constData());
#else
    if (!QFileInfo(m_filePath).isSymLink())
        QFile::remove(m_filePath);
#endif
}

void Update::endDownload()
{
    if (m_file) {
        m_file->close();
        m_file->deleteLater();
        m_file = nullptr;
    }
    m_prompts->closeProgress();
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        reply->disconnect(this);
        reply->deleteLater();
        emit finished();
    }
}

void Update::cancelDownload()
{
    if (!m_reply || m_cancelled)
        return;
    qDebug() << "下载已取消：" << m_filePath;
    m_cancelled = true;
    m_prompts->closeProgress();
    if (m_file)
        m_file->close(); // the partial file stays
    if (!m_reply->isFinished())
        m_reply->abort();
    else
        endDownload();
}

void Update::abort()
{
    m_aborted = true;
    if (m_checkReply && !m_checkReply->isFinished())
        m_checkReply->abort();
    if (m_reply) {
        m_cancelled = true;
        if (m_file)
            m_file->close();
        if (!m_reply->isFinished())
            m_reply->abort();
        endDownload();
    } else if (m_prompts) {
        m_prompts->closeProgress();
    }
}
