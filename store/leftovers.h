#pragma once

#include <QString>

// What a process that was killed while it wrote leaves behind, and clearing it.
//
// Exports (the simple export, the lite workbook, the workbook and PDF reports)
// write their file under a hidden temporary name beside the target and rename
// it when it is complete. The name carries the writing process's id, as the
// backups' temporary names do: "." + target file name + "." + process id + "-"
// + 16 lower-case hexadecimal digits + ".part". Every process notes the folders
// it exports into in a list of its own beside the database file
// (".export-folders-" + process id) before it writes there. A file of exactly
// that name, whose process no longer runs and whose folder is in that
// process's list, is left over: it is removed before the next export into its
// folder, and at the next start. The folder is the user's: a file of any other
// name, however like one, is never touched.
namespace Leftovers {

// Whether the process `pid` runs (on systems where this cannot be asked:
// always true, so nothing of another process is ever taken for left over).
bool processRuns(qint64 pid);

// The temporary name of an export of `target` in this process, beside it.
QString exportTemporaryPath(const QString &target);

// Removes the export temporaries left over in `directory`: those whose process
// no longer runs and noted the folder. At start-up this process's id counts as
// ended too (a new process may have been given the id of one that was killed).
void removeStaleExports(const QString &directory, bool atStartUp = false);

// Notes `directory` in this process's list of export folders (once).
void noteExportFolder(const QString &directory);

// At start-up, once the database's place is known: clears the folders noted
// by processes that have ended, then drops their lists.
void removeStaleExportsAtStartUp();

} // namespace Leftovers
