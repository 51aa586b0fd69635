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

struct Statement {
    QString text;
    QVariantList values;

    // The statement with every placeholder replaced by its value, for the log.
    QString logText() const;
};

// A query on the named connection; an empty name means Qt's default connection.
QSqlQuery query(const QString &connection = QString());

// Prepares, binds and executes once.
bool execOnce(QSqlQuery &query, const Statement &statement);

// Executes; when that fails, executes a second time and the second result counts.
bool execRetry(QSqlQuery &query, const Statement &statement);

// Writes `message`, a blank and the statement's log text in double quotes to the debug log.
void logStatement(const char *message, const Statement &statement);

// Groups statements that belong together into one transaction on a connection.
// Commits with commit(); rolls back on destruction otherwise.
class Transaction {
public:
    explicit Transaction(const QString &connection = QString());
    ~Transaction();
    bool isActive() const { return m_active; }
    bool commit();

    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace Sql
