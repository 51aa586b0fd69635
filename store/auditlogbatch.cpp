#include "auditlogbatch.h"

#include "sql.h"

#include <QDateTime>
#include <QDebug>

bool insertAuditLogEntries(const QList<AuditLogRecord> &entries)
{
    if (entries.isEmpty())
        return true;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const QString text = QStringLiteral("insert into AuditLog values ( ?,?,?)");
    bool ok = false;
    {
        // The transaction holds the process's write turn; one prepared
        // statement serves every entry.
        Sql::Transaction tx;
        QSqlQuery q = Sql::query();
        if (tx.isActive() && q.prepare(text)) {
            ok = true;
            for (const AuditLogRecord &e : entries) {
                const QString time = e.time.isEmpty() ? now : e.time;
                q.addBindValue(time);
                q.addBindValue(e.type);
                q.addBindValue(e.content);
                if (!q.exec()) {
                    Sql::logStatement("写入AuditLog失败：", {text, {time, e.type, e.content}});
                    ok = false;
                    break;
                }
            }
            ok = ok && tx.commit();
        }
    }
    if (!ok)
        qDebug() << "写入AuditLog失败，未保存的记录数：" << entries.size();
    return ok;
}
