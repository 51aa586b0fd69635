#pragma once

#include <QDateTime>
#include <QString>

namespace Backup {

// Copies the live database into `target` as one consistent snapshot, even while
// another connection writes (SQLite's VACUUM INTO on a private connection).
// Never overwrites: an existing target makes it fail. `why` receives the reason.
bool copyDatabase(const QString &target, QString *why = nullptr);

// The automatic backup is due when it is switched on and `cycleDays` days have
// passed since `last` (an invalid `last` is always due). Computed in 64 bits.
bool isDue(bool autoBackup, const QDateTime &last, int cycleDays, const QDateTime &now);

// "yyyy_MM_dd_hh_mm" + "_DAQ-M3X0.db3" inside `directory`, with "/" separators.
QString targetPath(const QString &directory, const QDateTime &now);

} // namespace Backup
