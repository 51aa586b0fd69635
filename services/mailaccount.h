#pragma once

#include <QByteArray>
#include <QString>

// The account the alarm e-mails go out from.
//
// Server, port and account are settings of group "Mail" in "config.ini" in the
// working directory (keys Server, Port, Account and, for a server whose
// certificate comes from a private authority, CaCertificates: a PEM file of
// further trusted authorities). AllowPlainLogin (default false) lets the login
// go to a server that offers no TLS, where anyone on the way could read it. The authorization code, the account's login
// password, lives on its own in "mail_auth.key" in the working directory, a
// file that only its owner may read; it is never shown and never logged.
struct MailAccount {
    QString server;            // host name of the SMTP server; also the EHLO argument
    quint16 port = 25;
    QString account;           // login name, envelope sender and From address
    QByteArray authorizationCode;
    QString caCertificates;    // optional PEM file of extra trusted authorities
    bool allowPlainLogin = false; // log in even where the server offers no TLS

    // True when server, account and authorization code are all set.
    bool isComplete() const;

    static QString configFile();            // "config.ini"
    static QString authorizationCodeFile(); // "mail_auth.key"

    // Reads the settings and the authorization code. A code file that others
    // may read or write is not used (`why` says so); a missing one leaves the
    // code empty.
    static MailAccount load(QString *why = nullptr);

    // Replaces the code file by one holding `code`, readable by its owner alone.
    static bool storeAuthorizationCode(const QByteArray &code, QString *why = nullptr);
};
