#pragma once

#include <QByteArray>
#include <QString>

#include <locale.h>

// Helpers of the report files (simple export, workbook and PDF reports).

struct lxw_workbook;

// In constant-memory mode the workbook library keeps each sheet's rows in a
// temporary file and does not check its writes there: rows lost to a full disk
// would leave a short workbook that closes without error. True when every
// sheet's rows were written; check before closing the workbook.
bool workbookRowsKept(lxw_workbook *book);

// `path` with `suffix` (".xlsx") appended unless it already ends so, in any case.
QString withSuffix(const QString &path, const QString &suffix);

// Libraries that format numbers with the C library follow the thread's locale:
// a decimal comma would make the file unreadable. A writing thread holds one of
// these while it writes, and uses the C locale meanwhile.
class CNumericLocale
{
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_previous = locale_t(nullptr);
};

// The file written first, then put in the chosen file's place in one step, so
// that a failed or cancelled write leaves no half-written file and an existing
// file at the chosen path as it was. Its name is hidden, beside the target,
// and carries the process id (Leftovers::exportTemporaryPath); the writer
// creates it (with the permissions of any new file). Removed by the destructor
// unless moved. Making one first removes what killed exports left in the
// target's folder and notes the folder for the next start.
class TemporaryTarget
{
public:
    explicit TemporaryTarget(const QString &target);
    ~TemporaryTarget();
    TemporaryTarget(const TemporaryTarget &) = delete;
    TemporaryTarget &operator=(const TemporaryTarget &) = delete;

    // False when the target's directory does not exist.
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QByteArray nativePath() const;
    // Replaces the target in one step.
    bool moveTo(const QString &target);

private:
    QString m_path;
};
