// The alarm mail sender against a real SMTP server (aiosmtpd on 127.0.0.1).

#include "closedport.h"
#include "fixtures.h"
#include "smtppeer.h"
#include "testregistry.h"

#include "services/logging.h"
#include "services/mailaccount.h"
#include "services/smtpmailer.h"
#include "store/timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

using TestSupport::SmtpPeer;

namespace {

// The peer's port and its fixed user and password make up the account; the server name also shows
// in the EHLO line, as the expected dialogues below show, so the TLS tests pass "localhost".
MailAccount accountFor(const SmtpPeer &peer, const QString &server = QStringLiteral("127.0.0.1"))
{
    MailAccount a;
    a.server = server;
    a.port = peer.port();
    a.account = SmtpPeer::user();
    a.authorizationCode = SmtpPeer::password();
    a.allowPlainLogin = true; // the peer offers no STARTTLS unless given a certificate
    return a;
}

// Keeps only lines marked "C: " and strips that 3-character mark, giving what the mailer sent,
// message lines included.
QStringList clientLines(const QStringList &dialogue)
{
    QStringList out;
    for (const QString &l : dialogue)
        if (l.startsWith(QLatin1String("C: ")))
            out << l.mid(3);
    return out;
}

// The dialogue with the message lines between "data" and "." left out, and the
// server's free texts cut to their reply codes.
QStringList skeleton(const QStringList &dialogue)
{
    // Server lines are cut to six characters, "S: " and the three-digit code, so "S: 250 OK"
    // becomes "S: 250"; client lines stay whole.
    QStringList out;
    bool inData = false;
    for (const QString &l : dialogue) {
        // Inside the message only the client's lone "." ends the skipping; that line falls through
        // and is kept.
        if (inData) {
            if (l == QLatin1String("C: ."))
                inData = false;
            else
                continue;
        }
        if (l.startsWith(QLatin1String("S: ")))
            out << l.left(6);
        else
            out << l;
        // The flag is set after the 354 line was added, so the reply itself stays in the skeleton.
        if (l.startsWith(QLatin1String("S: 354")))
            inData = true;
    }
    return out;
}

} // namespace

class SmtpMailerTest : public QObject
{
    Q_OBJECT

private slots:
    // Every test starts from scale 1 and no overrides, so the short reply wait that
    // slowServerDoesNotHang sets does not carry over.
    void init() { Timing::setScale(1.0); Timing::resetOverrides(); }

    void oneRecipientDialogue()
    {
        SmtpPeer peer;
        QVERIFY(peer.start());
        const QString subject = QStringLiteral("采集器报警");
        // The middle line starts with '.', which has to be dot-stuffed on the wire; the body check
        // at the end proves the reader gets it back unchanged.
        const QString body = QStringLiteral("2025-03-05 14:05:00;上限报警;通道1-1 超上限\n.点开头的行\nlast line");
        {
            // The inner scope ends the session before the peer's record is read, so the closing
            // quit and 221 are in it.
            SmtpMailer mailer(accountFor(peer));
            QVERIFY2(mailer.isLoggedIn(), qPrintable(mailer.lastError()));
            QVERIFY2(mailer.sendMailToAll({QStringLiteral("ops@plant.cn")}, subject, body), qPrintable(mailer.lastError()));
            QVERIFY(mailer.lastError().isEmpty());
        }
        const QList<int> conns = peer.clientConnections();
        // Login and sending share one connection.
        QCOMPARE(conns.size(), 1);
        const QStringList dialogue = peer.dialogue(conns.first());
        // The five 250 lines are the lines of the peer's multi-line EHLO reply, each recorded on
        // its own; no STARTTLS appears because this peer has no certificate.
        const QStringList expected{
            "S: 220",
            "C: EHLO 127.0.0.1",
            "S: 250", "S: 250", "S: 250", "S: 250", "S: 250",
            "C: AUTH LOGIN",
            "S: 334",
            "C: " + SmtpPeer::user().toUtf8().toBase64(),
            "S: 334",
            "C: " + SmtpPeer::password().toBase64(),
            "S: 235",
            "C: mail from:<alarm@daq.test>",
            "S: 250",
            "C: rcpt to:<ops@plant.cn>",
            "S: 250",
            "C: data",
            "S: 354",
            "C: .",
            "S: 250",
            "C: quit",
            "S: 221",
        };
        QCOMPARE(skeleton(dialogue), expected);

        // The message on the wire: CR LF line ends, encoded words.
        const QStringList lines = clientLines(dialogue);
        const int dataAt = lines.indexOf(QStringLiteral("data"));
        // The message is the client lines strictly between "data" and the last lone "."; a stuffed
        // body line starts with "..", so it cannot be taken for the end.
        const QStringList message = lines.mid(dataAt + 1, lines.lastIndexOf(QStringLiteral(".")) - dataAt - 1);
        QVERIFY(message.contains(QStringLiteral("MIME-Version: 1.0")));
        QVERIFY(message.contains(QStringLiteral("Content-Type: text/plain; charset=UTF-8")));
        QVERIFY(message.contains(QStringLiteral("To: ops@plant.cn")));
        for (const QString &l : message) {
            // These two headers carry non-ASCII text, so their lines must hold encoded words.
            if (l.startsWith(QLatin1String("Subject:")) || l.startsWith(QLatin1String("From:")))
                QVERIFY2(l.contains(QLatin1String("=?UTF-8?B?")), qPrintable(l));
        }
        // The records are the raw client lines as the peer received them; every one must end in CR
        // LF.
        for (const QJsonObject &r : peer.records())
            if (r.value("dir").toString() == QLatin1String("C"))
                QVERIFY2(r.value("line").toString().endsWith(QLatin1String("\r\n")), qPrintable(r.value("line").toString()));

        // The message as a mail reader sees it.
        const QList<QJsonObject> mails = peer.mails();
        QCOMPARE(mails.size(), 1);
        const QJsonObject m = mails.first();
        QCOMPARE(m.value("from").toString(), SmtpPeer::user());
        QCOMPARE(m.value("to").toArray().size(), 1);
        QCOMPARE(m.value("subject").toString(), subject);
        QCOMPARE(m.value("from_name").toString(), QStringLiteral("Norvale Electronics"));
        QCOMPARE(m.value("mime_version").toString(), QStringLiteral("1.0"));
        // The reader reports the charset in lower case.
        QCOMPARE(m.value("charset").toString(), QStringLiteral("utf-8"));
        QVERIFY(!m.value("date").toString().isEmpty());
        QCOMPARE(m.value("defects").toArray().size(), 0);
        QString received = m.value("body").toString();
        // The reader's body keeps CR LF; once those are made '\n' it must equal the body with one
        // line end added after its last line.
        received.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(received, body + QLatin1Char('\n'));
    }

    // Whatever the body holds, the message is one that strict servers and
    // readers take: 7-bit lines far below the 998-octet limit, no NUL, a
    // transfer encoding that says so, and a Message-ID of its own.
    void bodyIsEncodedForAnyServer()
    {
        SmtpPeer peer;
        QVERIFY(peer.start());
        // One body gathers the hard cases: Chinese text, a 1500-character line past the 998-octet
        // limit, a NUL, a lone ".", a line starting with "..", accented letters and no final
        // newline.
        const QString body = QStringLiteral("2025-03-05 14:05:00;上限报警;通道1-1\n") + QString(1500, QLatin1Char('x'))
                             + QStringLiteral("\nnul ") + QChar(0) + QStringLiteral(" inside\n.\n..two dots\n\u00e9\u00e8 end");
        {
            SmtpMailer mailer(accountFor(peer));
            QVERIFY2(mailer.sendMailToAll({QStringLiteral("a@plant.cn"), QStringLiteral("b@plant.cn")},
                                          QStringLiteral("采集器报警"), body),
                     qPrintable(mailer.lastError()));
        }
        const QStringList lines = clientLines(peer.dialogue(peer.clientConnections().first()));
        for (const QString &line : lines) {
            // Every client line, commands and message alike, must fit in 78 characters of
            // printable ASCII, 0x20 to 0x7e, so a tab or NUL would fail too.
            QVERIFY2(line.size() <= 78, qPrintable(QString::number(line.size())));
            for (const QChar c : line)
                QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7f, qPrintable(line));
        }
        const QList<QJsonObject> mails = peer.mails();
        // Two recipients yield two separate mails, each of which must decode back to the same
        // body.
        QCOMPARE(mails.size(), 2);
        QStringList ids;
        for (const QJsonObject &m : mails) {
            QString received = m.value("body").toString();
            received.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            QCOMPARE(received, body + QLatin1Char('\n'));
            QVERIFY2(m.value("defects").toArray().isEmpty(), qPrintable(m.value("raw").toString().left(2000)));
            QVERIFY(QStringList({"base64", "quoted-printable"}).contains(m.value("transfer_encoding").toString()));
            const QString id = m.value("message_id").toString();
            // An id is in angle brackets, a part without spaces or angle brackets, then '@' and a
            // domain of letters, digits, dots and hyphens.
            QVERIFY2(QRegularExpression(QStringLiteral("^<[!-;=?-~]+@[A-Za-z0-9.-]+>$")).match(id).hasMatch(),
                     qPrintable(id));
            ids << id;
        }
        // Each mail gets its own Message-ID.
        QVERIFY(ids.at(0) != ids.at(1));
    }

    // Without TLS the login would cross the network readable by anyone on the
    // way: a server that offers no STARTTLS (or has it stripped) gets no login
    // unless the setting allows it, and the failure says why.
    void noLoginWithoutTls()
    {
        SmtpPeer peer;
        QVERIFY(peer.start());
        MailAccount account = accountFor(peer);
        account.allowPlainLogin = false;
        {
            SmtpMailer mailer(account);
            // The connection itself worked, so the mailer is not unreachable; only the login is
            // withheld, and the error names the setting that would allow it.
            QVERIFY(!mailer.isLoggedIn());
            QVERIFY(!mailer.isUnreachable());
            QVERIFY2(mailer.lastError().contains(QStringLiteral("AllowPlainLogin")), qPrintable(mailer.lastError()));
            // A later send fails for the same reason instead of trying to log in again.
            QVERIFY(!mailer.sendMailToAll({QStringLiteral("a@plant.cn")}, QStringLiteral("s"), QStringLiteral("b")));
            QVERIFY(mailer.lastError().contains(QStringLiteral("AllowPlainLogin")));
        }
        const QStringList sent = clientLines(peer.dialogue(peer.clientConnections().first()));
        QVERIFY2(!sent.contains(QStringLiteral("AUTH LOGIN")), qPrintable(sent.join('\n')));
        const QString all = sent.join('\n');
        // These are the base64 forms that AUTH LOGIN would send.
        QVERIFY(!all.contains(QString::fromLatin1(SmtpPeer::user().toUtf8().toBase64())));
        QVERIFY(!all.contains(QString::fromLatin1(SmtpPeer::password().toBase64())));
        // The session still ends with quit.
        QVERIFY(sent.contains(QStringLiteral("quit")));
        QCOMPARE(peer.mails().size(), 0);
    }

    void recipientLists()
    {
        SmtpPeer peer;
        QVERIFY(peer.start());
        SmtpMailer mailer(accountFor(peer));
        QVERIFY(mailer.isLoggedIn());

        // An empty list sends nothing and says so.
        QVERIFY(!mailer.sendMailToAll({}, QStringLiteral("s"), QStringLiteral("b")));
        QVERIFY(!mailer.lastError().isEmpty());
        QCOMPARE(peer.mails().size(), 0);

        // An empty middle entry: the first is mailed, the third is not.
        QVERIFY(!mailer.sendMailToAll({QStringLiteral("a@plant.cn"), QString(), QStringLiteral("c@plant.cn")},
                                      QStringLiteral("s"), QStringLiteral("b")));
        QVERIFY(!mailer.lastError().isEmpty());
        const QList<QJsonObject> mails = peer.mails();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().value("to").toArray().first().toString(), QStringLiteral("a@plant.cn"));
        const QStringList sent = clientLines(peer.dialogue(peer.clientConnections().first()));
        QVERIFY(!sent.join('\n').contains(QLatin1String("c@plant.cn")));
    }

    void refusedLoginIsReported()
    {
        SmtpPeer peer;
        QVERIFY(peer.start());
        MailAccount account = accountFor(peer);
        // A wrong code of the same length as the right one.
        account.authorizationCode = "wrongwrongwrongw";
        {
            SmtpMailer mailer(account);
            QVERIFY(!mailer.isLoggedIn());
            QVERIFY(!mailer.isUnreachable());
            // The refused-login text stays in lastError and comes back on a later send.
            QVERIFY2(mailer.lastError().contains(QStringLiteral("登录被拒绝")), qPrintable(mailer.lastError()));
            QVERIFY(!mailer.sendMailToAll({QStringLiteral("a@plant.cn")}, QStringLiteral("s"), QStringLiteral("b")));
            QVERIFY(mailer.lastError().contains(QStringLiteral("登录被拒绝")));
        }
        const QStringList sent = clientLines(peer.dialogue(peer.clientConnections().first()));
        // After the refusal no mail transaction is started.
        QVERIFY(!sent.join('\n').contains(QLatin1String("mail from")));
        QCOMPARE(peer.mails().size(), 0);
    }

    void rejectedRecipientIsReported()
    {
        SmtpPeer peer;
        // The peer is started to refuse one given address.
        QVERIFY(peer.start({QStringLiteral("--reject"), QStringLiteral("gone@plant.cn")}));
        SmtpMailer mailer(accountFor(peer));
        QVERIFY(mailer.isLoggedIn());
        QVERIFY(!mailer.sendMailToAll({QStringLiteral("gone@plant.cn"), QStringLiteral("ops@plant.cn")},
                                      QStringLiteral("s"), QStringLiteral("b")));
        // The error names the refused address and the reply code 550.
        QVERIFY2(mailer.lastError().contains(QStringLiteral("gone@plant.cn")), qPrintable(mailer.lastError()));
        QVERIFY(mailer.lastError().contains(QStringLiteral("550")));
        // The refused recipient does not keep the next one from its mail.
        QCOMPARE(peer.mails().size(), 1);
        QCOMPARE(peer.mails().first().value("to").toArray().first().toString(), QStringLiteral("ops@plant.cn"));

        // An address carrying a line break never reaches the wire.
        QVERIFY(!mailer.sendMailToAll({QStringLiteral("a@plant.cn\r\nrcpt to:<evil@plant.cn>")},
                                      QStringLiteral("s"), QStringLiteral("b")));
        QVERIFY(!clientLines(peer.dialogue(peer.clientConnections().first())).join('\n').contains(QLatin1String("evil")));
        // The session is still good afterwards.
        QVERIFY(mailer.sendMailToAll({QStringLiteral("ops@plant.cn")}, QStringLiteral("s"), QStringLiteral("b")));
        QCOMPARE(peer.mails().size(), 2);
    }

    void startTlsWhenOffered()
    {
        SmtpPeer::Certificates certs;
        // The certificate and key go to the peer, the CA to the mailer's account.
        QVERIFY(SmtpPeer::makeCertificates(QDir::currentPath(), certs));
        SmtpPeer peer;
        QVERIFY(peer.start({QStringLiteral("--tls-cert"), certs.certificate, QStringLiteral("--tls-key"), certs.key}));

        MailAccount account = accountFor(peer, QStringLiteral("localhost"));
        account.caCertificates = certs.ca;
        {
            SmtpMailer mailer(account);
            QVERIFY2(mailer.isLoggedIn(), qPrintable(mailer.lastError()));
            QVERIFY(mailer.sendMailToAll({QStringLiteral("ops@plant.cn")}, QStringLiteral("加密"), QStringLiteral("b")));
        }
        QStringList d = peer.dialogue(peer.clientConnections().first());
        // "** tls" marks the handshake in the dialogue: STARTTLS sits two lines before it with the
        // server's reply between, EHLO is sent again right after it, and AUTH LOGIN only comes
        // later.
        const int tls = d.indexOf(QStringLiteral("** tls"));
        QVERIFY2(tls > 0, qPrintable(d.join('\n')));
        QCOMPARE(d.at(tls - 2), QStringLiteral("C: STARTTLS"));
        QVERIFY(d.indexOf(QStringLiteral("C: AUTH LOGIN")) > tls);
        QCOMPARE(d.at(tls + 1), QStringLiteral("C: EHLO localhost"));
        QCOMPARE(peer.mails().size(), 1);
    }

    void startTlsWithUntrustedCertificateSendsNoLogin()
    {
        SmtpPeer::Certificates trusted, foreign;
        // Two separate sets: the peer serves the foreign certificate while the mailer trusts only
        // the other CA, so the handshake check fails.
        QVERIFY(SmtpPeer::makeCertificates(QDir::currentPath(), trusted, QStringLiteral("trusted")));
        QVERIFY(SmtpPeer::makeCertificates(QDir::currentPath(), foreign, QStringLiteral("foreign")));
        SmtpPeer peer;
        QVERIFY(peer.start({QStringLiteral("--tls-cert"), foreign.certificate, QStringLiteral("--tls-key"), foreign.key}));
        MailAccount account = accountFor(peer, QStringLiteral("localhost"));
        account.caCertificates = trusted.ca;
        {
            SmtpMailer mailer(account);
            QVERIFY(!mailer.isLoggedIn());
            // The error is the encrypted-connection failure text; neither AUTH LOGIN nor the
            // base64 password reaches the wire.
            QVERIFY2(mailer.lastError().contains(QStringLiteral("加密连接失败")), qPrintable(mailer.lastError()));
            QVERIFY(!mailer.sendMailToAll({QStringLiteral("ops@plant.cn")}, QStringLiteral("s"), QStringLiteral("b")));
        }
        const QStringList sent = clientLines(peer.dialogue(peer.clientConnections().first()));
        QVERIFY2(!sent.contains(QStringLiteral("AUTH LOGIN")), qPrintable(sent.join('\n')));
        QVERIFY(!sent.join('\n').contains(QString::fromLatin1(SmtpPeer::password().toBase64())));
    }

    // A server whose every reply comes eight times later than the reply wait:
    // the session gives up after one wait.
    void slowServerDoesNotHang()
    {
        // The reply wait becomes 1000 ms while the peer answers after 8000 ms; the 4000 ms bound
        // below holds only if the session gives up after its first wait and the later send does
        // not wait again.
        Timing::override(Timing::SmtpReplyWait, 1000);
        SmtpPeer peer;
        QVERIFY(peer.start({QStringLiteral("--slow-ms"), QStringLiteral("8000")}));
        QElapsedTimer clock;
        clock.start();
        {
            SmtpMailer mailer(accountFor(peer));
            QVERIFY(!mailer.isLoggedIn());
            QVERIFY2(mailer.lastError().contains(QStringLiteral("无应答")), qPrintable(mailer.lastError()));
            QVERIFY(!mailer.sendMailToAll({QStringLiteral("ops@plant.cn")}, QStringLiteral("s"), QStringLiteral("b")));
        }
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(peer.mails().size(), 0);
    }

    // Nothing listens on the server's port, held for the whole test
    // (TestSupport::ClosedPort), so that nothing can take it meanwhile.
    void unreachableServer()
    {
        // The port stays held until the end of the test; isHeld fails the test early if it could
        // not be taken.
        const TestSupport::ClosedPort closed;
        QVERIFY(closed.isHeld());
        MailAccount account;
        account.server = QStringLiteral("127.0.0.1");
        account.port = closed.port();
        account.account = QStringLiteral("alarm@daq.test");
        account.authorizationCode = "abcdefghijklmnop";
        SmtpMailer mailer(account);
        // The failure is reported as unreachable, not as a refused login, and the send error is
        // the cannot-connect text.
        QVERIFY(mailer.isUnreachable());
        QVERIFY(!mailer.sendMailToAll({QStringLiteral("ops@plant.cn")}, QStringLiteral("s"), QStringLiteral("b")));
        QVERIFY(mailer.lastError().contains(QStringLiteral("无法连接邮件服务器")));
    }

    void nothingSecretInTheLog()
    {
        SmtpPeer peer;
        QVERIFY(peer.start());
        // With the handler installed, the mailer's messages land in the log that logLines reads.
        qInstallMessageHandler(messageHandler);
        {
            SmtpMailer mailer(accountFor(peer));
            QVERIFY(mailer.sendMailToAll({QStringLiteral("ops@plant.cn")}, QStringLiteral("s"), QStringLiteral("b")));
        }
        {
            // A second session with a wrong code also runs the failing-login path past the log.
            MailAccount wrong = accountFor(peer);
            wrong.authorizationCode = "zyxwvutsrqponmlk";
            SmtpMailer mailer(wrong);
            QVERIFY(!mailer.isLoggedIn());
        }
        qInstallMessageHandler(nullptr);
        const QString log = TestSupport::logLines().join('\n');
        // A logged 235 proves the log holds the dialogue, so the absence checks below are not
        // passing on an empty log.
        QVERIFY2(log.contains(QLatin1String("235")), "server replies are logged");
        // Each secret is looked for raw and in base64, the form AUTH LOGIN sends.
        for (const QByteArray &secret : {SmtpPeer::password(), QByteArray("zyxwvutsrqponmlk")}) {
            QVERIFY(!log.contains(QString::fromLatin1(secret)));
            QVERIFY(!log.contains(QString::fromLatin1(secret.toBase64())));
        }
    }

    void accountSettings()
    {
        {
            // The QSettings writes its values to disk when it is destroyed at the end of this
            // scope, before load reads the file.
            QSettings ini(MailAccount::configFile(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Mail/Server"), QStringLiteral("smtp.plant.cn"));
            ini.setValue(QStringLiteral("Mail/Port"), 587);
            ini.setValue(QStringLiteral("Mail/Account"), QStringLiteral("alarm@plant.cn"));
        }
        MailAccount a = MailAccount::load();
        QCOMPARE(a.server, QStringLiteral("smtp.plant.cn"));
        QCOMPARE(a.port, quint16(587));
        QVERIFY(a.authorizationCode.isEmpty());
        // Without a stored code the account is not complete.
        QVERIFY(!a.isComplete());

        QVERIFY(MailAccount::storeAuthorizationCode("abcdefghijklmnop"));
        QFile key(MailAccount::authorizationCodeFile());
        // Masking away the owner's read and write bits must leave nothing: no rights for group or
        // others, no execute.
        QCOMPARE(key.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ReadOwner | QFile::WriteOwner),
                 QFile::Permissions());
        QString why;
        a = MailAccount::load(&why);
        QVERIFY(why.isEmpty());
        QCOMPARE(a.authorizationCode, QByteArray("abcdefghijklmnop"));
        QVERIFY(a.isComplete());

        // A code file others may read is not used.
        QVERIFY(key.setPermissions(key.permissions() | QFile::ReadOther));
        a = MailAccount::load(&why);
        QVERIFY(a.authorizationCode.isEmpty());
        QVERIFY(why.contains(MailAccount::authorizationCodeFile()));
        // A mailer built without an account shows the same refusal in its error.
        SmtpMailer mailer;
        QVERIFY(!mailer.isLoggedIn());
        QVERIFY(mailer.lastError().contains(MailAccount::authorizationCodeFile()));
        QVERIFY(!why.contains(QLatin1String("abcdefghijklmnop")));

        // A login without TLS is allowed only when the setting says so.
        QVERIFY(!MailAccount::load().allowPlainLogin);
        {
            QSettings ini(MailAccount::configFile(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Mail/AllowPlainLogin"), true);
        }
        QVERIFY(MailAccount::load().allowPlainLogin);

        // Without any settings the port defaults to 25.
        QFile::remove(MailAccount::configFile());
        QCOMPARE(MailAccount::load().port, quint16(25));
        QVERIFY(!MailAccount::load().allowPlainLogin);
    }

    void encodedWordsStayShort()
    {
        // 40 copies of one non-ASCII character with an emoji and ASCII after them are too long for
        // one encoded word.
        const QString subject = QString(40, QChar(0x62A5)) + QStringLiteral("😀 end");
        const QByteArray words = SmtpMailer::encodedWords(subject);
        QString decoded;
        // Each word is decoded on its own; the concatenation matches the subject only if no word
        // splits a UTF-8 sequence.
        for (const QByteArray &w : words.split('\n')) {
            const QByteArray t = w.trimmed();
            QVERIFY(t.size() <= 75);
            QVERIFY(t.startsWith("=?UTF-8?B?") && t.endsWith("?="));
            // "=?UTF-8?B?" is 10 characters and "?=" 2, so the base64 is t.mid(10, t.size() - 12).
            decoded += QString::fromUtf8(QByteArray::fromBase64(t.mid(10, t.size() - 12)));
        }
        QCOMPARE(decoded, subject);
        // The body mixes CR LF, a lone CR and a lone LF, and ends in a line that is only ".".
        const QByteArray m = SmtpMailer::buildMessage(QStringLiteral("a@b.cn"), "c@d.cn", QStringLiteral("s"),
                                                      QStringLiteral("x\r\ny\rz\n."), QDateTime::currentDateTime());
        // The built message already carries the end marker, CR LF "." CR LF.
        QVERIFY(m.endsWith("\r\n.\r\n"));
        const int bodyAt = m.indexOf("\r\n\r\n") + 4;
        // The body starts after the first blank line; dropping the final ".\r\n" leaves base64
        // that decodes to the text with every line end turned to CR LF and one added after the
        // last line.
        QCOMPARE(QByteArray::fromBase64(m.mid(bodyAt, m.size() - bodyAt - 3)), QByteArray("x\r\ny\r\nz\r\n.\r\n"));
        // The Date header in RFC 5322 form: weekday, day, month, year, time and a numeric zone.
        QVERIFY(QRegularExpression(QStringLiteral("\r\nDate: \\w{3}, \\d\\d \\w{3} \\d{4} \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}\r\n"))
                    .match(QString::fromLatin1(m)).hasMatch());
    }

    // No header line is longer than 78 characters (RFC 5322), the subject's
    // first line with "Subject: " before it and a sender address that does not
    // fit beside the name included; the words read back as the texts.
    void headerLinesWithin78_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("account");
        QTest::newRow("the alarm subject") << QStringLiteral("采集器报警") << QStringLiteral("a@b.cn");
        QTest::newRow("45 bytes and more") << QString(15, QChar(0x62A5)) + QStringLiteral("😀 end") << QStringLiteral("a@b.cn");
        // 200 ASCII characters need several lines, and a 52-character address does not fit beside
        // the sender name, so it must go on a line of its own.
        QTest::newRow("ASCII") << QString(200, 'S') << QString(40, 'a') + QStringLiteral("@example.com");
    }
    void headerLinesWithin78()
    {
        QFETCH(QString, subject);
        QFETCH(QString, account);
        const QByteArray m = SmtpMailer::buildMessage(account, "c@d.cn", subject, QStringLiteral("b"),
                                                      QDateTime::currentDateTime());
        const QByteArray headers = m.left(m.indexOf("\r\n\r\n"));
        QString decodedSubject;
        bool inSubject = false;
        for (const QByteArray &line : headers.split('\n')) {
            // Splitting on '\n' leaves the CR of each CR LF; it is stripped before measuring.
            const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
            QVERIFY2(l.size() <= 78, l.constData());
            // A line not starting with a blank begins a new header, so inSubject holds for the
            // Subject line and its continuation lines only.
            if (!l.startsWith(' '))
                inSubject = l.startsWith("Subject: ");
            if (inSubject) {
                // Each subject line is taken to hold one word: the text after the prefix, less the
                // closing "?=".
                const QByteArray word = l.mid(l.indexOf("=?UTF-8?B?") + 10).chopped(2);
                decodedSubject += QString::fromUtf8(QByteArray::fromBase64(word));
            }
        }
        QCOMPARE(decodedSubject, subject);
        // The sender's address, in angle brackets, must end a header line.
        QVERIFY(headers.contains("<" + account.toUtf8() + ">\r\n"));
    }
};

DAQ_TEST_CLASS(SmtpMailerTest)
#include "tst_mail.moc"
