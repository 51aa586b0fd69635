#pragma once

#include "records.h"

#include <QList>

// Writes several AuditLog entries that belong together (the alarms of one
// sample) in one transaction: all of them or none. An entry without a time is
// stamped with the current local time ("yyyy-MM-dd hh:mm:ss"). A failure is
// written to the log file with the number of entries lost; the result says
// whether the entries were stored.
bool insertAuditLogEntries(const QList<AuditLogRecord> &entries);
