#include "fixtures.h"

#include "store/database.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QTextStream>

namespace TestSupport {

QString installDatabase(const QString &directory)
{
    const QString dir = directory.isEmpty() ? QDir::currentPath() : directory;
    const QString target = QDir(dir).absoluteFilePath(QLatin1String(Database::FileName));
    QFile::remove(target);
    QFile::copy(QString::fromLocal8Bit(qgetenv("DAQ_TEST_DB")), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    Database::resolvePath(dir);
    return target;
}

bool openDefaultDatabase()
{
    if (!QFile::exists(Database::path()))
        installDatabase();
    return Database::openDefault();
}

void closeAllConnections()
{
    for (const QString &name : QSqlDatabase::connectionNames()) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

QString systemPython()
{
    const QByteArray env = qgetenv("DAQ_SYSTEM_PYTHON");
    return env.isEmpty() ? QStringLiteral("/usr/bin/python3") : QString::fromLocal8Bit(env);
}

QString sourceDir() { return QString::fromLocal8Bit(qgetenv("DAQ_SOURCE_DIR")); }
QString translationsDir() { return QString::fromLocal8Bit(qgetenv("DAQ_QM_DIR")); }

QStringList logLines()
{
    QStringList lines;
    QFile file(QStringLiteral("log_") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".log"));
    if (file.open(QIODevice::ReadOnly)) {
        QTextStream in(&file);
        while (!in.atEnd())
            lines << in.readLine();
    }
    return lines;
}

} // namespace TestSupport
