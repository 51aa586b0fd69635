/*
 * Asks a configured HTTPS update server whether a newer version exists and, if the user agrees,
 * downloads, verifies and starts the installer. checkForUpdate builds the request address
 * (resolveProductId, requestUrl) and waits for the reply in a local event loop bounded by the
 * update reply wait. It then hands the JSON body to parseUpdateReply, which stores the download
 * address and digest. downloadUpdate opens an InstallerFile in the first usable download folder
 * and streams the reply into it through httpReadyRead_slots, hashing as it goes;
 * httpFinished_slots checks status, length and digest before startInstaller asks and launches it.
 * failDownload, cancelDownload and abort all end through endDownload, which releases the installer
 * and reply and emits finished once per download.
 */
#include "update.h"

#include "installerfile.h"
#include "store/systemset.h"
#include "store/timing.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTimer>

UpdatePrompts::~UpdatePrompts() = default;

namespace {
// Path prefix of every check request; requestUrl appends the percent-encoded product id and the
// suffix "_64".
const char *const kUpdatePath = "/norvale/index.php/Home/Update/";
} // namespace

// The default exit handler leaves the application's event loops with the given code. m_manager, a
// child of this object, carries only downloads; the check uses a manager of its own on the stack.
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
    // A running download ends through abort and endDownload, emitting finished, before the members
    // go.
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
    // Without an installed busy check the program never counts as busy.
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
    // A failed lookup returns the given id unchanged and writes nothing.
    if (!findSystemSetting(QStringLiteral("Name"), stored, found))
        return given;
    // A stored value of only spaces counts as unset; a stored " X1 " gives "X1".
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
    // The id is encoded on its own, so a '/' or '?' in it stays inside the last path segment:
    // "A/B" becomes "A%2FB_64", and TolerantMode keeps the existing percent-encodings.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(productId));
    url.setPath(QLatin1String(kUpdatePath) + id + QStringLiteral("_64"), QUrl::TolerantMode);
    // A null query is turned into an empty but present one, so the query part is always set.
    url.setQuery(query.isNull() ? QString(QLatin1String("")) : query, QUrl::TolerantMode);
    return url;
}

QSslConfiguration Update::sslConfiguration() const
{
    // The configured PEM authorities are added to the system store, never replacing it; an
    // unreadable or empty file is logged and leaves only the system authorities trusted.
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
    // One check at a time, and none while a download runs; a refused call returns without emitting
    // finished.
    if (m_checking || m_reply)
        return;
    m_checking = true;
    // Cleared so an abort aimed at an earlier check does not cancel this one.
    m_aborted = false;

    const QUrl url = requestUrl(resolveProductId(productId), query);
    // A local manager; its reply is deleted below, before the manager leaves scope.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    QNetworkReply *reply = manager.get(request);
    // Held in a QPointer so abort() can reach the reply while the loop below runs, and sees null
    // once it is deleted.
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
    // A reply that is already finished would never signal again, so the loop runs only while it is
    // pending.
    if (!reply->isFinished())
        loop.exec();
    // Still pending means the timer ended the wait; the abort makes the reply report an error, so
    // the body read below stays empty.
    if (!reply->isFinished()) {
        qDebug() << "更新服务器无应答：" << url.toString();
        reply->abort();
    }
    const bool replied = reply->error() == QNetworkReply::NoError;
    const QByteArray body = replied ? reply->readAll() : QByteArray();
    if (!replied)
        qDebug() << "更新查询失败：" << reply->errorString();
    // Deleted on every path; m_checkReply becomes null with it.
    delete reply;
    // The nested loop may have run code that deleted this object; the guarded pointer tells
    // whether members may still be touched.
    if (!self)
        return;
    m_checking = false;
    // An abort during the wait shows no message, only finished.
    if (m_aborted) {
        emit finished();
        return;
    }

    QString message;
    // A failed parse still sets a message (no connection, or already the latest version), which is
    // shown as plain information.
    if (parseUpdateReply(body, message)) {
        if (m_prompts->offerDownload(m_title, message, tr("下载"), tr("取消")))
            downloadUpdate();
    } else {
        m_prompts->inform(m_title, message);
    }
    // When the user accepted and a download began, finished comes later from endDownload instead;
    // otherwise the check ends here.
    if (!m_reply)
        emit finished();
}

bool Update::parseUpdateReply(const QByteArray &body, QString &message)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // An empty body, invalid JSON or a reply that is not an object all count as a failed
    // connection.
    if (body.isEmpty() || error.error != QJsonParseError::NoError || !document.isObject()) {
        message = tr("服务器连接失败！");
        return false;
    }
    const QJsonObject object = document.object();
    // An object with two keys or fewer is taken as "no newer version"; only larger objects are
    // read for the fields below.
    if (object.size() <= 2) {
        message = tr("当前已是最新版本！");
        return false;
    }
    // Each field is read through QVariant, so a number and a string both come out as text; a
    // missing key gives an empty string.
    const auto text = [&object](const char *key) { return object.value(QLatin1String(key)).toVariant().toString(); };
    const QString latestVersion = text("latestVersion");
    const QString updateContent = text("updateContent");
    // Both are kept for downloadUpdate; the digest is trimmed and lower-cased to compare with the
    // lowercase hex computed from the received bytes.
    m_downloadUrl = text("updateFileUrl");
    m_sha256 = text("sha256").trimmed().toLower();
    message = tr("有新版：") + latestVersion + tr("，是否更新？\n更新内容：\n") + updateContent;
    return true;
}

int Update::progressPercent(qint64 received, qint64 total)
{
    // With no known total (0, or no length header) the result is -1, and the caller leaves the bar
    // as it is.
    if (total <= 0)
        return -1;
    // Computed in 64 bits and capped at 100 for a server that sends more than it announced: 150 of
    // 200 bytes gives 75, and 250 of 200 gives 100.
    return int(qMin<qint64>(received * 100 / total, 100));
}

QString Update::downloadFileName(const QUrl &url)
{
    QString name = url.fileName(QUrl::FullyDecoded);
    // A decoded name may still carry separators ("%2F", "%5C"): keep the last part only.
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (cut >= 0)
        name = name.mid(cut + 1);
    // A name holding any control character, including a decoded line break, is refused entirely.
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return QString();
    // These would name the folder itself or its parent, so they are refused as well.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

QStringList Update::downloadFolders() const
{
    // A configured folder is the only one tried; otherwise the folder beside the program comes
    // first and the per-user data folder second.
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
    // Only one download at a time.
    if (m_reply)
        return;
    // Refused while busy, with a hint; nothing is written.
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
    // The address must be https and on exactly the configured host, compared case-insensitively;
    // any other host, or an http address, is refused and the raw address is shown.
    if (!url.isValid() || url.scheme() != QLatin1String("https")
        || url.host().compare(m_config.host, Qt::CaseInsensitive) != 0) {
        qDebug() << "拒绝下载地址：" << m_downloadUrl;
        m_prompts->inform(m_title, tr("下载地址无效：") + m_downloadUrl);
        return;
    }

    // An empty name skips the folders entirely, so the dialog below reports missing write
    // permission.
    const QString name = downloadFileName(url);
    auto installer = std::make_unique<InstallerFile>();
    QString refusal; // why the first folder that had a reason of its own refused
    if (!name.isEmpty()) {
        // One download at a time on disk: what earlier downloads left (also
        // before the program last started) goes before a new one is made.
        const QStringList folders = downloadFolders();
        for (const QString &folder : folders)
            InstallerFile::removeEarlier(folder);
        for (const QString &folder : folders) {
            // The first folder where the file opens wins; a later folder is tried only when every
            // earlier one refused.
            const InstallerFile::Created created = installer->create(folder, name);
            if (created == InstallerFile::Created::Opened)
                break;
            // A linked folder is refused. The first such reason, or the first write error that has
            // a text, is what the user sees when no folder works.
            if (created == InstallerFile::Created::FolderIsLink) {
                qDebug() << "下载目录是链接：" << folder;
                if (refusal.isEmpty())
                    refusal = tr("下载目录是链接，不能写入：") + QDir::toNativeSeparators(folder);
            } else {
                qDebug() << "下载目录不可写：" << folder << installer->errorString();
                if (refusal.isEmpty() && !installer->errorString().isEmpty())
                    refusal = tr("下载失败：") + tr("写入文件失败：") + installer->errorString();
            }
        }
    }
    // No open file means no folder worked: the first recorded reason is shown, or the generic
    // write-permission text when none was recorded.
    if (!installer->isOpen()) {
        m_prompts->inform(m_title, refusal.isEmpty() ? tr("当前软件无写入权限！") : refusal);
        return;
    }
    // Ownership moves to the member only once a file is open, so a failed attempt leaves no
    // installer behind.
    m_installer = std::move(installer);
    m_filePath = m_installer->path();

    // Per-download state is reset before the request, since the slots read it as data arrives; the
    // hash restarts so the digest covers this transfer only.
    m_cancelled = false;
    m_sizeKnown = false;
    m_totalSize = 0;
    m_received = 0;
    m_hash.reset();
    // Cancelling in the progress dialog runs cancelDownload.
    m_prompts->showProgress(tr("下载"), tr("下载中..."), tr("取消"), [this] { cancelDownload(); });

    QNetworkRequest request(url);
    request.setSslConfiguration(sslConfiguration());
    // The download uses the long-lived manager and the same certificate authorities as the check;
    // data and the end arrive through the two slots.
    m_reply = m_manager->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &Update::httpReadyRead_slots);
    connect(m_reply, &QNetworkReply::finished, this, &Update::httpFinished_slots);
}

void Update::httpReadyRead_slots()
{
    if (!m_reply)
        return;
    const QByteArray bytes = m_reply->readAll();
    // Content-Length is read once, on the first chunk. A missing, unparsable or zero length leaves
    // the total at 0, so progress stays hidden and the length check at the end is skipped.
    if (!m_sizeKnown) {
        bool ok = false;
        const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        m_totalSize = ok && length > 0 ? length : 0;
        qDebug() << "文件大小：" << m_totalSize;
        m_sizeKnown = true;
    }
    // After a cancel or failure the bytes are still drained from the reply but dropped.
    if (m_cancelled || !m_installer || !m_installer->isOpen())
        return;
    // A failed write ends the download through failDownload, which removes the partial file.
    if (!m_installer->write(bytes)) {
        failDownload(tr("写入文件失败：") + m_installer->errorString());
        return;
    }
    // Only bytes actually written are hashed and counted, so both describe the file on disk.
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
    // Bytes still buffered when finished arrives go through the read slot, so the hash and count
    // are complete before the checks.
    if (!m_cancelled && m_reply->bytesAvailable() > 0)
        httpReadyRead_slots();
    // A cancelled or failed download only ends here; nothing is checked or started.
    if (m_cancelled || !m_installer) {
        endDownload();
        return;
    }

    // Only a complete, successful transfer is ever started.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any status other than 200 fails, redirects and partial content included; with no status at
    // all, such as a network error, the reply's error text is shown instead.
    if (status != 200) {
        failDownload(status > 0 ? QStringLiteral("HTTP %1").arg(status) : m_reply->errorString());
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        failDownload(m_reply->errorString());
        return;
    }
    // With a known length the byte count must match: 900 of 1000 bytes fails, and the file is
    // removed.
    if (m_totalSize > 0 && m_received != m_totalSize) {
        failDownload(tr("文件不完整（%1 / %2 字节）").arg(m_received).arg(m_totalSize));
        return;
    }
    // Ends the writing before the read-back; a failure here counts as a write failure.
    if (!m_installer->finishWriting()) {
        failDownload(tr("写入文件失败：") + m_installer->errorString());
        return;
    }
    // The file is read back through a new read-only handle on the file written
    // here: it must hold exactly the bytes received, and those must match the
    // announced digest. That handle stays open and is what startInstaller runs.
    const QString content = m_installer->checkedSha256();
    const QString received = QString::fromLatin1(m_hash.result().toHex());
    // The read-back must give a digest that equals the hash of the received bytes, and also the
    // announced sha256 when the server sent one; a missing announced digest skips only that last
    // comparison.
    if (content.isEmpty() || content != received || (!m_sha256.isEmpty() && content != m_sha256)) {
        qDebug() << "下载文件校验失败：" << m_filePath << m_installer->errorString();
        m_installer->remove();
        m_prompts->closeProgress();
        m_prompts->inform(m_title, tr("下载的文件校验失败！"));
        endDownload();
        return;
    }
    // The progress dialog closes before the install question, and endDownload releases the
    // installer whether or not it started.
    m_prompts->closeProgress();
    startInstaller();
    endDownload();
}

void Update::startInstaller()
{
    // Answering no leaves the file where it is; endDownload afterwards closes its handle.
    if (!m_prompts->confirmInstall(m_title, tr("下载完成：") + QDir::toNativeSeparators(m_filePath)
                                                + tr("\n安装程序将启动，本程序随即退出。是否继续？")))
        return;
    if (!m_installer)
        return; // the download was ended while the question was open
    // Checked again after the question, since a calibration may have begun while it was open.
    if (isBusy()) {
        m_prompts->inform(m_title, tr("正在校准中！"));
        return;
    }
    // Starts the file through the handle it was checked with, not by its name:
    // what has been renamed or linked over the name since the check is never run.
    if (!m_installer->start({QStringLiteral("-style"), QStringLiteral("fusion")})) {
        qDebug() << "安装程序无法启动：" << m_filePath << m_installer->errorString();
        m_prompts->inform(m_title, tr("安装程序无法启动：") + QDir::toNativeSeparators(m_filePath));
        return;
    }
    // The exit handler runs only after the installer started; without a handler the program keeps
    // running.
    if (m_exit)
        m_exit(0);
}

void Update::failDownload(const QString &text)
{
    qDebug() << "下载失败：" << m_filePath << text;
    m_cancelled = true; // bytes that still arrive are dropped
    // The partial file is removed, unlike a user cancel, which keeps it.
    if (m_installer)
        m_installer->remove();
    m_prompts->closeProgress();
    m_prompts->inform(m_title, tr("下载失败：") + text);
    if (m_reply && !m_reply->isFinished())
        m_reply->abort(); // finishes through httpFinished_slots, which only ends the download
    // The check covers the case where the abort above already ended the download through
    // httpFinished_slots and cleared m_reply.
    if (m_reply)
        endDownload();
}

void Update::endDownload()
{
    m_installer.reset(); // closes its handles; the file stays unless it was removed
    m_prompts->closeProgress();
    // finished is emitted only while a reply is held, so each download emits it once however often
    // this runs.
    if (m_reply) {
        QNetworkReply *reply = m_reply;
        m_reply = nullptr;
        // Disconnected before deleteLater, so a late readyRead or finished from this reply never
        // reaches the slots.
        reply->disconnect(this);
        reply->deleteLater();
        emit finished();
    }
}

void Update::cancelDownload()
{
    // Ignored with no download or when already cancelled, so a second cancel does nothing.
    if (!m_reply || m_cancelled)
        return;
    qDebug() << "下载已取消：" << m_filePath;
    m_cancelled = true;
    m_prompts->closeProgress();
    if (m_installer)
        m_installer->close(); // the partial file stays, never made executable
    // An unfinished reply ends through its finished signal and httpFinished_slots; a finished one
    // never signals again, so it is ended here.
    if (!m_reply->isFinished())
        m_reply->abort();
    else
        endDownload();
}

void Update::abort()
{
    // Set first, so a check waiting in checkForUpdate sees it when its loop returns.
    m_aborted = true;
    // Aborting the check reply makes it finish, which ends the nested loop at once.
    if (m_checkReply && !m_checkReply->isFinished())
        m_checkReply->abort();
    if (m_reply) {
        m_cancelled = true;
        if (m_installer)
            m_installer->close();
        if (!m_reply->isFinished())
            m_reply->abort();
        // Unlike cancelDownload, ends the download right away instead of waiting for the reply's
        // finished signal.
        endDownload();
    } else if (m_prompts) {
        // With no download, a progress dialog that may still be shown is closed.
        m_prompts->closeProgress();
    }
}
