#pragma once

#include <QDateTime>
#include <QString>

namespace Backup {

// Copies the live database into `target` as one consistent snapshot, even while
// another connection writes (SQLite's VACUUM INTO on a private connection).
// Never overwrites: an existing target makes it fail. `why` receives the reason.
bool copyDatabase(const QString &target, QString *why = nullptr);

// Checks that `file` is a sound database of this program: an SQLite file that
// passes SQLite's quick integrity check and holds the six delivered tables.
// Opens it read-only on a private connection. `why` receives the reason.
bool checkDatabaseFile(const QString &file, QString *why = nullptr);

// Replaces the database file by a copy of `source`. The default connection must
// be closed (no connection may be open on the database). The source is checked
// first (checkDatabaseFile), copied as one consistent snapshot into a temporary
// file beside the database, checked again, and renamed over the database file;
// the previous file is kept aside until the new one has been opened once and is
// put back when that fails. Restoring the database file onto itself changes
// nothing and succeeds. `why` receives the reason of a failure, for the user.
bool restoreDatabase(const QString &source, QString *why = nullptr);

// The automatic backup is due when it is switched on and `cycleDays` days have
// passed since `last` (an invalid `last` is always due). Computed in 64 bits.
bool isDue(bool autoBackup, const QDateTime &last, int cycleDays, const QDateTime &now);

// "yyyy_MM_dd_hh_mm" + "_DAQ-M3X0.db3" inside `directory`, with "/" separators.
QString targetPath(const QString &directory, const QDateTime &now);

} // namespace Backup
