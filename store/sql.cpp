#include "sql.h"

#include "database.h"

#include "timing.h"

#include <QDebug>
#include <QMetaType>
#include <QRecursiveMutex>
#include <QSqlDriver>
#include <QSqlError>

namespace Sql {

namespace {

// Writers of this process take turns through one gate before they reach
// SQLite's file lock. SQLite's own busy wait polls with growing sleeps, so a
// connection that writes often (the GUI thread's audit entries) could keep the
// acquisition worker's samples waiting until its time-out; the gate wakes the
// waiting writer as soon as the lock is free. Readers never pass it (WAL lets
// them read beside a writer). The wait is bounded: after the busy time-out the
// statement goes ahead and SQLite decides.
QRecursiveMutex g_writeGate;

bool isRead(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("select"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("with"), Qt::CaseInsensitive);
}

class GateLock {
public:
    explicit GateLock(bool take)
        : m_locked(take && g_writeGate.tryLock(Timing::ms(Timing::DatabaseBusyTimeout)))
    {
    }
    ~GateLock() { release(); }
    void release()
    {
        if (m_locked)
            g_writeGate.unlock();
        m_locked = false;
    }
    bool locked() const { return m_locked; }

private:
    bool m_locked;
};

// True when every surrogate of the text belongs to a pair. SQLite turns the
// bound UTF-16 into UTF-8 and takes the unit after a high surrogate as its
// partner whatever it is, so an unpaired one would alter the stored text.
bool isValidUtf16(const QString &text)
{
    const QChar *d = text.constData();
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (d[i].isHighSurrogate() && i + 1 < n && d[i + 1].isLowSurrogate())
            ++i;
        else if (d[i].isSurrogate())
            return false;
    }
    return true;
}

bool valuesAreValidText(const QVariantList &values)
{
    for (const QVariant &v : values)
        if (v.userType() == QMetaType::QString && !isValidUtf16(v.toString()))
            return false;
    return true;
}

// A value as the log shows it: at most LoggedValueLength characters, then
// how long it really was, so that one large value cannot flood the log.
QString shownValue(const QString &value)
{
    if (value.size() <= LoggedValueLength)
        return value;
    int cut = LoggedValueLength;
    if (value.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return value.left(cut) + QStringLiteral("…(%1 characters)").arg(value.size());
}

} // namespace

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
                out += QLatin1Char('\'') + shownValue(v.toString()) + QLatin1Char('\'');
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
    // A named connection that was closed is opened again the checked way, so a
    // database file that has gone is never recreated empty behind the program's back.
    if (QSqlDatabase::contains(connection) && !QSqlDatabase::database(connection, false).isOpen())
        Database::openNamed(connection);
    return QSqlQuery(QSqlDatabase::database(connection, false));
}

namespace {
bool connectionOpen(const QSqlQuery &query)
{
    return query.driver() && query.driver()->isOpen();
}
} // namespace

bool execOnce(QSqlQuery &query, const Statement &statement)
{
    if (!connectionOpen(query)) {
        qWarning() << "数据库未打开，语句未执行：" << statement.logText();
        return false;
    }
    const bool writes = !isRead(statement.text);
    if (writes && !valuesAreValidText(statement.values)) {
        qWarning() << "写入被拒绝（文本不是有效的UTF-16）：" << statement.logText();
        return false;
    }
    if (!query.prepare(statement.text))
        return false;
    for (const QVariant &v : statement.values) {
        // Every value is stored as text: a null text (an empty list joined, a
        // field never set) binds as the empty text, not as NULL.
        if (v.userType() == QMetaType::QString && v.isNull())
            query.addBindValue(QString(QLatin1String("")));
        else
            query.addBindValue(v);
    }
    GateLock gate(writes);
    return query.exec();
}

bool execRetry(QSqlQuery &query, const Statement &statement)
{
    if (execOnce(query, statement))
        return true;
    if (!connectionOpen(query))
        return false;
    return execOnce(query, statement);
}

void logStatement(const char *message, const Statement &statement)
{
    qDebug() << message << statement.logText();
}

Transaction::Transaction(const QString &connection, Begin begin)
    : m_db(connection.isEmpty()
               ? QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false)
               : QSqlDatabase::database(connection, true))
{
    if (!m_db.isOpen())
        return;
    m_gated = g_writeGate.tryLock(Timing::ms(Timing::DatabaseBusyTimeout));
    if (begin == Begin::Immediate) {
        // The driver's commit() and rollback() end it as they end their own.
        QSqlQuery q(m_db);
        m_active = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (!m_active)
            qWarning() << "写事务未能开始：" << q.lastError().text();
    } else {
        m_active = m_db.transaction();
    }
    if (!m_active)
        releaseGate();
}

Transaction::~Transaction()
{
    if (m_active)
        m_db.rollback();
    releaseGate();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    const bool ok = m_db.commit();
    if (!ok)
        m_db.rollback();
    releaseGate();
    return ok;
}

void Transaction::releaseGate()
{
    if (m_gated)
        g_writeGate.unlock();
    m_gated = false;
}

} // namespace Sql
