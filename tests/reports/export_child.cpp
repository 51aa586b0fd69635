// Begins an export of a target as the exports do (its temporary file beside
// the target, some bytes written into it), prints the temporary file's path
// and waits, for the tests that kill an export part-way:
//   export_child <target>

#include "reports/reportfiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    TemporaryTarget temp(args.at(1));
    QFile part(temp.path());
    if (!temp.isValid() || !part.open(QIODevice::WriteOnly) || part.write("half a workbook") < 0 || !part.flush())
        return 1;
    std::printf("%s\n", qPrintable(temp.path()));
    std::fflush(stdout);
    QThread::sleep(600); // killed long before
    return 0;
}
