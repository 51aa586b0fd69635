/*
 * Runs tests/support/https_server.py under the system Python as a child process and exchanges data
 * with it through files in one directory. start() reads the port from the script's first output
 * line, setRoutes() replaces routes.json, requests() reads requests.log and clearRequests()
 * deletes it. caFile() and url() only build strings from the directory and port, so they are
 * meaningful only after a successful start().
 */
#include "httpsserver.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTextStream>
#include <cstdio>

namespace TestSupport {

HttpsServer::HttpsServer() = default;

HttpsServer::~HttpsServer()
{
    stop();
}

bool HttpsServer::start(const QString &directory)
{
    m_directory = QDir(directory).absolutePath();
    QDir().mkpath(m_directory);
    m_process.setProgram(systemPython());
    m_process.setArguments({sourceDir() + QStringLiteral("/tests/support/https_server.py"), QStringLiteral("--dir"),
                            m_directory, QStringLiteral("--idle"), QStringLiteral("300")});
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    // Certificates are made first; allow openssl its time.
    while (m_process.state() == QProcess::Running && !m_process.canReadLine())
        m_process.waitForReadyRead(200);
    // The wait has no overall limit: it ends when a full line arrives or the process exits. After
    // an exit, readLine() gives what is left, possibly nothing, which then fails the PORT check.
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("PORT "))
        return false;
    // Everything after "PORT " is the number. toInt() yields 0 for a malformed one, so start()
    // then returns false.
    m_port = line.mid(5).toInt();
    return m_port > 0;
}

void HttpsServer::stop()
{
    // Asks the server to end, and kills it if it has not finished within 3 s. The destructor calls
    // this as well.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString HttpsServer::caFile() const
{
    return m_directory + QStringLiteral("/ca.pem");
}

QString HttpsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void HttpsServer::setRoutes(const QJsonObject &routes)
{
    // Written under a temporary name in the same directory so the rename below can swap it in. If
    // the open fails, the previous table stays in place.
    QFile file(m_directory + QStringLiteral("/routes.json.tmp"));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(routes).toJson());
        file.close();
        // Replaced in one step: the server never reads a half-written table.
        std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(m_directory + QStringLiteral("/routes.json")).constData());
    }
}

QStringList HttpsServer::requests() const
{
    // A missing log (nothing received yet, or right after clearRequests()) gives an empty list.
    QStringList lines;
    QFile file(m_directory + QStringLiteral("/requests.log"));
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream in(&file);
        in.setCodec("UTF-8");
        while (!in.atEnd())
            lines << in.readLine();
    }
    return lines;
}

void HttpsServer::clearRequests()
{
    QFile::remove(m_directory + QStringLiteral("/requests.log"));
}

QJsonObject HttpsServer::route(const QByteArray &body, int status, const QJsonValue &length)
{
    // The body is sent base64-encoded so that any bytes fit into JSON. `length` defaults to
    // "auto", and its other values are for the script to interpret.
    return QJsonObject{{QStringLiteral("status"), status},
                       {QStringLiteral("body_b64"), QString::fromLatin1(body.toBase64())},
                       {QStringLiteral("length"), length}};
}

} // namespace TestSupport
