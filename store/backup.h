#pragma once

#include <QDateTime>
#include <QString>

// Backups of the database file and its restore from one.
//
// Neither ever leaves a file that looks finished but is not: a backup is
// written under a temporary name beside its target and renamed when complete;
// a restore copies the chosen file to a temporary name beside the database and
// renames it over the database. Temporary names carry the writing process's id
// ("<name>.partial-<pid>-<uuid>", "DAQ-M3X0.db3.restore-<pid>-<uuid>"; the file
// kept during a restore "DAQ-M3X0.db3.previous-<pid>-<uuid>"), so what a killed
// process left is told apart from the work of a running one and cleared at the
// next start (recoverInterruptedRestore, removePartialBackups).
namespace Backup {

// Copies the live database into `target` as one consistent snapshot, even while
// another connection writes (SQLite's VACUUM INTO on a private connection).
// Never overwrites: an existing target makes it fail. `why` receives the reason.
bool copyDatabase(const QString &target, QString *why = nullptr);

// Replaces the database file by a copy of `source`. The default connection must
// be closed (no connection may be open on the database). The source is checked
// first (Database::checkFile with its integrity), copied as one consistent
// snapshot into a temporary file beside the database, checked again, and renamed
// over the database file; the previous file is kept aside until the new one has
// passed the check in place and is put back when that fails. Restoring the
// database file onto itself changes nothing and succeeds. `why` receives the
// reason of a failure, for the user; a refused source leaves the database as it was.
bool restoreDatabase(const QString &source, QString *why = nullptr);

// At start-up, before the database is opened: clears what a restore that did not
// end left beside the database file. Its temporary copy is removed; the file it
// kept aside is removed when the database file in place passes the check, and
// put back in place otherwise.
void recoverInterruptedRestore();

// Removes the partial backups that a backup which did not end left in `directory`
// (only those of processes that no longer run; at start-up also this process's id,
// which a process started afresh may have been given again).
void removePartialBackups(const QString &directory, bool atStartUp = true);

// The automatic backup is due when it is switched on and `cycleDays` days have
// passed since `last` (an invalid `last` is always due). Computed in 64 bits.
bool isDue(bool autoBackup, const QDateTime &last, int cycleDays, const QDateTime &now);

// "yyyy_MM_dd_hh_mm" + "_DAQ-M3X0.db3" inside `directory`, with "/" separators.
QString targetPath(const QString &directory, const QDateTime &now);

} // namespace Backup
