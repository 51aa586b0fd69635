#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database file and its connections.
//
// The file "DAQ-M3X0.db3" lies in the working directory. Its absolute path is
// resolved once at start-up; every connection opens exactly that path, and only
// after checking that the file exists and carries the delivered tables, so no
// connection can ever create a stray empty database.
namespace Database {

inline constexpr const char *FileName = "DAQ-M3X0.db3";

// The six tables that the delivered file must carry.
QStringList requiredTables();

// Fixes the database path to FileName inside `directory` (made absolute).
void resolvePath(const QString &directory);
// The absolute path fixed by resolvePath(); resolves against the working directory on first use.
QString path();

enum class Check {
    Schema,             // every connection's check before it opens the file
    SchemaAndIntegrity, // and SQLite's quick integrity check: for a file from elsewhere
};

// True when `file` is a database of this program: an SQLite file whose schema
// is the delivered one. Its tables (the six delivered ones, and the calibration
// tables when present) are defined as ours (the same columns, types and
// constraints), it has no triggers and no views, and the indexes on our tables
// are ours. Tables of its own the program never uses are let be. Opens the
// file read-only; never creates anything. `why` receives the reason, for the user.
bool checkFile(const QString &file, Check check, QString *why = nullptr);

// checkFile() with Check::Schema.
bool isUsableFile(const QString &file, QString *why = nullptr);

// Adds (or replaces) Qt's default connection on path() and opens it.
bool openDefault();
// Closes the default connection (it stays registered).
void closeDefault();

// Opens a named connection on path() for the calling thread. The connection is
// set up like the default one (busy time-out, WAL journal, durable commits).
bool openNamed(const QString &name);
// Closes and removes a named connection.
void removeNamed(const QString &name);

// A connection name of its own for one worker: `prefix`, a dash and a number
// no other call of the process got, so two workers never share a connection.
QString uniqueName(const QString &prefix);

// A named connection for one worker: opened in the constructor on the worker's
// thread, closed and removed when the worker ends.
class ScopedConnection {
public:
    explicit ScopedConnection(const QString &name);
    ~ScopedConnection();
    bool isOpen() const { return m_open; }
    QString name() const { return m_name; }

    ScopedConnection(const ScopedConnection &) = delete;
    ScopedConnection &operator=(const ScopedConnection &) = delete;

private:
    QString m_name;
    bool m_open = false;
};

} // namespace Database
