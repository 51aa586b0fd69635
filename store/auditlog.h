#pragma once

#include "records.h"

#include <QList>
#include <QString>

// Table AuditLog: limit alarms and communication faults.

// Appends an entry stamped with the current local time ("yyyy-MM-dd hh:mm:ss").
// A failed insert is written to the log file; the caller is not told.
void insertAuditLog(QString type, QString content);

// Lists the entries in the order they were written. With an empty `from` every
// entry is listed (`to` and `type` are ignored); otherwise the entries whose
// time lies between `from` and `to` (both included, compared as text) and whose
// type contains `type` ("%" and "_" match literally; SQLite's letter-case rule
// for LIKE applies). Fills each record's rowId. On failure `out` is unchanged.
bool selectAuditLog(QList<AuditLogRecord> &out, QString from, QString to, QString type);

// Deletes every entry written in the second `time`.
bool deleteAuditLogByTime(QString time);

// Deletes exactly the entries with these rowids, all or none.
bool deleteAuditLogEntries(const QList<qint64> &rowIds);
