// Runs one backup or restore for the tests that kill it part-way:
//   backup_child backup  <database directory> <target>
//   backup_child restore <database directory> <source>
// Prints "ok" or "failed: <reason>" and exits with 0 or 1.

#include "store/backup.h"
#include "store/database.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    Database::resolvePath(args.at(2));
    QString why;
    const bool ok = args.at(1) == QLatin1String("backup") ? Backup::copyDatabase(args.at(3), &why)
                                                          : Backup::restoreDatabase(args.at(3), &why);
    std::printf("%s\n", ok ? "ok" : qPrintable(QStringLiteral("failed: ") + why));
    return ok ? 0 : 1;
}
