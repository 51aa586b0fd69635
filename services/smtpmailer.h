#pragma once

#include "mailaccount.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

class QSslSocket;

// Sends the alarm e-mails over SMTP.
//
// A small blocking client: one object per sending occasion, created, used and
// destroyed on one thread, which needs no event loop. The constructor connects
// and logs in (EHLO, STARTTLS with a verified certificate when the server
// offers it, AUTH LOGIN; without TLS only when the account allows a plain
// login); sendMailToAll() runs one mail transaction per recipient on that
// connection; the destructor ends the dialogue.
//
// Every reply is awaited for at most Timing::SmtpReplyWait and its code is
// checked; the server's replies go to the debug log, the commands (which carry
// the login) never do. The first failure ends the session and is kept as
// lastError(), a text for the user.
class SmtpMailer
{
    Q_DECLARE_TR_FUNCTIONS(SmtpMailer)

public:
    // The sender display name of every mail.
    static constexpr const char *SenderName = "Norvale Electronics";

    // Uses the account of MailAccount::load().
    SmtpMailer();
    explicit SmtpMailer(const MailAccount &account);
    ~SmtpMailer();

    SmtpMailer(const SmtpMailer &) = delete;
    SmtpMailer &operator=(const SmtpMailer &) = delete;

    // True once the server accepted the login.
    bool isLoggedIn() const { return m_loggedIn; }
    // True when no connection to the server could be made (machine offline,
    // server down or unknown).
    bool isUnreachable() const { return m_unreachable; }
    // Why the last operation failed; empty after success.
    QString lastError() const { return m_lastError; }
    // The server's last reply, as received.
    QByteArray lastReply() const { return m_lastReply; }

    // One mail transaction to `recipient`. False with lastError() when the
    // recipient is refused (by the server, or here for holding CR or LF) or the
    // session failed.
    bool sendMail(const QByteArray &recipient, const QString &subject, const QString &body);

    // Mails `subject` and `body` to each recipient in turn. True only when every
    // recipient got the mail. An empty entry stops at once (the recipients before
    // it have been mailed); a rejected recipient does not keep the others from
    // theirs. An empty list, an unreachable server and a refused login are
    // failures too; lastError() says which.
    bool sendMailToAll(const QStringList &recipients, const QString &subject, const QString &body);

    // The message as it goes on the wire after "data": headers (with a
    // Message-ID of its own), a blank line, the body's UTF-8 text with CR LF
    // line ends in Base64 lines of 76 characters, and the closing ".".
    static QByteArray buildMessage(const QString &account, const QByteArray &recipient, const QString &subject,
                                   const QString &body, const QDateTime &date);
    // `text` as RFC 2047 encoded words (UTF-8, Base64), folded between words
    // so that no line is longer than MaxHeaderLine; `firstLineUsed`
    // characters stand before the first word on its line ("Subject: ").
    static QByteArray encodedWords(const QString &text, int firstLineUsed = 0);
    // The longest header line the messages hold (RFC 5322's 78 characters).
    static constexpr int MaxHeaderLine = 78;

private:
    void logIn();
    bool command(const QByteArray &line, std::initializer_list<int> accepted, const QString &step);
    bool readReply(int &code);
    bool writeLine(const QByteArray &line);
    void fail(const QString &why);
    void abortSession();
    static bool hasLineBreak(const QByteArray &text);

    MailAccount m_account;
    QSslSocket *m_socket = nullptr;
    QByteArray m_lastReply;
    QByteArray m_buffer;
    QString m_lastError;
    bool m_loggedIn = false;
    bool m_unreachable = false;
    bool m_sessionBroken = false;
};
