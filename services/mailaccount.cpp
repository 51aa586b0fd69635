/*
 * Loads the mail account from the "Mail" group of the config file plus a separate
 * authorization-code file, and replaces that code file through a temporary file. load reads the
 * settings inside an inner scope, so the ConfigFile is gone before the code file is opened, and it
 * reads the code only when the file grants no group or other permission. storeAuthorizationCode
 * writes an owner-only temporary file beside the target and renames it over the target.
 */
#include "mailaccount.h"

#include "store/configfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

bool MailAccount::isComplete() const
{
    // Server and account are trimmed before the test but the code is not, so a code made only of
    // blanks counts as set here.
    return !server.trimmed().isEmpty() && !account.trimmed().isEmpty() && !authorizationCode.isEmpty();
}

QString MailAccount::configFile() { return ConfigFile::fileName(); }

QString MailAccount::authorizationCodeFile() { return QStringLiteral("mail_auth.key"); }

MailAccount MailAccount::load(QString *why)
{
    MailAccount a;
    {
        ConfigFile ini;
        ini.beginGroup(QStringLiteral("Mail"));
        a.server = ini.value(QStringLiteral("Server")).toString().trimmed();
        bool ok = false;
        const int port = ini.value(QStringLiteral("Port"), 25).toInt(&ok);
        // A value that is not a number, or lies outside 1..65535, gives port 25; e.g. "70000" and
        // "abc" both end as 25.
        a.port = ok && port > 0 && port < 65536 ? quint16(port) : quint16(25);
        a.account = ini.value(QStringLiteral("Account")).toString().trimmed();
        a.caCertificates = ini.value(QStringLiteral("CaCertificates")).toString().trimmed();
        a.allowPlainLogin = ini.value(QStringLiteral("AllowPlainLogin"), false).toBool();
        ini.endGroup();
    }

    QFile file(authorizationCodeFile());
    if (!file.exists())
        return a;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // Any group or other bit, even execute alone, refuses the file: the code stays empty and `why`
    // names the file.
    if (file.permissions() & others) {
        if (why)
            *why = QCoreApplication::translate("MailAccount", "授权码文件%1可被他人读取，请限制为仅所有者可读。")
                       .arg(authorizationCodeFile());
        return a;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return a;
    }
    // trimmed() drops surrounding whitespace, such as a trailing newline left by an editor.
    a.authorizationCode = file.readAll().trimmed();
    return a;
}

bool MailAccount::storeAuthorizationCode(const QByteArray &code, QString *why)
{
    // The temporary file is made in the target's own directory, so the rename moves it within that
    // directory.
    const QString target = QFileInfo(authorizationCodeFile()).absoluteFilePath();
    // A temporary file is created readable and writable by its owner only.
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        if (why)
            *why = temp.errorString();
        return false;
    }
    temp.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (temp.write(code) != code.size() || !temp.flush()) {
        if (why)
            *why = temp.errorString();
        return false;
    }
    temp.close();
    // On failure the temporary file still has auto-remove set, so its destructor deletes it and
    // the old code file stays as it was.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(target).constData()) != 0) {
        if (why)
            *why = QCoreApplication::translate("MailAccount", "无法写入授权码文件%1。").arg(authorizationCodeFile());
        return false;
    }
    // After the rename the temporary name no longer exists; turning auto-remove off keeps the
    // destructor from acting on that name.
    temp.setAutoRemove(false);
    return true;
}
