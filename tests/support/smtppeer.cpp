/*
 * Runs the Python SMTP script as a child process and reads back the JSON-lines record file it
 * writes. start() picks a fresh record path in the current directory, launches the script with the
 * fixed credentials, and waits for a "READY <port>" line on its standard output. The query methods
 * reread the whole file on each call, so they show what the server has written so far.
 * makeCertificates runs openssl three times, in order, to make a test authority and a server
 * certificate it signs. The destructor ends the server by closing its input, and kills it only
 * when it will not exit.
 */
#include "smtppeer.h"

#include "fixtures.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace TestSupport {

SmtpPeer::~SmtpPeer()
{
    // Only a started process needs stopping; a failed or never-called start() leaves nothing to
    // do.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel(); // the server stops when its input closes
        // Five seconds for a clean exit, then a kill and a short wait so the process is reaped
        // before m_process goes away.
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool SmtpPeer::start(const QStringList &extra)
{
    // Shared by every peer in the executable, so each start gets its own file
    // (smtp_record_1.jsonl, then smtp_record_2.jsonl) even when two peers share a working
    // directory.
    static int counter = 0;
    m_record = QDir::current().absoluteFilePath(QStringLiteral("smtp_record_%1.jsonl").arg(++counter));
    QStringList args{sourceDir() + QStringLiteral("/tests/support/smtp_peer.py"),
                     QStringLiteral("--record"), m_record,
                     QStringLiteral("--user"), user(),
                     QStringLiteral("--password"), QString::fromLatin1(password()),
                     QStringLiteral("--lifetime"), QStringLiteral("120")};
    args += extra;
    // Separate channels keep standard error out of the line scan below and leave it whole for the
    // warning on failure.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(systemPython(), args);
    if (!m_process.waitForStarted(5000))
        return false;
    // One 15 s budget covers every wait; each waitForReadyRead gets only what is left of it.
    QDeadlineTimer deadline(15000);
    QByteArray out;
    while (!deadline.hasExpired()) {
        // Waits only when no whole line is buffered; a timeout or an exited process breaks out to
        // the warning.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("READY ")) {
                // "READY 2525" gives port 2525; a tail that is not a number gives 0, and start
                // reports failure. Lines before READY are skipped.
                m_port = quint16(line.mid(6).toUInt());
                return m_port != 0;
            }
        }
    }
    qWarning("smtp peer did not start: %s", m_process.readAllStandardError().constData());
    return false;
}

QList<QJsonObject> SmtpPeer::records() const
{
    QList<QJsonObject> out;
    QFile file(m_record);
    // A missing file (nothing recorded yet) gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

QList<int> SmtpPeer::clientConnections() const
{
    QList<int> out;
    for (const QJsonObject &r : records()) {
        const int c = r.value(QStringLiteral("conn")).toInt();
        // Only client lines ("C") count, and each connection appears once, in the order of its
        // first command. A missing "conn" reads as 0.
        if (r.value(QStringLiteral("dir")).toString() == QLatin1String("C") && !out.contains(c))
            out << c;
    }
    return out;
}

QStringList SmtpPeer::dialogue(int connection) const
{
    QStringList out;
    for (const QJsonObject &r : records()) {
        if (r.value(QStringLiteral("conn")).toInt() != connection)
            continue;
        const QString dir = r.value(QStringLiteral("dir")).toString();
        // Entries with a direction are dialogue lines; of the other entries (events) only "tls" is
        // shown.
        if (!dir.isEmpty()) {
            QString line = r.value(QStringLiteral("line")).toString();
            // Only a CRLF ending is removed; a bare LF stays.
            if (line.endsWith(QLatin1String("\r\n")))
                line.chop(2);
            out << dir + QStringLiteral(": ") + line;
        } else if (r.value(QStringLiteral("event")).toString() == QLatin1String("tls")) {
            out << QStringLiteral("** tls");
        }
    }
    return out;
}

QList<QJsonObject> SmtpPeer::mails() const
{
    QList<QJsonObject> out;
    for (const QJsonObject &r : records())
        if (r.value(QStringLiteral("event")).toString() == QLatin1String("mail"))
            out << r;
    return out;
}

bool SmtpPeer::makeCertificates(const QString &directory, Certificates &out, const QString &prefix)
{
    const QDir dir(directory);
    // Every name carries the prefix, so sets made with different prefixes in one directory do not
    // overwrite each other. On failure `out` is left partly filled.
    out.ca = dir.absoluteFilePath(prefix + QStringLiteral("_ca.pem"));
    const QString caKey = dir.absoluteFilePath(prefix + QStringLiteral("_ca.key"));
    const QString csr = dir.absoluteFilePath(prefix + QStringLiteral("_server.csr"));
    const QString ext = dir.absoluteFilePath(prefix + QStringLiteral("_server.ext"));
    out.certificate = dir.absoluteFilePath(prefix + QStringLiteral("_server.pem"));
    out.key = dir.absoluteFilePath(prefix + QStringLiteral("_server.key"));
    {
        QFile f(ext);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    }
    // The order matters: the self-signed authority and its key, then the server key and request,
    // then the request signed with the authority and the extension file. -CAcreateserial writes a
    // serial file into `directory`.
    const QList<QStringList> steps{
        {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", caKey,
         "-out", out.ca, "-days", "2", "-subj", "/CN=daq test authority " + prefix,
         "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", out.key,
         "-out", csr, "-subj", "/CN=localhost"},
        {"x509", "-req", "-in", csr, "-CA", out.ca, "-CAkey", caKey, "-CAcreateserial", "-out", out.certificate,
         "-days", "2", "-extfile", ext},
    };
    for (const QStringList &step : steps) {
        QProcess p;
        p.setWorkingDirectory(directory);
        p.start(QStringLiteral("openssl"), step);
        // A timeout, a crash or a non-zero exit each stop the remaining steps.
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("openssl failed: %s", p.readAllStandardError().constData());
            return false;
        }
    }
    return true;
}

} // namespace TestSupport
