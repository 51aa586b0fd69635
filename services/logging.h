#pragma once

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QtGlobal>
#include <functional>

// Daily log files "log_yyyy-MM-dd.log" in the working directory, one line per
// Qt message of the process, serialised by one process-wide lock.

// The handler installed with qInstallMessageHandler.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text);

// Deletes the working directory's log files that are 32 or more days old.
void removeOldLogFiles();

namespace Logging {

// The most of a message's text one log line carries, in bytes of UTF-8 as the
// file holds them. Whatever writes a message (a peer's bytes shown whole, a
// runaway loop), a line stays short enough to write at once and to read: the
// rest of a longer text is cut at a character boundary, and the line ends by
// saying how many characters were cut ("…（截去N个字符）").
constexpr int MaxMessageBytes = 64 * 1024;

// One log line (without its line end) for a message written at `now`; a text
// over MaxMessageBytes is cut.
QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &text, const QDateTime &now);

// The file name of the day: "log_" + "yyyy-MM-dd" + ".log".
QString fileNameFor(const QDate &day);

// removeOldLogFiles with an explicit "today" and directory.
void removeOldLogFiles(const QDate &today, const QDir &directory);

// Tests only: the clock the handler reads; an empty function restores the real clock.
void setClock(std::function<QDateTime()> clock);

} // namespace Logging
