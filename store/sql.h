#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Statement conventions of the data-access layer.
//
// Every statement is SQL text with "?" placeholders and the caller's values
// bound to them; values never become part of the SQL text. For the debug log a
// statement renders itself with the values shown in place, each between single
// quotes (an int value stands unquoted), so the log reads as the statement the
// program means.
namespace Sql {

// Values longer than this are cut in the log text.
inline constexpr int LoggedValueLength = 200;

struct Statement {
    QString text;
    QVariantList values;

    // The statement with every placeholder replaced by its value, for the log.
    // A value longer than LoggedValueLength characters shows its first ones and
    // then "…(N characters)".
    QString logText() const;
};

// A query on the named connection; an empty name means Qt's default connection.
QSqlQuery query(const QString &connection = QString());

// Prepares, binds and executes once. A null text binds as the empty text, so
// no column holds NULL where the program meant an empty text. A statement
// that writes waits for the process's write turn first (bounded by the busy
// time-out). A statement that writes is refused (false, with a warning in the
// log) when one of its texts is not valid UTF-16 (an unpaired surrogate), which
// SQLite would store altered.
// On a connection that is not open (the database failed to open, or is closed
// around a restore) nothing runs and the log gets one line naming the statement.
bool execOnce(QSqlQuery &query, const Statement &statement);

// Executes; when that fails, executes a second time and the second result counts.
// A connection that is not open is not tried twice.
bool execRetry(QSqlQuery &query, const Statement &statement);

// Writes `message`, a blank and the statement's log text in double quotes to the debug log.
void logStatement(const char *message, const Statement &statement);

// Groups statements that belong together into one transaction on a connection.
// Commits with commit(); rolls back on destruction otherwise (and when the
// commit fails). Writers of the process take turns: a transaction holds the
// write turn from construction until it ends, so a thread must not wait inside
// one for another thread's write.
//
// A Deferred transaction takes the database's write lock at its first write.
// One that reads what it then writes (the next free number, whether a key is
// stored) begins Immediate: it takes the write lock at once, waiting (bounded
// by the busy time-out) while another connection, of this program or another,
// writes, so that nobody writes between its reads and its writes.
class Transaction {
public:
    enum class Begin { Deferred, Immediate };
    explicit Transaction(const QString &connection = QString(), Begin begin = Begin::Deferred);
    ~Transaction();
    bool isActive() const { return m_active; }
    bool commit();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    void releaseGate();

    QSqlDatabase m_db;
    bool m_active = false;
    bool m_gated = false;
};

} // namespace Sql
