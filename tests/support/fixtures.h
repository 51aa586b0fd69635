#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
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

// The first column of every row a statement returns, on the default connection.
QStringList queryColumn(const QString &sql);
// Every cell of `table` that SQLite does not hold as text, as "column=type"
// (typeof(), which tells an empty text from NULL), column by column; empty when
// every value is text.
QStringList nonTextCells(const QString &table);
// Stores rows of ParametersData as they stand (time text, value list), in one
// transaction on the default connection: also texts the program's writers refuse.
bool storeSampleRows(const QString &name, const QList<QPair<QString, QString>> &rows);

// Debian's own Python, which carries the python3-* modules the tests use.
QString systemPython();
// The source tree (for scripts and fixtures kept there).
QString sourceDir();
// The directory holding the built .qm files.
QString translationsDir();

// Every line of today's log files in the working directory.
QStringList logLines();

// While it lives, the program's local time is that of `zone` ("Europe/Berlin":
// a zone with summer time); the zone before comes back afterwards.
class LocalZone
{
public:
    explicit LocalZone(const char *zone);
    ~LocalZone();
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    QByteArray m_before;
    bool m_hadZone = false;
};

} // namespace TestSupport
