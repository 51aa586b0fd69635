/*
 * Stores a batch of AuditLog entries through one transaction, logging how many entries were lost
 * when the batch fails.
 */
#include "auditlogbatch.h"

#include "sql.h"

#include <QDateTime>
#include <QDebug>

bool insertAuditLogEntries(const QList<AuditLogRecord> &entries)
{
    if (entries.isEmpty())
        return true;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    bool ok = false;
    {
        // The transaction holds the process's write turn for all entries.
        Sql::Transaction tx;
        ok = tx.isActive();
        QSqlQuery q = Sql::query();
        // The loop stops at the first failed insert, and commit runs only if every insert
        // succeeded.
        for (int i = 0; ok && i < entries.size(); ++i) {
            const AuditLogRecord &e = entries.at(i);
            const Sql::Statement st{QStringLiteral("insert into AuditLog values ( ?,?,?)"),
                                    {e.time.isEmpty() ? now : e.time, e.type, e.content}};
            ok = Sql::execOnce(q, st);
            if (!ok)
                Sql::logStatement("写入AuditLog失败：", st);
        }
        ok = ok && tx.commit();
    }
    if (!ok)
        qDebug() << "写入AuditLog失败，未保存的记录数：" << entries.size();
    return ok;
}
