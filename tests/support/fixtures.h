#pragma once

#include <QString>
#include <QStringList>

namespace TestSupport {

// Copies the delivered database into the working directory (or `directory`)
// and points the program's database path at it. Returns the copy's path.
QString installDatabase(const QString &directory = QString());

// Opens Qt's default connection on the installed database (installing it first when missing).
bool openDefaultDatabase();
// Closes and removes every connection opened by a test.
void closeAllConnections();

// Debian's own Python, which carries the python3-* modules the tests use.
QString systemPython();
// The source tree (for scripts and fixtures kept there).
QString sourceDir();
// The directory holding the built .qm files.
QString translationsDir();

// Every line of today's log files in the working directory.
QStringList logLines();

} // namespace TestSupport
