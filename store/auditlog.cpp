/*
 * Reads, writes and deletes rows of the AuditLog table through the Sql helpers. Searches match the
 * type with a LIKE pattern built by containsPattern. Bulk deletes group the row ids into runs and
 * delete them inside one transaction.
 */
#include "auditlog.h"

#include <QVector>
#include <algorithm>

#include "sql.h"

#include <QDateTime>
#include <QDebug>
#include <QSqlDatabase>

namespace {

// LIKE pattern that finds `text` as a substring; "%", "_" and the escape
// character itself match literally (ESCAPE '\').
QString containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    // Each '%', '_' and backslash gets a backslash in front: "5%_x" becomes "%5\%\_x%".
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

} // namespace

void insertAuditLog(QString type, QString content)
{
    // This format sorts as text in time order, which the BETWEEN in selectAuditLog depends on.
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const Sql::Statement st{QStringLiteral("insert into AuditLog values ( ?,?,?)"), {now, type, content}};
    QSqlQuery q = Sql::query();
    if (!Sql::execOnce(q, st))
        Sql::logStatement("写入AuditLog失败：", st);
}

bool selectAuditLog(QList<AuditLogRecord> &out, QString from, QString to, QString type)
{
    Sql::Statement st;
    if (from.isEmpty()) {
        st.text = QStringLiteral("select Time, Type, Content, rowid from AuditLog order by rowid");
    } else {
        st.text = QStringLiteral("select Time, Type, Content, rowid from AuditLog"
                                 " where (Time Between ? and ?) and Type like ? ESCAPE '\\' order by rowid");
        st.values = {from, to, containsPattern(type)};
    }
    QSqlQuery q = Sql::query();
    q.setForwardOnly(true);
    if (!Sql::execRetry(q, st)) {
        qDebug() << "查询AuditLog失败！";
        return false;
    }
    // Rows are gathered locally, and out is replaced, not appended to.
    QList<AuditLogRecord> rows;
    while (q.next()) {
        AuditLogRecord r;
        r.time = q.value(0).toString();
        r.type = q.value(1).toString();
        r.content = q.value(2).toString();
        r.rowId = q.value(3).toLongLong();
        rows.append(r);
    }
    out = rows;
    return true;
}

bool deleteAuditLogByTime(QString time)
{
    QSqlQuery q = Sql::query();
    return Sql::execRetry(q, {QStringLiteral("delete from AuditLog where Time = ?"), {time}});
}

bool deleteAuditLogEntries(const QList<qint64> &rowIds)
{
    if (rowIds.isEmpty())
        return true;
    // Consecutive row ids (the usual case: a listed range of entries) go in one
    // statement each, so deleting many entries costs one range scan per run.
    QVector<qint64> ids(rowIds.begin(), rowIds.end());
    // Sorting and dropping duplicates make every run ascending: {7,3,4,5,9,3} becomes {3,4,5,7,9},
    // which is deleted as 3–5, 7–7 and 9–9 in three executions.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());

    Sql::Transaction tx;
    // Without an open transaction, nothing is deleted.
    if (!tx.isActive())
        return false;
    QSqlQuery q = Sql::query();
    if (!q.prepare(QStringLiteral("delete from AuditLog where rowid between ? and ?")))
        return false;
    for (int i = 0; i < ids.size();) {
        int j = i;
        while (j + 1 < ids.size() && ids.at(j + 1) == ids.at(j) + 1)
            ++j;
        q.addBindValue(ids.at(i));
        q.addBindValue(ids.at(j));
        if (!q.exec())
            return false;
        i = j + 1;
    }
    return tx.commit();
}
