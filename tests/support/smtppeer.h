#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

// A real mail server for tests: tests/support/smtp_peer.py (aiosmtpd) on
// 127.0.0.1 at a free port, with AUTH LOGIN and, given a certificate, STARTTLS.
// It records each connection's dialogue; the test reads it back with records().
class SmtpPeer {
public:
    static QString user() { return QStringLiteral("alarm@daq.test"); }
    static QByteArray password() { return QByteArrayLiteral("qwertyuiopasdfgh"); }

    SmtpPeer() = default;
    ~SmtpPeer();

    // Starts the server; `extra` are further options of smtp_peer.py
    // (--tls-cert/--tls-key, --reject ADDRESS, --slow-ms N).
    bool start(const QStringList &extra = {});
    quint16 port() const { return m_port; }

    // Every recorded entry, in order.
    QList<QJsonObject> records() const;
    // The connections that sent at least one command (the server's own start-up
    // probe does not), in order.
    QList<int> clientConnections() const;
    // One connection's lines as "C: line" / "S: line" (line ends removed) and
    // "** tls" where it switched to TLS.
    QStringList dialogue(int connection) const;
    // The "mail" events (one per delivered message).
    QList<QJsonObject> mails() const;

    // A test authority and a server certificate for "localhost" and 127.0.0.1,
    // signed by it, made with openssl in `directory`. Paths of ca.pem,
    // server.pem and server.key.
    struct Certificates {
        QString ca, certificate, key;
    };
    static bool makeCertificates(const QString &directory, Certificates &out, const QString &prefix = QStringLiteral("test"));

private:
    QProcess m_process;
    QString m_record;
    quint16 m_port = 0;
};

} // namespace TestSupport
