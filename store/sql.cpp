#include "sql.h"

#include <QDebug>
#include <QMetaType>

namespace Sql {

QString Statement::logText() const
{
    QString out;
    out.reserve(text.size() + 16 * values.size());
    int next = 0;
    bool inLiteral = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\''))
            inLiteral = !inLiteral;
        if (c == QLatin1Char('?') && !inLiteral && next < values.size()) {
            const QVariant &v = values.at(next++);
            if (v.userType() == QMetaType::Int)
                out += QString::number(v.toInt());
            else
                out += QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
        } else {
            out += c;
        }
    }
    return out;
}

QSqlQuery query(const QString &connection)
{
    if (connection.isEmpty())
        return QSqlQuery(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
    return QSqlQuery(QSqlDatabase::database(connection, true));
}

bool execOnce(QSqlQuery &query, const Statement &statement)
{
    if (!query.prepare(statement.text))
        return false;
    for (const QVariant &v : statement.values)
        query.addBindValue(v);
    return query.exec();
}

bool execRetry(QSqlQuery &query, const Statement &statement)
{
    if (execOnce(query, statement))
        return true;
    return execOnce(query, statement);
}

void logStatement(const char *message, const Statement &statement)
{
    qDebug() << message << statement.logText();
}

Transaction::Transaction(const QString &connection)
    : m_db(connection.isEmpty()
               ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
               : QSqlDatabase::database(connection, true))
{
    m_active = m_db.isOpen() && m_db.transaction();
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_db.commit();
}

} // namespace Sql
