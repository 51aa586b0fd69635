// The audit-log page with many entries.
//
//   bench_auditlog [DIR] [SIZES...]
//
// For each size (default 10000 and 100000): a database holding that many
// entries; the time the page takes to list them all, and to delete every listed
// entry (after the question) and list the rest; then the PDF export of 10000
// listed entries. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
// DIR (default: "bench-shell" in the working directory) holds the database.
#include "resources.h"
#include "shell/pages/viewlog.h"
#include "widgets/fonts.h"
#include "widgets/messages.h"
#include "store/auditlog.h"
#include "store/database.h"
#include "store/sql.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextStream>

#include <memory>

namespace {

QTextStream out(stdout);

void freshDatabase(const QString &dir)
{
    const QString target = QDir(dir).absoluteFilePath(QLatin1String(Database::FileName));
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(target + suffix);
    QFile::copy(QStringLiteral(DAQ_DELIVERED_DB), target);
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    Database::resolvePath(dir);
}

void fillAuditLog(int count)
{
    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into AuditLog values (?,?,?)"));
    const QDateTime start(QDate(2025, 1, 1), QTime(0, 0));
    static const QString types[] = {QStringLiteral("上限报警"), QStringLiteral("下限报警"), QStringLiteral("通讯异常")};
    for (int i = 0; i < count; ++i) {
        q.addBindValue(start.addSecs(i).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        q.addBindValue(types[i % 3]);
        q.addBindValue(QStringLiteral("项目%1 通道%2 温度 %3 ℃ 超出限值").arg(i % 3 + 1).arg(i % 64 + 1).arg(20.0 + (i % 100) / 10.0));
        q.exec();
    }
    db.commit();
}

void closeDatabase()
{
    Database::closeDefault();
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    daq::initResources();
    installFontSubstitutions();
    QStringList args = app.arguments().mid(1);
    const QString dir = QDir(args.isEmpty() ? QStringLiteral("bench-shell") : args.takeFirst()).absolutePath();
    QDir().mkpath(dir);
    QList<int> sizes;
    for (const QString &a : args)
        sizes << a.toInt();
    if (sizes.isEmpty())
        sizes = {10000, 100000};

    // Every question is answered Yes; the export writes where it is told.
    QString pdfTarget;
    Messages::setHandler([](const Messages::Request &) { return 0; });
    Messages::setFileHandler([&](const Messages::FileRequest &) { return pdfTarget; });

    // The page's figures include the store's select and delete; these are shown
    // on their own beside them ("select", "delete": the store functions alone).
    out << "entries\tfill ms\tdelete-listed ms\tselect ms\tdelete ms\t(best of 3)\n";
    for (int n : sizes) {
        qint64 bestFill = -1, bestDelete = -1, bestSelect = -1, bestStoreDelete = -1;
        for (int round = 0; round < 3; ++round) {
            freshDatabase(dir);
            Database::openDefault();
            fillAuditLog(n);
            QElapsedTimer s;
            s.start();
            QList<AuditLogRecord> all;
            selectAuditLog(all, QString(), QString(), QString());
            const qint64 select = s.restart();
            QList<qint64> ids;
            for (const AuditLogRecord &r : all)
                ids << r.rowId;
            s.restart();
            deleteAuditLogEntries(ids);
            const qint64 storeDelete = s.elapsed();
            closeDatabase();
            bestSelect = bestSelect < 0 ? select : qMin(bestSelect, select);
            bestStoreDelete = bestStoreDelete < 0 ? storeDelete : qMin(bestStoreDelete, storeDelete);
        }
        for (int round = 0; round < 3; ++round) {
            freshDatabase(dir);
            Database::openDefault();
            fillAuditLog(n);

            QElapsedTimer t;
            t.start();
            auto page = std::make_unique<ViewLog>(); // lists every entry
            const qint64 fill = t.elapsed();
            if (page->tableWidget_List->rowCount() != n)
                out << "listed " << page->tableWidget_List->rowCount() << " of " << n << "\n";
            t.restart();
            page->deleteShownEntries();
            const qint64 del = t.elapsed();
            if (page->tableWidget_List->rowCount() != 0)
                out << "left " << page->tableWidget_List->rowCount() << "\n";
            page.reset();
            closeDatabase();
            bestFill = bestFill < 0 ? fill : qMin(bestFill, fill);
            bestDelete = bestDelete < 0 ? del : qMin(bestDelete, del);
        }
        out << n << "\t" << bestFill << "\t" << bestDelete << "\t" << bestSelect << "\t" << bestStoreDelete << "\n";
        out.flush();
    }

    freshDatabase(dir);
    Database::openDefault();
    fillAuditLog(10000);
    {
        ViewLog page;
        pdfTarget = QDir(dir).absoluteFilePath(QStringLiteral("audit.pdf"));
        QElapsedTimer t;
        t.start();
        page.exportShownEntriesToPdf();
        out << "PDF export of 10000 entries: " << t.elapsed() << " ms, " << QFileInfo(pdfTarget).size() / 1024
            << " KiB, " << (10000 + 23) / 24 << " pages\n";
    }
    closeDatabase();
    return 0;
}
