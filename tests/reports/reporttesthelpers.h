#pragma once

#include "fixtures.h"

#include "store/projectstore.h"
#include "store/records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace ReportTest {

inline ProjectRecord project(const QString &name, const QStringList &ids, const QStringList &units,
                             const QString &start = "2024-05-01 09:00:00", const QString &end = "2024-05-01 10:00:00")
{
    ProjectRecord p;
    p.name = name;
    p.createTime = "2024-05-01 08:55:00";
    p.start = start;
    p.end = end;
    p.deviceNumbers = QStringList{"1", "2"};
    p.deviceModels = QStringList{"1586A", "M450"};
    p.serialNumbers = QStringList{"SN-1", "SN-2"};
    p.interval = "1";
    p.rate = "快速";
    p.signalModes = QStringList{"网络", "串口"};
    p.ipComs = QStringList{"127.0.0.1", "/dev/ttyUSB0"};
    p.portBaudRates = QStringList{"3490", "9600"};
    p.channelConfigs = QStringList{"cfgA", "cfgB"};
    p.channelIds = ids;
    p.channelUnits = units;
    return p;
}

inline bool store(const ProjectRecord &p) { return insertProject(p); }

// Rows of ParametersData as stored texts (time, values), in one transaction.
inline bool storeRows(const QString &name, const QList<QPair<QString, QString>> &rows)
{
    return TestSupport::storeSampleRows(name, rows);
}

// `count` samples one second apart from 2024-01-01 00:00:00; the value of
// sample i is i, written by SQLite itself (fast for long recordings).
inline bool storeCountingRows(const QString &name, int count)
{
    QSqlQuery q;
    q.prepare("with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < ?) "
              "insert into ParametersData select ?, datetime(1704067200 + i, 'unixepoch') || '.000', i from n");
    q.addBindValue(count);
    q.addBindValue(name);
    return q.exec();
}

// The workbook read back by openpyxl (tests/reports/read_workbook.py), with
// the first `firstRows` rows of each sheet.
inline QJsonObject readWorkbook(const QString &path, bool stream = false, int firstRows = 6)
{
    QProcess py;
    py.start(TestSupport::systemPython(), {TestSupport::sourceDir() + "/tests/reports/read_workbook.py", path,
                                           stream ? "stream" : "full", QString::number(firstRows)});
    if (!py.waitForFinished(120000) || py.exitCode() != 0) {
        qWarning() << py.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

inline QJsonArray sheets(const QJsonObject &book) { return book.value("sheets").toArray(); }

// The XML parts of a workbook that are not well-formed, with the parser's
// complaint; {"unreadable"} when the package cannot be read.
inline QStringList malformedParts(const QString &path)
{
    QProcess py;
    py.start(TestSupport::systemPython(), {TestSupport::sourceDir() + "/tests/reports/read_workbook.py", path, "parts"});
    if (!py.waitForFinished(120000) || py.exitCode() != 0)
        return {QStringLiteral("unreadable: ") + QString::fromUtf8(py.readAllStandardError())};
    QStringList out;
    for (const QJsonValue &v : QJsonDocument::fromJson(py.readAllStandardOutput()).array())
        out << v.toString();
    return out;
}

// Rows of ParametersData stored as the bytes given (time, values), whatever
// they are: texts only a foreign or damaged database holds.
inline bool storeRawRows(const QString &name, const QList<QPair<QByteArray, QByteArray>> &rows)
{
    QSqlQuery q;
    if (!q.prepare("insert into ParametersData values (?, CAST(? AS TEXT), CAST(? AS TEXT))"))
        return false;
    for (const auto &row : rows) {
        q.addBindValue(name);
        q.addBindValue(row.first);
        q.addBindValue(row.second);
        if (!q.exec())
            return false;
    }
    return true;
}

// Row r (0-based among the first rows read) of a sheet: the cells' values.
inline QVariantList values(const QJsonObject &sheet, int r)
{
    QVariantList out;
    for (const QJsonValue &c : sheet.value("first").toArray().at(r).toArray())
        out << c.toObject().value("v").toVariant();
    return out;
}

// The same without the empty cells at its end (a row reads as wide as the
// widest row of its sheet, merged ranges included).
inline QVariantList rowCells(const QJsonObject &sheet, int r)
{
    QVariantList out = values(sheet, r);
    while (!out.isEmpty() && out.constLast().isNull())
        out.removeLast();
    return out;
}

} // namespace ReportTest
