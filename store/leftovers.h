#pragma once

#include <QString>

// What a process that was killed while it wrote leaves behind, and clearing it.
//
// Exports (the simple export, the lite workbook, the workbook and PDF reports)
// write their file under a hidden temporary name beside the target and rename
// it when it is complete. The name carries the writing process's id, as the
// backups' temporary names do: "." + target file name + "." + process id + "-"
// + 16 hexadecimal digits + ".part". A file whose process no longer runs is
// left over; it is removed before the next export into its folder, and at the
// next start: every process notes the folders it exports into in a list of
// its own beside the database file (".export-folders-" + process id).
namespace Leftovers {

// Whether the process `pid` runs (on systems where this cannot be asked:
// always true, so nothing of another process is ever taken for left over).
bool processRuns(qint64 pid);

// The temporary name of an export of `target` in this process, beside it.
QString exportTemporaryPath(const QString &target);

// Removes the export temporaries in `directory` whose process no longer runs,
// and those of earlier versions, whose names carry no process id. At start-up
// this process's id counts as ended too (a new process may have been given
// the id of one that was killed).
void removeStaleExports(const QString &directory, bool atStartUp = false);

// Notes `directory` in this process's list of export folders (once).
void noteExportFolder(const QString &directory);

// At start-up, once the database's place is known: clears the folders noted
// by processes that have ended, then drops their lists.
void removeStaleExportsAtStartUp();

} // namespace Leftovers
