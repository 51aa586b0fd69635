#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// A local HTTPS server (tests/support/https_server.py) on 127.0.0.1 with a
// certificate of its own test CA. Replies are set with setRoutes(); see the
// script for the members of a route.
class HttpsServer {
public:
    HttpsServer();
    ~HttpsServer();

    // Starts the server with its files (certificates, routes, request log) in `directory`.
    bool start(const QString &directory);
    void stop();

    int port() const { return m_port; }
    // The test CA the client must trust.
    QString caFile() const;
    // "https://127.0.0.1:<port>" + path.
    QString url(const QString &path) const;

    void setRoutes(const QJsonObject &routes);
    // The request targets (path and query) received so far, oldest first.
    QStringList requests() const;
    void clearRequests();

    // A route object: status, body and how the length is sent.
    static QJsonObject route(const QByteArray &body, int status = 200, const QJsonValue &length = QStringLiteral("auto"));

private:
    QProcess m_process;
    QString m_directory;
    int m_port = 0;
};

} // namespace TestSupport
