/*
 * Sends plain-text mail over one blocking SMTP session per SmtpMailer: a constructor loads or
 * takes the account and logs in, sendMail and sendMailToAll run transactions, and the destructor
 * says quit. Lines go out through writeLine and replies come back through readReply, which keeps
 * bytes past the current reply in m_buffer for the next call; command joins the two and checks the
 * code. m_loggedIn says a transaction may start, m_sessionBroken says no quit is owed, and
 * m_lastError holds the latest reason a step failed. Each wait is bounded by the reply wait, the
 * TLS handshake by its own time.
 */
#include "smtpmailer.h"

#include "store/timing.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUuid>

namespace {

qint64 replyWait() { return Timing::ms(Timing::SmtpReplyWait); }

// A reply line is "ddd-text" (more lines follow) or "ddd text" / "ddd" (last line).
bool isReplyLine(const QByteArray &line)
{
    // Three digits, then the end, a blank or a hyphen: "250-SIZE" continues a reply, "250 OK" and
    // "250" end it.
    if (line.size() < 3)
        return false;
    for (int i = 0; i < 3; ++i)
        if (line.at(i) < '0' || line.at(i) > '9')
            return false;
    return line.size() == 3 || line.at(3) == ' ' || line.at(3) == '-';
}

// Called only on lines isReplyLine accepted, so at(3) exists whenever the size is above 3.
bool isLastReplyLine(const QByteArray &line) { return line.size() == 3 || line.at(3) == ' '; }

// Whether an EHLO reply offers `keyword` (the first word of one of its lines).
bool offers(const QByteArray &ehloReply, const QByteArray &keyword)
{
    for (const QByteArray &line : ehloReply.split('\n')) {
        // Dropping the four-character code prefix leaves the keyword first; e.g. "250-STARTTLS\r"
        // gives "STARTTLS", compared in upper case.
        const QByteArray text = line.trimmed().mid(4).trimmed();
        if (text.split(' ').value(0).toUpper() == keyword)
            return true;
    }
    return false;
}

// A multi-line reply shows on one line, its lines joined by " / ".
QString replyText(const QByteArray &reply) { return QString::fromUtf8(reply.trimmed()).replace(QLatin1String("\r\n"), QLatin1String(" / ")); }

QByteArray rfc2822Date(const QDateTime &date)
{
    // The offset in minutes; e.g. UTC+8 gives 480 and " +0800", UTC-3:30 gives -210 and " -0330".
    const int offset = date.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    // The C locale keeps the day and month names in English whatever the system language.
    QByteArray text = QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1();
    text += offset < 0 ? " -" : " +";
    text += QByteArray::number(absOffset / 60).rightJustified(2, '0');
    text += QByteArray::number(absOffset % 60).rightJustified(2, '0');
    return text;
}

// "<unique part@domain>": the account's domain where it is a plain host name.
QByteArray messageId(const QString &account)
{
    // With no '@', lastIndexOf gives -1 and the whole account is tested as the domain; anything
    // the pattern rejects becomes "localhost".
    QString domain = account.mid(account.lastIndexOf(QLatin1Char('@')) + 1);
    if (!QRegularExpression(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")).match(domain).hasMatch())
        domain = QStringLiteral("localhost");
    return "<" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@" + domain.toLatin1() + ">";
}

} // namespace

// A code file refused or unreadable clears the code and marks the session broken before any
// connection, so no login is tried and the destructor sends no quit.
SmtpMailer::SmtpMailer()
{
    QString why;
    m_account = MailAccount::load(&why);
    if (!why.isEmpty()) {
        m_account.authorizationCode.clear();
        fail(why);
        m_sessionBroken = true;
        return;
    }
    logIn();
}

SmtpMailer::SmtpMailer(const MailAccount &account)
    : m_account(account)
{
    logIn();
}

SmtpMailer::~SmtpMailer()
{
    // Only a session still good and connected gets "quit" and its reply; the socket is aborted and
    // freed either way.
    if (m_socket) {
        if (!m_sessionBroken && m_socket->state() == QAbstractSocket::ConnectedState) {
            int code = 0;
            if (writeLine("quit"))
                readReply(code);
        }
        m_socket->abort();
        delete m_socket;
    }
    // The code stays in memory no longer than the session.
    m_account.authorizationCode.fill('\0');
}

bool SmtpMailer::hasLineBreak(const QByteArray &text)
{
    // A CR, LF or NUL inside a value would end the command line early or smuggle in another
    // command.
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

void SmtpMailer::fail(const QString &why)
{
    m_lastError = why;
    qDebug() << "邮件发送失败：" << why;
}

void SmtpMailer::abortSession()
{
    // Marking the session broken stops the destructor's quit, and clearing m_loggedIn makes
    // sendMail refuse from now on.
    m_sessionBroken = true;
    m_loggedIn = false;
    if (m_socket)
        m_socket->abort();
}

bool SmtpMailer::writeLine(const QByteArray &line)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        fail(tr("邮件服务器断开了连接。"));
        abortSession();
        return false;
    }
    m_socket->write(line + "\r\n");
    // One deadline covers all the waits of this line, so a slow drain cannot wait longer than the
    // reply wait in total.
    QDeadlineTimer deadline(replyWait());
    while (m_socket->bytesToWrite() > 0) {
        if (deadline.hasExpired() || !m_socket->waitForBytesWritten(int(deadline.remainingTime()))) {
            fail(tr("无法向邮件服务器发送数据：%1").arg(m_socket->errorString()));
            abortSession();
            return false;
        }
    }
    return true;
}

bool SmtpMailer::readReply(int &code)
{
    code = 0;
    QByteArray reply;
    QDeadlineTimer deadline(replyWait());
    for (;;) {
        // Replies are split at LF; the CR is removed by trimmed(), while `reply` keeps every raw
        // line, so m_lastReply holds the whole multi-line reply.
        const int end = m_buffer.indexOf("\n");
        if (end >= 0) {
            QByteArray line = m_buffer.left(end + 1);
            m_buffer.remove(0, end + 1);
            reply += line;
            line = line.trimmed();
            // Once a line is not a reply line, replies can no longer be matched to commands, so
            // the session ends.
            if (!isReplyLine(line)) {
                m_lastReply = reply;
                qDebug() << reply;
                fail(tr("邮件服务器的应答无法识别：%1").arg(replyText(reply)));
                abortSession();
                return false;
            }
            if (isLastReplyLine(line)) {
                code = line.left(3).toInt();
                break;
            }
            continue;
        }
        // Disconnected with nothing left to read: any partial line still buffered goes into
        // m_lastReply for the log.
        if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0) {
            m_lastReply = reply + m_buffer;
            fail(tr("邮件服务器断开了连接。"));
            abortSession();
            return false;
        }
        if (m_socket->bytesAvailable() > 0) {
            m_buffer += m_socket->readAll();
            continue;
        }
        // Data that arrived while the wait failed is still read before giving up.
        if (deadline.hasExpired() || !m_socket->waitForReadyRead(int(deadline.remainingTime()))) {
            if (m_socket->bytesAvailable() > 0)
                continue;
            m_lastReply = reply + m_buffer;
            if (!m_lastReply.isEmpty())
                qDebug() << m_lastReply;
            if (m_socket->state() == QAbstractSocket::ConnectedState)
                fail(tr("邮件服务器无应答。"));
            else
                fail(tr("邮件服务器断开了连接。"));
            abortSession();
            return false;
        }
    }
    m_lastReply = reply;
    qDebug() << reply;
    return true;
}

bool SmtpMailer::command(const QByteArray &line, std::initializer_list<int> accepted, const QString &step)
{
    int code = 0;
    // A write or read failure has already set the error and aborted the session; a wrong code only
    // sets m_lastError from `step`, its %1 being the reply text, and leaves the session to the
    // caller.
    if (!writeLine(line) || !readReply(code))
        return false;
    for (int ok : accepted)
        if (code == ok)
            return true;
    fail(step.arg(replyText(m_lastReply)));
    return false;
}

void SmtpMailer::logIn()
{
    // No socket is made here, so the destructor has nothing to close.
    if (!m_account.isComplete()) {
        fail(tr("邮件账户未设置：请在config.ini中设置服务器和账户，并提供授权码文件。"));
        m_sessionBroken = true;
        return;
    }
    const QByteArray server = m_account.server.toUtf8();
    const QByteArray account = m_account.account.toUtf8();
    if (hasLineBreak(server) || hasLineBreak(account) || hasLineBreak(m_account.authorizationCode)) {
        fail(tr("邮件账户设置不合法。"));
        m_sessionBroken = true;
        return;
    }

    // The socket belongs to the mailer and is freed in the destructor; the connection starts plain
    // and becomes encrypted only after STARTTLS.
    m_socket = new QSslSocket;
    if (!m_account.caCertificates.isEmpty()) {
        QSslConfiguration conf = m_socket->sslConfiguration();
        // The file's certificates are added to the default authorities, not put in their place.
        conf.addCaCertificates(QSslCertificate::fromPath(m_account.caCertificates));
        m_socket->setSslConfiguration(conf);
    }
    m_socket->connectToHost(m_account.server, m_account.port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    if (!m_socket->waitForConnected(int(replyWait()))) {
        // m_unreachable is set only here, when no connection came up within the wait.
        m_unreachable = true;
        fail(tr("无法连接邮件服务器%1:%2：%3").arg(m_account.server).arg(m_account.port).arg(m_socket->errorString()));
        abortSession();
        return;
    }

    int code = 0;
    if (!readReply(code))
        return;
    // The greeting must be 220; any other code ends the session before EHLO.
    if (code != 220) {
        fail(tr("邮件服务器拒绝连接：%1").arg(replyText(m_lastReply)));
        abortSession();
        return;
    }

    // EHLO first; a server that does not know it gets HELO.
    if (!writeLine("EHLO " + server) || !readReply(code))
        return;
    // Any EHLO code but 250 falls back to HELO; a HELO session never tries STARTTLS, so without
    // AllowPlainLogin it stops before the login.
    bool extended = code == 250;
    if (!extended) {
        if (!command("HELO " + server, {250}, tr("邮件服务器拒绝问候：%1"))) {
            abortSession();
            return;
        }
    }

    if (extended && offers(m_lastReply, "STARTTLS")) {
        if (!command("STARTTLS", {220}, tr("邮件服务器拒绝加密连接：%1"))) {
            abortSession();
            return;
        }
        m_buffer.clear(); // nothing sent before the handshake may count afterwards
        m_socket->startClientEncryption();
        // Handshake errors are listed one by one, or the socket's error when the list is empty.
        if (!m_socket->waitForEncrypted(int(Timing::ms(Timing::SmtpTlsHandshake)))) {
            QStringList errors;
            for (const QSslError &e : m_socket->sslHandshakeErrors())
                errors << e.errorString();
            if (errors.isEmpty())
                errors << m_socket->errorString();
            fail(tr("与邮件服务器的加密连接失败：%1").arg(errors.join(QLatin1String("; "))));
            abortSession();
            return;
        }
        // EHLO is asked again over the encrypted channel; from here on m_lastReply holds the reply
        // received under TLS.
        if (!command("EHLO " + server, {250}, tr("邮件服务器拒绝问候：%1"))) {
            abortSession();
            return;
        }
    }

    if (!m_socket->isEncrypted() && !m_account.allowPlainLogin) {
        // Without TLS anyone on the way reads the login (and anyone who removes
        // STARTTLS from the server's offer makes it so): it is not sent. The
        // session stays good and ends with "quit".
        fail(tr("邮件服务器未提供加密连接（STARTTLS），登录信息未发送。如确需不加密登录，请在config.ini的[Mail]中设置AllowPlainLogin=true。"));
        // m_loggedIn stays false, so sendMail and sendMailToAll refuse and this message stays in
        // m_lastError.
        return;
    }
    // The server answers 334 to AUTH LOGIN and to the Base64 login name, then 235 to the Base64
    // code; e.g. "a@b" goes out as "YUBi".
    if (!command("AUTH LOGIN", {334}, tr("邮件服务器不接受登录：%1"))
        || !command(account.toBase64(), {334}, tr("登录被拒绝：%1"))
        || !command(m_account.authorizationCode.toBase64(), {235}, tr("登录被拒绝：%1"))) {
        abortSession();
        return;
    }
    m_loggedIn = true;
    // A successful login drops the messages of earlier steps.
    m_lastError.clear();
}

QByteArray SmtpMailer::encodedWords(const QString &text, int firstLineUsed)
{
    // At most 45 bytes of UTF-8 per word: 60 Base64 characters, 72 with the
    // "=?UTF-8?B?" ... "?=" frame, below the 75 a word may have. Every line
    // stays within 78 characters: a continuation line starts with one blank,
    // the first with what comes before the words (the header's name).
    const auto bytesFor = [](int room) { return qMax(4, qMin(60, (room - 12) / 4 * 4) / 4 * 3); };
    // bytesFor takes the 12-character frame off the room, rounds the Base64 room down to whole
    // groups of 4, at most 60, and gives 3 bytes per group, never under 4; e.g. a room of 69 gives
    // 56 characters and 42 bytes.
    int limit = bytesFor(MaxHeaderLine - firstLineUsed);
    QList<QByteArray> words;
    QByteArray chunk;
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        // A surrogate pair is taken as one character, so no word splits a character's UTF-8 bytes.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch = text.mid(i++, 2);
        const QByteArray bytes = ch.toUtf8();
        if (chunk.size() + bytes.size() > limit) {
            words << chunk;
            chunk.clear();
            limit = bytesFor(MaxHeaderLine - 1);
        }
        chunk += bytes;
    }
    // Empty text still yields one word, an encoded empty string, so the header is never bare.
    if (!chunk.isEmpty() || words.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray &w : words) {
        // Words after the first go on continuation lines: CRLF and one blank.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray SmtpMailer::buildMessage(const QString &account, const QByteArray &recipient, const QString &subject,
                                    const QString &body, const QDateTime &date)
{
    QByteArray m;
    QByteArray from = "From: " + encodedWords(QString::fromUtf8(SenderName), 6);
    const QByteArray address = "<" + account.toUtf8() + ">";
    // The length of the From header's last line; the address moves to a continuation line when it
    // would push that line past MaxHeaderLine.
    const int lastLine = from.size() - (from.lastIndexOf('\n') + 1);
    from += (lastLine + 1 + address.size() > MaxHeaderLine ? "\r\n " : " ") + address;
    m += from + "\r\n";
    // The recipient goes in as given; sendMail has already refused line breaks, NUL and angle
    // brackets.
    m += "To: " + recipient + "\r\n";
    m += "Subject: " + encodedWords(subject, 9) + "\r\n";
    m += "Date: " + rfc2822Date(date) + "\r\n";
    m += "Message-ID: " + messageId(account) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: base64\r\n";
    m += "\r\n";

    // The body in Base64: 7-bit lines of 76 characters, whatever it holds (long
    // lines, NUL, any language), so no server or reader has to take 8-bit text.
    QString text = body;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Line ends become CRLF and one is added at the end; the text is then Base64-encoded and cut
    // into lines of 76, and no line can start with '.' because Base64 has no dot.
    const QByteArray encoded = (text.split(QLatin1Char('\n')).join(QLatin1String("\r\n")) + QLatin1String("\r\n"))
                                   .toUtf8()
                                   .toBase64();
    for (int at = 0; at < encoded.size(); at += 76)
        m += encoded.mid(at, 76) + "\r\n";
    m += ".\r\n";
    return m;
}

bool SmtpMailer::sendMail(const QByteArray &recipient, const QString &subject, const QString &body)
{
    if (!m_loggedIn) {
        if (m_lastError.isEmpty())
            fail(tr("未登录邮件服务器。"));
        return false;
    }
    // Angle brackets are refused because the address goes between < and > in "rcpt to".
    if (recipient.isEmpty() || hasLineBreak(recipient) || recipient.contains('<') || recipient.contains('>')) {
        QString shown = QString::fromUtf8(recipient);
        shown.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
        fail(tr("邮件地址不合法：%1").arg(shown));
        return false;
    }
    const QString who = QString::fromUtf8(recipient);
    bool ok = command("mail from:<" + m_account.account.toUtf8() + ">", {250}, tr("邮件服务器拒绝发件人：%1"));
    if (ok) {
        int code = 0;
        if (!writeLine("rcpt to:<" + recipient + ">") || !readReply(code))
            return false;
        // 251 means the server takes the mail for forwarding, which counts as accepted.
        ok = code == 250 || code == 251;
        if (!ok)
            fail(tr("收件人%1被拒绝：%2").arg(who, replyText(m_lastReply)));
    }
    if (ok)
        ok = command("data", {354}, tr("邮件服务器拒绝接收邮件：%1"));
    if (ok) {
        int code = 0;
        QByteArray message = buildMessage(m_account.account, recipient, subject, body, QDateTime::currentDateTime());
        message.chop(2); // writeLine() adds the final line end
        if (!writeLine(message) || !readReply(code))
            return false;
        if (code == 250)
            return true;
        fail(tr("邮件服务器拒绝接收邮件：%1").arg(replyText(m_lastReply)));
        return false;
    }
    // Reached only when a command got a wrong code; write and read failures returned above or
    // aborted the session. RSET ends the transaction, and m_lastError is restored so the caller
    // sees the first refusal.
    if (m_loggedIn) {
        // Refused within the transaction: forget it and keep the session for the next one.
        const QString why = m_lastError;
        if (!command("rset", {250}, tr("邮件服务器拒绝复位：%1")))
            abortSession();
        m_lastError = why;
    }
    return false;
}

bool SmtpMailer::sendMailToAll(const QStringList &recipients, const QString &subject, const QString &body)
{
    // An empty list fails without touching the session.
    if (recipients.isEmpty()) {
        fail(tr("没有收件人，邮件未发送。"));
        return false;
    }
    if (!m_loggedIn) {
        if (m_lastError.isEmpty())
            fail(tr("未登录邮件服务器。"));
        return false;
    }
    QStringList errors;
    bool allSent = true;
    for (const QString &recipient : recipients) {
        // An empty address stops the whole run at once, even after earlier recipients were sent,
        // with the failures so far joined before it.
        if (recipient.isEmpty()) {
            fail(tr("收件人地址为空。"));
            errors << m_lastError;
            m_lastError = errors.join(QLatin1Char('\n'));
            return false;
        }
        if (!sendMail(recipient.toUtf8(), subject, body)) {
            allSent = false;
            errors << m_lastError;
            // A refused recipient lets the loop go on to the next; a broken session stops it.
            // m_lastError then lists each failure, one per line.
            if (!m_loggedIn)
                break;
        }
    }
    m_lastError = errors.join(QLatin1Char('\n'));
    return allSent;
}
