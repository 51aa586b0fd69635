#pragma once

#include "store/records.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

// The audit-log export: an A4 document at 300 dpi with a title and column
// headings on every page and one row per entry, in the order given. It draws
// with the reports' typeface, so its text layer reads back as written.
class AuditLogPdf
{
    Q_DECLARE_TR_FUNCTIONS(AuditLogPdf)

public:
    // Writes the document to `path` (an existing file is overwritten). False
    // with `why` set when the file cannot be written; nothing is written then.
    static bool write(const QString &path, const QList<AuditLogRecord> &rows, QString *why = nullptr);
};
