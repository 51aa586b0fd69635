#include "fixtures.h"
#include "httpsserver.h"
#include "margins.h"
#include "testregistry.h"

#include "services/update.h"
#include "services/updateconfig.h"
#include "store/database.h"
#include "store/systemset.h"
#include "store/timing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <optional>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// What the update check showed, and how the "user" answers.
struct PromptLog {
    QStringList informs;
    QStringList offers;
    QStringList offerButtons;
    QStringList confirms;
    QString title;
    int progressShown = 0;
    int progressClosed = 0;
    QList<int> progress;
    bool offerAnswer = true;
    bool confirmAnswer = true;
    bool cancelOnFirstProgress = false;
    std::function<void()> cancel;
    std::function<void()> onProgress;    // runs at each progress step, after the bytes were written
    std::function<void()> beforeConfirm; // runs when the installer is ready to start
};

class FakePrompts : public UpdatePrompts
{
public:
    explicit FakePrompts(PromptLog &log) : m_log(log) {}
    void inform(const QString &title, const QString &text) override
    {
        m_log.title = title;
        m_log.informs << text;
    }
    bool offerDownload(const QString &title, const QString &text, const QString &download,
                       const QString &cancel) override
    {
        m_log.title = title;
        m_log.offers << text;
        m_log.offerButtons = QStringList{download, cancel};
        return m_log.offerAnswer;
    }
    bool confirmInstall(const QString &title, const QString &text) override
    {
        m_log.confirms << text;
        if (m_log.beforeConfirm)
            m_log.beforeConfirm();
        return m_log.confirmAnswer;
    }
    void showProgress(const QString &title, const QString &label, const QString &cancel,
                      std::function<void()> onCancel) override
    {
        ++m_log.progressShown;
        m_log.cancel = std::move(onCancel);
        m_showing = true;
    }
    void setProgress(int percent) override
    {
        m_log.progress << percent;
        if (m_log.onProgress)
            m_log.onProgress();
        if (m_log.cancelOnFirstProgress && m_log.cancel) {
            m_log.cancelOnFirstProgress = false;
            m_log.cancel();
        }
    }
    void closeProgress() override
    {
        if (m_showing)
            ++m_log.progressClosed;
        m_showing = false;
    }

private:
    PromptLog &m_log;
    bool m_showing = false;
};

// A program that writes its arguments into `mark`.
QByteArray markingProgram(const QString &mark)
{
    return "#!/bin/sh\necho \"$@\" > '" + mark.toUtf8() + "'\n";
}

// The permission bits of `path` (links not followed), or -1.
int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QJsonObject offer(const QString &url, const QString &sha256 = QString())
{
    QJsonObject o{{"latestVersion", "1.3.0"}, {"updateContent", "修正"}, {"updateFileUrl", url}};
    if (!sha256.isNull())
        o.insert("sha256", sha256);
    return o;
}

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString sha(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

const QString kCheckPath = "/norvale/index.php/Home/Update/Quorvex_64";
// The file beside the installer by which the program knows its download's folder again.
const QString kRecord = ".download-record";

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Everything in `folder`, hidden entries too, by name.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The names in `folder` formed like a download's folder, links included.
QStringList downloadNames(const QString &folder)
{
    return QDir(folder).entryList({"update-*"}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// `entries` of a snapshot without those of `name` and what is below it.
QStringList without(QStringList entries, const QString &name)
{
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&name](const QString &entry) {
                                     return entry.startsWith(name + ' ') || entry.startsWith(name + '/');
                                 }),
                  entries.end());
    return entries;
}

// Every entry below `root` (links not followed) with its kind, permissions and content.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = QDir(root).relativeFilePath(info.filePath()) + QLatin1Char(' ')
                        + QString::number(int(info.permissions()), 16);
        if (info.isSymLink()) {
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isFile()) {
            QFile f(info.filePath());
            entry += QStringLiteral(" ") + (f.open(QIODevice::ReadOnly) ? sha(f.readAll()) : QStringLiteral("?"));
        }
        entries << entry;
    }
    entries.sort();
    return entries;
}

// While it lives, the calling thread is refused what this user may not write,
// as any user is: a root thread gives up its override of file permissions
// (CAP_DAC_OVERRIDE) and gets it back at the end. `active` is false when a
// root thread cannot give it up.
struct NoPermissionOverride {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[_LINUX_CAPABILITY_U32S_3] = {};
    bool dropped = false;
    bool active = ::geteuid() != 0;
    NoPermissionOverride()
    {
        if (active || ::syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct reduced[_LINUX_CAPABILITY_U32S_3] = {saved[0], saved[1]};
        reduced[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
        active = dropped = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~NoPermissionOverride()
    {
        if (dropped)
            ::syscall(SYS_capset, &header, saved);
    }
};

} // namespace

class TstUpdate : public QObject
{
    Q_OBJECT

    TestSupport::HttpsServer server;
    QString downloads;
    QString marks; // where the programs started by a test leave their marks
    QByteArray kInstaller; // the installer the server offers: writes its arguments into marks/started.txt

    UpdateConfig config() const
    {
        UpdateConfig c;
        c.host = "127.0.0.1";
        c.port = server.port();
        c.caFile = server.caFile();
        c.downloadDirectory = downloads;
        return c;
    }

    // Runs one check against the server and waits until it and its download have ended.
    void runCheck(PromptLog &log, int *exitCode = nullptr, std::function<bool()> busy = {},
                  const UpdateConfig *custom = nullptr)
    {
        Update update(new FakePrompts(log), custom ? *custom : config());
        update.setExitHandler([exitCode](int code) {
            if (exitCode)
                *exitCode = code;
        });
        update.setBusyCheck(std::move(busy));
        QSignalSpy finished(&update, &Update::finished);
        update.checkForUpdate("Quorvex", "version=1.2.2");
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QVERIFY(!update.isDownloading());
    }

    QString mark(const QString &name) const
    {
        QFile f(marks + "/" + name);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }
    // The arguments the installer was started with; empty while it has not run.
    QString started() const { return mark("started.txt"); }

    // The folders the downloads made for themselves inside the download folder.
    QStringList ownFolders() const
    {
        QStringList folders;
        for (const QString &name : QDir(downloads).entryList({"update-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
            folders << downloads + "/" + name;
        return folders;
    }
    // The installer `name` in the one folder a download made; empty when there is not exactly one.
    QString saved(const QString &name = "setup.sh") const
    {
        const QStringList folders = ownFolders();
        return folders.size() == 1 ? folders.first() + "/" + name : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.start(QDir::current().absoluteFilePath("server")));
        QVERIFY(TestSupport::openDefaultDatabase());
        downloads = QDir::current().absoluteFilePath("dl");
        marks = QDir::current().absoluteFilePath("marks");
        kInstaller = markingProgram(marks + "/started.txt");
    }
    void init()
    {
        if (QFileInfo(downloads).isSymLink())
            QVERIFY(QFile::remove(downloads));
        QDir(downloads).removeRecursively();
        QDir(marks).removeRecursively();
        QVERIFY(QDir().mkpath(marks));
        server.clearRequests();
        Timing::resetOverrides();
        QSqlQuery q;
        QVERIFY(q.exec("delete from SystemSet where Name = 'Name'"));
    }
    void cleanupTestCase() { TestSupport::closeAllConnections(); }

    void configComesFromTheIniFile()
    {
        UpdateConfig defaults = UpdateConfig::load("missing.ini");
        QCOMPARE(defaults.port, 8200);
        QVERIFY(!defaults.host.isEmpty());
        QVERIFY(defaults.caFile.isEmpty());
        {
            // As a user writes it: UTF-8 text, a folder with a Chinese name.
            QFile ini("config.ini");
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[Update]\nHost=updates.example.test\nPort=8443\nCaFile=证书/ca.pem\n").toUtf8());
        }
        UpdateConfig c = UpdateConfig::load();
        QCOMPARE(c.host, QString("updates.example.test"));
        QCOMPARE(c.port, 8443);
        QCOMPARE(c.caFile, QDir::current().absoluteFilePath(QStringLiteral("证书/ca.pem")));
        QFile::remove("config.ini");
    }

    // The product id may be overridden by the SystemSet row "Name"; it goes into
    // the path percent-encoded.
    void requestPath_data()
    {
        QTest::addColumn<QVariant>("nameRow"); // invalid: no row
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("target");
        QTest::newRow("no row") << QVariant() << "version=1.2.2"
                                << "/norvale/index.php/Home/Update/Quorvex_64?version=1.2.2";
        QTest::newRow("empty row") << QVariant("") << "version=1.2.2"
                                   << "/norvale/index.php/Home/Update/Quorvex_64?version=1.2.2";
        QTest::newRow("override") << QVariant("Quorvex_Temp") << "version="
                                  << "/norvale/index.php/Home/Update/Quorvex_Temp_64?version=";
        QTest::newRow("encoded") << QVariant("A B/../c?d") << "version=1.2.2"
                                 << "/norvale/index.php/Home/Update/A%20B%2F..%2Fc%3Fd_64?version=1.2.2";
    }
    void requestPath()
    {
        QFETCH(QVariant, nameRow);
        QFETCH(QString, query);
        QFETCH(QString, target);
        QSqlQuery q;
        QVERIFY(q.exec("delete from SystemSet where Name in ('Name','Quorvex')"));
        if (nameRow.isValid()) {
            q.prepare("insert into SystemSet values ('Name', ?)");
            q.addBindValue(nameRow.toString());
            QVERIFY(q.exec());
        }
        QVERIFY(q.exec("select count(*) from SystemSet") && q.next());
        const int rowsBefore = q.value(0).toInt();
        server.setRoutes({});

        for (int i = 0; i < 2; ++i) {
            PromptLog log;
            Update update(new FakePrompts(log), config());
            update.checkForUpdate("Quorvex", query);
            QCOMPARE(log.informs, QStringList{"服务器连接失败！"}); // 404 here
        }
        QCOMPARE(server.requests(), (QStringList{target, target}));
        // Without a row "Name" the check leaves one row named after its product
        // id (once, however often it runs) and creates no row "Name".
        QVERIFY(q.exec("select count(*) from SystemSet") && q.next());
        QCOMPARE(q.value(0).toInt(), rowsBefore + (nameRow.isValid() ? 0 : 1));
        QCOMPARE(TestSupport::queryColumn("select Data from SystemSet where Name = 'Name'"),
                 nameRow.isValid() ? QStringList{nameRow.toString()} : QStringList());
        QCOMPARE(TestSupport::queryColumn("select Data from SystemSet where Name = 'Quorvex'"),
                 nameRow.isValid() ? QStringList() : QStringList{""});
    }

    void replies_data()
    {
        QTest::addColumn<QJsonObject>("route");
        QTest::addColumn<QString>("inform");
        QTest::addColumn<QString>("offer");
        QTest::newRow("not JSON") << TestSupport::HttpsServer::route("<html>hello</html>") << "服务器连接失败！" << "";
        QTest::newRow("empty body") << TestSupport::HttpsServer::route("") << "服务器连接失败！" << "";
        QTest::newRow("JSON array") << TestSupport::HttpsServer::route("[1,2,3]") << "服务器连接失败！" << "";
        QTest::newRow("no members") << TestSupport::HttpsServer::route("{}") << "当前已是最新版本！" << "";
        QTest::newRow("two members") << TestSupport::HttpsServer::route(R"({"latestVersion":"1.3","updateContent":"x"})")
                                     << "当前已是最新版本！" << "";
        QTest::newRow("three members")
            << TestSupport::HttpsServer::route(R"({"latestVersion":"1.3.0","updateContent":"修正","updateFileUrl":"x"})")
            << "" << "有新版：1.3.0，是否更新？\n更新内容：\n修正";
        QTest::newRow("three empty members")
            << TestSupport::HttpsServer::route(R"({"latestVersion":"","updateContent":"","updateFileUrl":""})") << ""
            << "有新版：，是否更新？\n更新内容：\n";
        QTest::newRow("error status with a JSON body")
            << TestSupport::HttpsServer::route(R"({"a":1,"b":2})", 500) << "服务器连接失败！" << "";
    }
    void replies()
    {
        QFETCH(QJsonObject, route);
        QFETCH(QString, inform);
        QFETCH(QString, offer);
        server.setRoutes({{kCheckPath, route}});
        PromptLog log;
        log.offerAnswer = false; // "取消": nothing is downloaded
        runCheck(log);
        QCOMPARE(log.informs, inform.isEmpty() ? QStringList() : QStringList{inform});
        QCOMPARE(log.offers, offer.isEmpty() ? QStringList() : QStringList{offer});
        if (!offer.isEmpty())
            QCOMPARE(log.offerButtons, (QStringList{"下载", "取消"}));
        QCOMPARE(log.title, QString("提示"));
        QCOMPARE(log.progressShown, 0);
        QCOMPARE(server.requests().size(), 1);
    }

    // The server is trusted only through the configured CA: without it the TLS
    // handshake fails and the check reports a failed connection.
    void untrustedServerIsRefused()
    {
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route("{}")}});
        UpdateConfig c = config();
        c.caFile.clear();
        PromptLog log;
        runCheck(log, nullptr, {}, &c);
        QCOMPARE(log.informs, QStringList{"服务器连接失败！"});
        QVERIFY(server.requests().isEmpty());
    }

    // A server that answers a minute late: the check gives up after its reply
    // wait. What the check does before it waits (the certificates it loads)
    // takes seconds on a busy disk, still far short of the server's delay.
    void waitHasATimeLimit()
    {
        QJsonObject slow = TestSupport::HttpsServer::route("{}");
        slow.insert("delay", double(TestSupport::AvoidedWaitMs) / 1000);
        server.setRoutes({{kCheckPath, slow}});
        Timing::override(Timing::UpdateReplyWait, 300);
        PromptLog log;
        QElapsedTimer clock;
        clock.start();
        runCheck(log);
        QVERIFY2(clock.elapsed() < TestSupport::AvoidedWaitMs / 3, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(log.informs, QStringList{"服务器连接失败！"});
    }

    void abortEndsTheWaitSilently()
    {
        QJsonObject slow = TestSupport::HttpsServer::route("{}");
        slow.insert("delay", double(TestSupport::AvoidedWaitMs) / 1000);
        server.setRoutes({{kCheckPath, slow}});
        Timing::override(Timing::UpdateReplyWait, TestSupport::AvoidedWaitMs);
        PromptLog log;
        Update update(new FakePrompts(log), config());
        QSignalSpy finished(&update, &Update::finished);
        QTimer::singleShot(200, &update, &Update::abort);
        QElapsedTimer clock;
        clock.start();
        update.checkForUpdate("Quorvex", "version=1.2.2");
        QVERIFY2(clock.elapsed() < TestSupport::AvoidedWaitMs / 3, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(log.informs.isEmpty());
        QVERIFY(log.offers.isEmpty());
        QCOMPARE(finished.count(), 1);
    }

    // A complete download is confirmed, started with "-style fusion", and the program ends.
    void downloadStartsTheInstaller_data()
    {
        QTest::addColumn<QJsonValue>("length");
        QTest::addColumn<bool>("withSha");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("savedAs");
        QTest::newRow("content length") << QJsonValue("auto") << false << "/files/setup.sh" << "setup.sh";
        QTest::newRow("no content length") << QJsonValue("none") << false << "/files/setup.sh" << "setup.sh";
        QTest::newRow("sha256 matches") << QJsonValue("auto") << true << "/files/setup.sh" << "setup.sh";
        QTest::newRow("encoded name") << QJsonValue("auto") << false << "/files/setup%201.sh" << "setup 1.sh";
        QTest::newRow("name with separators") << QJsonValue("auto") << false << "/files/..%2F..%2Fevil.sh"
                                              << "evil.sh";
    }
    void downloadStartsTheInstaller()
    {
        QFETCH(QJsonValue, length);
        QFETCH(bool, withSha);
        QFETCH(QString, path);
        QFETCH(QString, savedAs);
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(
                                           json(offer(server.url(path), withSha ? sha(kInstaller) : QString())))},
                          {path, TestSupport::HttpsServer::route(kInstaller, 200, length)}});
        PromptLog log;
        int exitCode = -1;
        runCheck(log, &exitCode);
        QCOMPARE(log.informs, QStringList());
        QCOMPARE(log.offers.size(), 1);
        QCOMPARE(log.confirms.size(), 1);
        QVERIFY(log.confirms.first().contains(savedAs));
        QCOMPARE(log.progressShown, 1);
        QCOMPARE(log.progressClosed, 1);
        if (length == QJsonValue("auto"))
            QCOMPARE(log.progress.last(), 100);
        else
            QVERIFY(log.progress.isEmpty()); // the bar stays where it is
        QCOMPARE(exitCode, 0);
        // The download folder holds the download's own folder, and that the installer
        // and its record only.
        const QStringList own = ownFolders();
        QCOMPARE(own.size(), 1);
        QCOMPARE(entries(downloads).size(), 1);
        QCOMPARE(entries(own.first()), (QStringList{kRecord, savedAs}));
        QFile file(saved(savedAs));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kInstaller);
        QVERIFY(log.confirms.first().contains(file.fileName()));
        QTRY_COMPARE(started(), QString("-style fusion"));
    }

    // Nothing that is not the complete, announced file from the update host ever starts.
    void badDownloadsStartNothing_data()
    {
        QTest::addColumn<QString>("fileUrl"); // "%1" is the server's base address
        QTest::addColumn<QJsonObject>("fileRoute");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<QString>("inform");
        QTest::addColumn<bool>("requested");
        QTest::addColumn<bool>("changedOnDisk"); // another writer replaces the file while it is downloaded
        QJsonObject cut = TestSupport::HttpsServer::route(kInstaller + QByteArray(4000, '#'));
        cut.insert("cut", 20);
        QJsonObject sized = TestSupport::HttpsServer::route(kInstaller, 200, 5000000000LL); // longer than sent
        const QJsonObject good = TestSupport::HttpsServer::route(kInstaller);
        QTest::newRow("404") << "%1/files/setup.sh" << TestSupport::HttpsServer::route("gone", 404) << QString()
                             << "下载失败：HTTP 404" << true << false;
        QTest::newRow("cut body") << "%1/files/setup.sh" << cut << QString() << "下载失败：" << true << false;
        QTest::newRow("short of its length") << "%1/files/setup.sh" << sized << QString() << "下载失败：" << true << false;
        QTest::newRow("wrong sha256") << "%1/files/setup.sh" << good << QString(64, 'a') << "下载的文件校验失败！"
                                      << true << false;
        QTest::newRow("empty address") << "" << good << QString() << "下载地址为空！" << false << false;
        QTest::newRow("plain http") << "http://127.0.0.1/files/setup.sh" << good << QString() << "下载地址无效："
                                    << false << false;
        QTest::newRow("other host") << "https://localhost/files/setup.sh" << good << QString() << "下载地址无效："
                                    << false << false;
        QTest::newRow("no file name") << "%1/files/" << good << QString() << "当前软件无写入权限！" << false << false;
        QTest::newRow("dot dot") << "%1/files/%2E%2E" << good << QString() << "当前软件无写入权限！" << false << false;
        // With no digest announced, the file read back is checked only against the
        // bytes received.
        QTest::newRow("changed on disk, none announced") << "%1/files/setup.sh" << good << QString()
                                                         << "下载的文件校验失败！" << true << true;
    }
    void badDownloadsStartNothing()
    {
        QFETCH(QString, fileUrl);
        QFETCH(QJsonObject, fileRoute);
        QFETCH(QString, sha256);
        QFETCH(QString, inform);
        QFETCH(bool, requested);
        QFETCH(bool, changedOnDisk);
        QString url = fileUrl;
        url.replace("%1", server.url(""));
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(url, sha256)))},
                          {"/files/setup.sh", fileRoute}});
        PromptLog log;
        bool changed = false;
        if (changedOnDisk)
            log.onProgress = [&changed, this] {
                if (!std::exchange(changed, true))
                    QVERIFY(writeFile(saved(), markingProgram(marks + "/intruder.txt")));
            };
        int exitCode = -1;
        runCheck(log, &exitCode);
        QCOMPARE(log.informs.size(), 1);
        QVERIFY2(log.informs.first().startsWith(inform), qPrintable(log.informs.first()));
        QVERIFY(log.confirms.isEmpty());
        QCOMPARE(exitCode, -1);
        QCOMPARE(server.requests().size(), requested ? 2 : 1);
        QCOMPARE(log.progressShown, log.progressClosed);
        // The broken file is not kept, nor the folder made for it, and nothing started.
        QCOMPARE(entries(downloads), QStringList());
        QVERIFY(mark("intruder.txt").isEmpty());
    }

    // Whatever stands at the installer's name in the download folder stays as it
    // was: the download writes and starts only a regular file of its own, in a
    // folder of its own, never anything a link leads to.
    void downloadWritesOnlyItsOwnFile_data()
    {
        QTest::addColumn<QString>("before"); // what is there when the download starts
        QTest::addColumn<QString>("inform"); // empty: the installer is written and started
        QTest::newRow("dangling link") << "dangling link" << "";
        QTest::newRow("link to a file outside") << "link to a file outside" << "";
        QTest::newRow("empty folder") << "empty folder" << "";
        QTest::newRow("folder with a file") << "folder with a file" << "";
        QTest::newRow("download folder is a link") << "download folder is a link" << "下载目录是链接，不能写入：";
        QTest::newRow("link put in before start") << "link put in before start" << "";
    }
    void downloadWritesOnlyItsOwnFile()
    {
        QFETCH(QString, before);
        QFETCH(QString, inform);
        const QString outside = QDir::current().absoluteFilePath("outside");
        QDir(outside).removeRecursively();
        QVERIFY(QDir().mkpath(outside + "/folder"));
        QByteArray script = "#!/bin/sh\necho outside > \"" + outside.toUtf8() + "/ran.txt\"\n";
        {
            QFile kept(outside + "/kept.sh");
            QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write(script) == script.size());
        }
        QVERIFY(QFile::setPermissions(outside + "/kept.sh", QFile::ReadOwner | QFile::WriteOwner));
        const QString target = downloads + "/setup.sh";
        if (before == "download folder is a link") {
            QVERIFY(QFile::link(outside + "/folder", downloads));
        } else {
            QVERIFY(QDir().mkpath(downloads));
            if (before == "dangling link")
                QVERIFY(QFile::link(outside + "/made.sh", target));
            else if (before == "link to a file outside")
                QVERIFY(QFile::link(outside + "/kept.sh", target));
            else if (before == "empty folder")
                QVERIFY(QDir().mkpath(target));
            else if (before == "folder with a file")
                QVERIFY(QDir().mkpath(target + "/notes") && QFile::copy(outside + "/kept.sh", target + "/kept.sh"));
        }
        const QStringList outsideBefore = snapshot(outside);
        const QStringList downloadsBefore = snapshot(downloads);

        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(kInstaller)}});
        PromptLog log;
        if (before == "link put in before start") // the installer's own name now leads outside
            log.beforeConfirm = [&] { QVERIFY(QFile::remove(saved()) && QFile::link(outside + "/kept.sh", saved())); };
        int exitCode = -1;
        runCheck(log, &exitCode);

        QCOMPARE(log.progressShown, log.progressClosed);
        if (inform.isEmpty()) {
            QCOMPARE(log.informs, QStringList());
            QCOMPARE(exitCode, 0);
            QTRY_COMPARE(started(), QString("-style fusion"));
            const QFileInfo own(saved());
            if (before != "link put in before start") {
                QVERIFY(own.isFile() && !own.isSymLink());
                QFile f(own.filePath());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), kInstaller);
            }
            // Only the download's own folder was added to the download folder.
            const QString ownFolder = own.dir().dirName();
            QStringList now = snapshot(downloads);
            now.erase(std::remove_if(now.begin(), now.end(),
                                     [&ownFolder](const QString &entry) {
                                         return entry.startsWith(ownFolder + ' ') || entry.startsWith(ownFolder + '/');
                                     }),
                      now.end());
            QCOMPARE(now, downloadsBefore);
        } else {
            QCOMPARE(log.informs.size(), 1);
            QVERIFY2(log.informs.first().startsWith(inform), qPrintable(log.informs.first()));
            QCOMPARE(exitCode, -1);
            QTest::qWait(200);
            QVERIFY(started().isEmpty());
        }
        // Nothing outside the download folder was created, changed or started.
        QCOMPARE(snapshot(outside), outsideBefore);
    }

    // Another program renamed over the installer's name after the check, once or
    // over and over while the installer starts, never runs: the installer that
    // was checked does, with "-style fusion".
    void renamedInTheGapNeverStarts_data()
    {
        QTest::addColumn<bool>("racing"); // a thread keeps renaming until the installer has run
        QTest::newRow("renamed once") << false;
        QTest::newRow("renamed over and over") << true;
    }
    void renamedInTheGapNeverStarts()
    {
        QFETCH(bool, racing);
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(
                                           json(offer(server.url("/files/setup.sh"), sha(kInstaller))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(kInstaller)}});
        const QByteArray intruder = markingProgram(marks + "/intruder.txt");
        std::atomic<int> renames{0};
        // As a process that can write the folder does it: its own program written
        // beside the installer, made executable and renamed over it.
        const auto renameOver = [&intruder, &renames](const QString &target) {
            const QString temporary = target + ".new" + QString::number(renames.load());
            QFile f(temporary);
            if (!f.open(QIODevice::WriteOnly) || f.write(intruder) != intruder.size())
                return false;
            f.close();
            if (::chmod(QFile::encodeName(temporary).constData(), 0755) != 0
                || std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
                return false;
            ++renames;
            return true;
        };
        struct Racer {
            std::atomic<bool> stop{false};
            std::thread thread;
            ~Racer()
            {
                stop = true;
                if (thread.joinable())
                    thread.join();
            }
        } racer;
        PromptLog log;
        log.beforeConfirm = [&] { // between the check and the start
            const QString target = saved();
            QVERIFY(renameOver(target));
            if (racing)
                racer.thread = std::thread([&racer, &renameOver, target] {
                    while (!racer.stop)
                        renameOver(target);
                });
        };
        int exitCode = -1;
        runCheck(log, &exitCode);
        QTRY_COMPARE(started(), QString("-style fusion"));
        racer.stop = true;
        if (racer.thread.joinable())
            racer.thread.join();
        QCOMPARE(log.informs, QStringList());
        QCOMPARE(exitCode, 0);
        QVERIFY(renames >= 1);
        // The name leads to the other program, which never ran.
        QFile now(saved());
        QVERIFY(now.open(QIODevice::ReadOnly));
        QCOMPARE(now.readAll(), intruder);
        QVERIFY(mark("intruder.txt").isEmpty());
    }

    // The download's folder is 0700 and the installer 0600 until it starts,
    // whatever the umask. The folder and the file are made with those modes, which
    // a umask can only cut: a umask that leaves the owner's bits (002, 022, 077)
    // gives them unchanged, one that takes the owner's write bit (277) shows
    // that the modes are set again after the umask. The download folder, which
    // the program makes with the umask's mode when it is missing, is made by the
    // test in that row, so that this user can still enter it.
    void ownFolderWhateverTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<bool>("folderThere"); // the download folder exists, mode 0755
        QTest::newRow("umask 002") << 002 << false;
        QTest::newRow("umask 022") << 022 << false;
        QTest::newRow("umask 077") << 077 << false;
        QTest::newRow("umask 277, download folder there") << 0277 << true;
    }
    void ownFolderWhateverTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(bool, folderThere);
        if (folderThere) {
            QVERIFY(QDir().mkpath(downloads));
            QVERIFY(::chmod(QFile::encodeName(downloads).constData(), 0755) == 0);
        }
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(kInstaller)}});
        PromptLog log;
        int folderMode = -1;
        int fileMode = -1;
        int recordMode = -1;
        log.beforeConfirm = [&] {
            folderMode = modeOf(QFileInfo(saved()).path());
            fileMode = modeOf(saved());
            recordMode = modeOf(QFileInfo(saved()).path() + "/" + kRecord);
        };
        const mode_t previous = ::umask(mode_t(mask));
        int exitCode = -1;
        runCheck(log, &exitCode);
        ::umask(previous);
        QCOMPARE(exitCode, 0);
        QTRY_COMPARE(started(), QString("-style fusion"));
        QCOMPARE(modeOf(downloads), folderThere ? 0755 : 0777 & ~mask);
        QCOMPARE(folderMode, 0700);
        QCOMPARE(fileMode, 0600); // not executable before it is started
        QCOMPARE(recordMode, 0600);
        QCOMPARE(modeOf(QFileInfo(saved()).path()), 0700);
        QCOMPARE(modeOf(saved()), 0700);
        QCOMPARE(QFileInfo(QFileInfo(saved()).path()).ownerId(), uint(::geteuid()));
        QCOMPARE(QFileInfo(saved()).ownerId(), uint(::geteuid()));
    }

    void cancelKeepsThePartialFile()
    {
        const QByteArray big = kInstaller + QByteArray(8 * 1024 * 1024, '#');
        // The server pauses after the first part, so the cancel always comes mid-file.
        QJsonObject stalling = TestSupport::HttpsServer::route(big);
        stalling.insert("stall_after", 256 * 1024);
        stalling.insert("stall", 20.0);
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", stalling}});
        PromptLog log;
        log.cancelOnFirstProgress = true;
        int exitCode = -1;
        runCheck(log, &exitCode);
        QVERIFY(log.informs.isEmpty());
        QVERIFY(log.confirms.isEmpty());
        QCOMPARE(log.progress.size(), 1);
        QCOMPARE(log.progressClosed, 1);
        QCOMPARE(exitCode, -1);
        // The partial file stays in the download's own folder, never made executable.
        const QString path = saved();
        const QFileInfo partial(path);
        QVERIFY(partial.exists());
        QVERIFY(partial.size() > 0 && partial.size() < big.size());
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(modeOf(partial.path()), 0700);
        QTest::qWait(200);
        QVERIFY(started().isEmpty());
        QCOMPARE(QFileInfo(path).size(), partial.size()); // later bytes dropped
    }

    // Each download removes what the earlier ones left, also those of an earlier
    // start of the program, however they ended; nothing else goes. Each download
    // here runs in an Update of its own, as after a new start of the program.
    void earlierDownloadsAreRemoved_data()
    {
        QTest::addColumn<QString>("ending"); // how each download ends
        QTest::newRow("started") << "started";
        QTest::newRow("declined") << "declined";
        QTest::newRow("cancelled") << "cancelled";
    }
    void earlierDownloadsAreRemoved()
    {
        QFETCH(QString, ending);
        QJsonObject file = TestSupport::HttpsServer::route(kInstaller);
        if (ending == "cancelled") { // the server pauses mid-file, the user cancels meanwhile
            file = TestSupport::HttpsServer::route(kInstaller + QByteArray(1024 * 1024, '#'));
            file.insert("stall_after", 256 * 1024);
            file.insert("stall", 20.0);
        }
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", file}});

        // A folder a download of the program made, in another download folder.
        const QString outside = QDir::current().absoluteFilePath("outside-downloads");
        QDir(outside).removeRecursively();
        UpdateConfig elsewhere = config();
        elsewhere.downloadDirectory = outside;
        {
            PromptLog log;
            log.confirmAnswer = false;
            runCheck(log, nullptr, {}, &elsewhere);
        }
        const QStringList made = downloadNames(outside);
        QCOMPARE(made.size(), 1);
        const QString genuine = outside + "/" + made.first();
        QCOMPARE(entries(genuine), (QStringList{kRecord, "setup.sh"}));

        // The user's things in the download folder: a file, a folder named like a
        // download's holding a copy of that genuine folder's files, and links named
        // like download folders that lead to the genuine folder and to the user's.
        QVERIFY(QDir().mkpath(downloads + "/update-abcdefghij"));
        QVERIFY(writeFile(downloads + "/notes.txt", "mine"));
        for (const QString &name : {kRecord, QString("setup.sh")})
            QVERIFY(QFile::copy(genuine + "/" + name, downloads + "/update-abcdefghij/" + name));
        QVERIFY(QFile::link(genuine, downloads + "/update-0123456789"));
        QVERIFY(QFile::link(downloads + "/update-abcdefghij", downloads + "/update-klmnopqrst"));
        QStringList kept = snapshot(downloads);
        const QStringList outsideBefore = snapshot(outside);

        for (int start = 1; start <= 3; ++start) {
            const QStringList before = downloadNames(downloads);
            PromptLog log;
            log.confirmAnswer = ending == "started";
            log.cancelOnFirstProgress = ending == "cancelled";
            int exitCode = -1;
            runCheck(log, &exitCode);
            QCOMPARE(exitCode, ending == "started" ? 0 : -1);
            QStringList added = downloadNames(downloads);
            for (const QString &name : before)
                added.removeAll(name);
            QCOMPARE(added.size(), 1);
            const QString newest = added.first();
            QCOMPARE(entries(downloads + "/" + newest), (QStringList{kRecord, "setup.sh"}));
            // Besides the newest download's folder, the user's things as they were:
            // the earlier download's folder is gone.
            QCOMPARE(without(snapshot(downloads), newest), kept);
            QCOMPARE(snapshot(outside), outsideBefore);
            if (start == 1) {
                // The user keeps a file in this download's folder: the next download
                // removes the program's files from it and leaves the folder with the user's file.
                QVERIFY(writeFile(downloads + "/" + newest + "/mine.txt", "mine too"));
                kept = without(snapshot(downloads), newest + "/" + kRecord);
                kept = without(kept, newest + "/setup.sh");
            }
        }
    }

    // An earlier download's folder goes only when it and its record are both this
    // user's: where another user owns either of them, the folder stays as it is,
    // with what is in it. The other user's folder is one an earlier download made
    // here, given to that user (as root).
    void otherUsersDownloadStays_data()
    {
        QTest::addColumn<bool>("folderGiven"); // the folder is given to another user
        QTest::addColumn<bool>("recordGiven"); // the record in it is given to another user
        QTest::newRow("this user's") << false << false;
        QTest::newRow("folder another user's") << true << false;
        QTest::newRow("record another user's") << false << true;
        QTest::newRow("both another user's") << true << true;
    }
    void otherUsersDownloadStays()
    {
        QFETCH(bool, folderGiven);
        QFETCH(bool, recordGiven);
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        const uid_t otherUser = 65534; // nobody
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(kInstaller)}});
        PromptLog first;
        first.confirmAnswer = false;
        runCheck(first);
        const QStringList made = downloadNames(downloads);
        QCOMPARE(made.size(), 1);
        const QString earlier = downloads + "/" + made.first();
        QCOMPARE(entries(earlier), (QStringList{kRecord, "setup.sh"}));
        if (folderGiven)
            QVERIFY(::chown(QFile::encodeName(earlier).constData(), otherUser, gid_t(-1)) == 0);
        if (recordGiven)
            QVERIFY(::chown(QFile::encodeName(earlier + "/" + kRecord).constData(), otherUser, gid_t(-1)) == 0);
        const QStringList before = snapshot(downloads);

        PromptLog log;
        log.confirmAnswer = false;
        runCheck(log);
        QCOMPARE(log.informs, QStringList());
        QStringList added = downloadNames(downloads);
        added.removeAll(made.first());
        QCOMPARE(added.size(), 1);
        const bool kept = folderGiven || recordGiven;
        QCOMPARE(without(snapshot(downloads), added.first()), kept ? before : QStringList());
        if (kept) {
            QCOMPARE(QFileInfo(earlier).ownerId(), folderGiven ? uint(otherUser) : uint(::geteuid()));
            QCOMPARE(QFileInfo(earlier + "/" + kRecord).ownerId(), recordGiven ? uint(otherUser) : uint(::geteuid()));
        }
    }

    // A download still running, in another Update or another program using the
    // same download folder, keeps its folder when a new download starts.
    void runningDownloadIsKept()
    {
        QJsonObject stalling = TestSupport::HttpsServer::route(kInstaller + QByteArray(1024 * 1024, '#'));
        stalling.insert("stall_after", 256 * 1024);
        stalling.insert("stall", 20.0);
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/slow.sh"))))},
                          {"/files/slow.sh", stalling}});
        PromptLog running;
        Update first(new FakePrompts(running), config());
        QSignalSpy finished(&first, &Update::finished);
        first.checkForUpdate("Quorvex", "version=1.2.2");
        QVERIFY(first.isDownloading());
        QTRY_VERIFY_WITH_TIMEOUT(!running.progress.isEmpty(), 20000);
        const QString folder = QFileInfo(first.filePath()).path();
        QCOMPARE(entries(folder), (QStringList{kRecord, "slow.sh"}));

        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(kInstaller)}});
        PromptLog log;
        log.confirmAnswer = false;
        runCheck(log);
        QCOMPARE(downloadNames(downloads).size(), 2);
        QCOMPARE(entries(folder), (QStringList{kRecord, "slow.sh"}));
        QVERIFY(first.isDownloading());

        first.cancelDownload();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
    }

    // A download onto a file system that is full says so in the system's words,
    // starts nothing and leaves nothing. The disk fills during the transfer (a
    // write runs short, the next one fails), or it is full before: no room for a
    // byte of the installer, or none for the record's text, or no inode left for
    // the download folder, the download's own folder, its record or the installer
    // (a tmpfs with that many free inodes). A read-only disk names its cause
    // too; a download folder this user may not write to is the one refusal told
    // as no write permission. Needs a tmpfs mount (root).
    void fullDiskSaysSo_data()
    {
        QTest::addColumn<int>("freeInodes"); // -1: as many as the size allows
        QTest::addColumn<int>("freePages");  // the pages left when the disk is filled first; -1: not filled
        QTest::addColumn<QString>("refusal"); // "read-only" (mounted so), "no write permission" (the folder 0555)
        QTest::addColumn<bool>("requested");  // the installer is requested from the server
        QTest::addColumn<QString>("inform");
        const QString full = "下载失败：写入文件失败：" + QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTest::newRow("fills during the transfer") << -1 << -1 << "" << true << full;
        QTest::newRow("room for the record alone") << -1 << 1 << "" << true << full;
        QTest::newRow("no room for the record") << -1 << 0 << "" << false << full;
        QTest::newRow("no inode for the download folder") << 0 << -1 << "" << false << full;
        QTest::newRow("no inode for the download's own folder") << 1 << -1 << "" << false << full;
        QTest::newRow("no inode for the record") << 2 << -1 << "" << false << full;
        QTest::newRow("no inode for the installer") << 3 << -1 << "" << false << full;
        QTest::newRow("read-only") << -1 << -1 << "read-only" << false
                                   << "下载失败：写入文件失败：" + QString::fromLocal8Bit(std::strerror(EROFS));
        QTest::newRow("no write permission") << -1 << -1 << "no write permission" << false << "当前软件无写入权限！";
    }
    void fullDiskSaysSo()
    {
        QFETCH(int, freeInodes);
        QFETCH(int, freePages);
        QFETCH(QString, refusal);
        QFETCH(bool, requested);
        QFETCH(QString, inform);
        const QString disk = QDir::current().absoluteFilePath("small-disk");
        QVERIFY(QDir().mkpath(disk));
        struct Mount {
            QByteArray path;
            bool mounted = false;
            ~Mount()
            {
                if (mounted)
                    ::umount2(path.constData(), MNT_DETACH);
            }
        } mount{QFile::encodeName(disk)};
        // The root of a tmpfs takes one of its inodes.
        QByteArray options = "size=64k,mode=0755";
        if (freeInodes >= 0)
            options += ",nr_inodes=" + QByteArray::number(freeInodes + 1);
        const unsigned long flags = MS_NOSUID | MS_NODEV | (refusal == "read-only" ? MS_RDONLY : 0);
        if (::mount("tmpfs", mount.path.constData(), "tmpfs", flags, options.constData()) != 0)
            QSKIP(qPrintable(QStringLiteral("a 64 KiB tmpfs cannot be mounted here: %1").arg(std::strerror(errno))));
        mount.mounted = true;
        if (freeInodes >= 0) {
            struct statvfs fs {};
            QVERIFY(::statvfs(mount.path.constData(), &fs) == 0);
            QCOMPARE(qint64(fs.f_ffree), qint64(freeInodes));
        }
        if (freePages >= 0) {
            QFile filler(disk + "/filler");
            QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
            const qint64 page = ::sysconf(_SC_PAGESIZE);
            const QByteArray block(int(page), 'f');
            while (filler.write(block) == block.size()) {
            }
            QVERIFY(filler.resize(filler.size() / page * page - freePages * page));
        }
        const QStringList before = snapshot(disk);
        std::optional<NoPermissionOverride> permissions;
        if (refusal == "no write permission") {
            QVERIFY(QDir().mkpath(disk + "/Download"));
            QVERIFY(::chmod(QFile::encodeName(disk + "/Download").constData(), 0555) == 0);
            permissions.emplace();
            if (!permissions->active)
                QSKIP("this root thread cannot give up its override of file permissions");
        }

        const QByteArray big = kInstaller + QByteArray(1024 * 1024, '#');
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(
                                           json(offer(server.url("/files/setup.sh"), sha(big))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(big)}});
        // The one download folder configured: no other folder to fall back to.
        UpdateConfig c = config();
        c.downloadDirectory = disk + "/Download";
        PromptLog log;
        int exitCode = -1;
        runCheck(log, &exitCode, {}, &c);
        permissions.reset();
        QCOMPARE(log.informs, QStringList{inform});
        QVERIFY(log.confirms.isEmpty());
        QCOMPARE(exitCode, -1);
        QCOMPARE(log.progressShown, log.progressClosed);
        // Without room for its files the installer is not even requested.
        QCOMPARE(server.requests().size(), requested ? 2 : 1);
        // Only the (empty) download folder was added, where there was room for it.
        QCOMPARE(entries(c.downloadDirectory), QStringList());
        QCOMPARE(without(snapshot(disk), "Download"), before);
        QVERIFY(started().isEmpty());
    }

    // A download folder that cannot be made says why: one that is a plain file,
    // or lies below one, in the system's words ("Not a directory"); one this
    // user may not make, that the program may not write. The installer is not
    // requested, and everything stays as it was.
    void folderThatCannotBeMadeSaysWhy_data()
    {
        QTest::addColumn<QString>("file");   // a plain file in the way; empty: none
        QTest::addColumn<QString>("locked"); // a folder this user may not write (0555); empty: none
        QTest::addColumn<QString>("folder"); // the download folder configured
        QTest::addColumn<QString>("inform");
        const QString notAFolder = "下载失败：写入文件失败：" + QString::fromLocal8Bit(std::strerror(ENOTDIR));
        const QString noPermission = "当前软件无写入权限！";
        QTest::newRow("the folder is a file") << "Download" << "" << "Download" << notAFolder;
        QTest::newRow("its parent is a file") << "app" << "" << "app/Download" << notAFolder;
        QTest::newRow("its parent is not writable") << "" << "app" << "app/Download" << noPermission;
        QTest::newRow("a missing parent's parent is not writable") << "" << "app" << "app/new/Download" << noPermission;
    }
    void folderThatCannotBeMadeSaysWhy()
    {
        QFETCH(QString, file);
        QFETCH(QString, locked);
        QFETCH(QString, folder);
        QFETCH(QString, inform);
        QVERIFY(QDir().mkpath(downloads));
        if (!file.isEmpty())
            QVERIFY(writeFile(downloads + "/" + file, "a file of its own\n"));
        struct Unlock {
            QByteArray path;
            ~Unlock()
            {
                if (!path.isEmpty())
                    ::chmod(path.constData(), 0755);
            }
        } unlock;
        std::optional<NoPermissionOverride> permissions;
        if (!locked.isEmpty()) {
            QVERIFY(QDir().mkpath(downloads + "/" + locked));
            unlock.path = QFile::encodeName(downloads + "/" + locked);
            QVERIFY(::chmod(unlock.path.constData(), 0555) == 0);
        }
        const QStringList before = snapshot(downloads);
        if (!locked.isEmpty()) {
            permissions.emplace();
            if (!permissions->active)
                QSKIP("this root thread cannot give up its override of file permissions");
        }

        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(kInstaller)}});
        // The one download folder configured: no other folder to fall back to.
        UpdateConfig c = config();
        c.downloadDirectory = downloads + "/" + folder;
        PromptLog log;
        int exitCode = -1;
        runCheck(log, &exitCode, {}, &c);
        permissions.reset();
        QCOMPARE(log.informs, QStringList{inform});
        QCOMPARE(log.progressShown, 0);
        QCOMPARE(exitCode, -1);
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(snapshot(downloads), before);
        QVERIFY(started().isEmpty());
    }

    // The installer runs in its own folder with its name there as argv[0], even
    // when the folder's name leads elsewhere after the check. A script is run
    // through its checked handle: its $0 is /dev/fd/N.
    void installerRunsInItsFolder_data()
    {
        QTest::addColumn<bool>("script"); // a "#!" script, or a native program
        QTest::addColumn<bool>("folderRenamed"); // after the check, another folder takes its name
        QTest::newRow("program") << false << false;
        QTest::newRow("program, folder renamed") << false << true;
        QTest::newRow("script") << true << false;
        QTest::newRow("script, folder renamed") << true << true;
    }
    void installerRunsInItsFolder()
    {
        QFETCH(bool, script);
        QFETCH(bool, folderRenamed);
        const QString probeMark = marks + "/probe.txt";
        QByteArray installer;
        if (script) {
            installer = "#!/bin/sh\n{ echo \"$0\"; pwd -P; printf '%s\\n' \"$@\"; } > '" + probeMark.toUtf8() + "'\n";
        } else {
            QFile probe(QStringLiteral(DAQ_INSTALLER_PROBE));
            QVERIFY(probe.open(QIODevice::ReadOnly));
            installer = probe.readAll();
        }
        struct Environment {
            Environment(const QByteArray &mark) { qputenv("DAQ_PROBE_MARK", mark); }
            ~Environment() { qunsetenv("DAQ_PROBE_MARK"); }
        } environment(QFile::encodeName(probeMark));
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup"))))},
                          {"/files/setup", TestSupport::HttpsServer::route(installer)}});
        PromptLog log;
        QString folder; // the folder the installer was checked in
        log.beforeConfirm = [&] {
            folder = QFileInfo(saved("setup")).path();
            if (!folderRenamed)
                return;
            const QString moved = downloads + "/moved";
            QVERIFY(QDir().rename(folder, moved));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(writeFile(folder + "/setup", markingProgram(marks + "/intruder.txt")));
            QVERIFY(::chmod(QFile::encodeName(folder + "/setup").constData(), 0755) == 0);
            folder = moved;
        };
        int exitCode = -1;
        runCheck(log, &exitCode);
        QCOMPARE(exitCode, 0);
        QTRY_COMPARE(mark("probe.txt").split('\n').size(), 4);
        const QStringList lines = mark("probe.txt").split('\n');
        if (script)
            QVERIFY2(lines.at(0).startsWith("/dev/fd/"), qPrintable(lines.at(0)));
        else
            QCOMPARE(lines.at(0), QString("setup"));
        QCOMPARE(lines.at(1), QFileInfo(folder).canonicalFilePath());
        QCOMPARE(lines.mid(2), (QStringList{"-style", "fusion"}));
        QVERIFY(mark("intruder.txt").isEmpty());
    }

    // The user declines, a calibration runs, the download is ended while the user
    // is asked, or the file cannot be started: the program stays, and the user is
    // told why (not when the download was ended).
    void installerNotStarted_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("busyFrom"); // busy-check call from which it answers true (-1: never)
        QTest::addColumn<QString>("inform");
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("endedWhileAsked"); // the download is ended while the question is open
        QTest::newRow("declined") << kInstaller << false << -1 << "" << true << false;
        QTest::newRow("calibrating before download") << kInstaller << true << 0 << "正在校准中！" << false << false;
        QTest::newRow("calibrating before start") << kInstaller << true << 1 << "正在校准中！" << true << false;
        QTest::newRow("not a program") << QByteArray("\x7f" "ELF garbage") << true << -1 << "安装程序无法启动："
                                       << true << false;
        QTest::newRow("ended while asked") << kInstaller << true << -1 << "" << true << true;
    }
    void installerNotStarted()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, confirm);
        QFETCH(int, busyFrom);
        QFETCH(QString, inform);
        QFETCH(bool, downloaded);
        QFETCH(bool, endedWhileAsked);
        server.setRoutes({{kCheckPath, TestSupport::HttpsServer::route(json(offer(server.url("/files/setup.sh"))))},
                          {"/files/setup.sh", TestSupport::HttpsServer::route(content)}});
        PromptLog log;
        log.confirmAnswer = confirm;
        if (endedWhileAsked)
            log.beforeConfirm = [&log] { log.cancel(); };
        int exitCode = -1;
        int calls = 0;
        runCheck(log, &exitCode, [&calls, busyFrom] { return busyFrom >= 0 && calls++ >= busyFrom; });
        QCOMPARE(log.informs.size(), inform.isEmpty() ? 0 : 1);
        if (!inform.isEmpty())
            QVERIFY(log.informs.first().startsWith(inform));
        QCOMPARE(exitCode, -1);
        QCOMPARE(!saved().isEmpty() && QFile::exists(saved()), downloaded);
        QTest::qWait(200);
        QVERIFY(started().isEmpty());
    }

    void progressIn64Bits_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        QTest::newRow("no total") << qint64(10) << qint64(0) << -1;
        QTest::newRow("third") << qint64(1) << qint64(3) << 33;
        QTest::newRow("half of 6 GB") << qint64(3000000000LL) << qint64(6000000000LL) << 50;
        QTest::newRow("all of 5 GB") << qint64(5000000000LL) << qint64(5000000000LL) << 100;
    }
    void progressIn64Bits()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(Update::progressPercent(received, total), percent);
    }
};

DAQ_TEST_CLASS(TstUpdate)
#include "tst_update.moc"
