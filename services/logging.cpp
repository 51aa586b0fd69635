/*
 * Turns each Qt message into one log line and appends it to a file named for the current day in
 * the working directory. removeOldLogFiles() reads the day back from those file names and deletes
 * files dated more than 31 days ago. One mutex serializes every write and every change of the
 * clock. The replaceable clock sets both the time in the line and which day's file receives it.
 */
#include "logging.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTextStream>

namespace {

QMutex &logLock()
{
    static QMutex lock; // created on first use, thread-safe, never destroyed before exit
    return lock;
}

std::function<QDateTime()> &logClock()
{
    static std::function<QDateTime()> c;
    return c;
}

// An empty clock, the default, falls back to the system's local time.
QDateTime now()
{
    return logClock() ? logClock()() : QDateTime::currentDateTime();
}

// Set while this thread is inside the handler: anything Qt says from inside is
// dropped instead of coming back into the handler.
thread_local bool t_inHandler = false;

QString levelText(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("Debug:");
    case QtWarningMsg: return QStringLiteral("Warning:");
    case QtCriticalMsg: return QStringLiteral("Critical:");
    case QtFatalMsg: return QStringLiteral("Fatal:");
    case QtInfoMsg: return QString();
    }
    return QString();
}

// The text as a log line carries it: cut to MaxMessageBytes of UTF-8.
QString boundedText(const QString &text)
{
    // A UTF-16 unit takes at most 3 bytes of UTF-8 (a surrogate pair 4 for two).
    if (text.size() <= Logging::MaxMessageBytes / 3)
        return text;
    QByteArray head = text.left(Logging::MaxMessageBytes).toUtf8();
    // When the first MaxMessageBytes units fit in UTF-8 and nothing lies beyond them, the text is
    // kept whole.
    if (head.size() <= Logging::MaxMessageBytes && text.size() <= Logging::MaxMessageBytes)
        return text;
    int keep = qMin(head.size(), Logging::MaxMessageBytes);
    // Steps back over continuation bytes (10xxxxxx) so the cut lands on a character's lead byte,
    // so a cut inside a three-byte character drops that character whole.
    while (keep > 0 && keep < head.size() && (quint8(head.at(keep)) & 0xC0) == 0x80)
        --keep; // not inside a character
    head.truncate(keep);
    const QString kept = QString::fromUtf8(head);
    // The marker counts the UTF-16 units left out, not the bytes.
    return kept + QStringLiteral("…（截去%1个字符）").arg(text.size() - kept.size());
}

} // namespace

namespace Logging {

QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &text, const QDateTime &at)
{
    const QString time = QStringLiteral("(%1)").arg(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ddd")));
    const QString location = QStringLiteral("File:(%1) Line:(%2)")
                                 .arg(QString::fromLatin1(context.file ? context.file : ""))
                                 .arg(context.line);
    return QStringLiteral("%1 %2   %3 %4").arg(levelText(type), time, location, boundedText(text));
}

QString fileNameFor(const QDate &day)
{
    return QStringLiteral("log_") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log");
}

void removeOldLogFiles(const QDate &today, const QDir &directory)
{
    const QFileInfoList files = directory.entryInfoList({QStringLiteral("*.log")},
                                                        QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &info : files) {
        const QString base = info.completeBaseName();
        if (!base.startsWith(QLatin1String("log_")))
            continue;
        const QDate date = QDate::fromString(base.mid(4), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            continue;
        // The test is strictly more than 31: a file dated 32 days before today goes, and one dated
        // 31 days before stays. Names that are not log_ plus a valid date are never touched.
        if (date.daysTo(today) > 31)
            QFile::remove(directory.filePath(info.fileName()));
    }
}

void setClock(std::function<QDateTime()> c)
{
    QMutexLocker lock(&logLock());
    logClock() = std::move(c);
}

} // namespace Logging

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // The flag is per thread, so other threads still log, waiting on the mutex instead.
    if (t_inHandler)
        return;
    t_inHandler = true;
    {
        QMutexLocker lock(&logLock());
        const QString line = Logging::formatLine(type, context, text, now());
        QFile file(Logging::fileNameFor(now().date()));
        // When the file cannot be opened, the message is dropped without any report.
        if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
            QTextStream out(&file);
            out << line << '\n';
            out.flush();
            file.close();
        }
    }
    t_inHandler = false;
}

void removeOldLogFiles()
{
    // Uses the same working directory the handler writes into, so both see the same files.
    Logging::removeOldLogFiles(QDate::currentDate(), QDir(QStringLiteral(".")));
}
