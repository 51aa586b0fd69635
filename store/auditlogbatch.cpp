#include "auditlogbatch.h"

#include "sql.h"

#include <QDateTime>
#include <QDebug>

bool insertAuditLogEntries(const QList<AuditLogRecord> &entries)
{
    if (entries.isEmpty())
        return true;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Sql::Transaction tx;
    bool ok = tx.isActive();
    if (ok) {
        QSqlQuery q = Sql::query();
        for (const AuditLogRecord &e : entries) {
            const Sql::Statement st{QStringLiteral("insert into AuditLog values ( ?,?,?)"),
                                    {e.time.isEmpty() ? now : e.time, e.type, e.content}};
            if (!Sql::execOnce(q, st)) {
                Sql::logStatement("写入AuditLog失败：", st);
                ok = false;
                break;
            }
        }
        ok = ok && tx.commit();
    }
    if (!ok)
        qDebug() << "写入AuditLog失败，未保存的记录数：" << entries.size();
    return ok;
}
