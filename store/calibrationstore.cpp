/*
 * Reads and writes the calibration key/value table and appends finished calibration runs, each
 * call on a connection from Sql::query(). Readers go through readKey, which returns the stored
 * Data column or, for a key with no row, inserts the key with a default and returns that default,
 * so a later single-key write finds a row to update. A run's list fields are flattened to
 * ';'-joined text columns.
 */
#include "calibrationstore.h"

#include "listcolumns.h"
#include "sql.h"
#include "systemset.h"

#include <QDebug>
#include <QSqlQuery>

namespace {

// True only when the query ran and returned a row, so a failed query reads as a missing table.
bool tableExists(const QString &name)
{
    QSqlQuery q = Sql::query();
    const Sql::Statement st{QStringLiteral("SELECT * FROM sqlite_master WHERE type = 'table' AND name = ?"), {name}};
    return Sql::execRetry(q, st) && q.next();
}

// Column 1 is Data, in the table's column order (Name, Data). Returns false when the select or the
// insert fails, and value is then left untouched.
bool readKey(const QString &key, const QString &missingValue, QString &value)
{
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, {QStringLiteral("select *from ChannelCalibration where Name = ?"), {key}}))
        return false;
    if (q.next()) {
        value = q.value(1).toString();
        return true;
    }
    // Only a key with no row gets here: the first read of a new flag key stores (key, "false") and
    // reports "false".
    if (!Sql::execOnce(q, {QStringLiteral("insert into ChannelCalibration values (?,?)"), {key, missingValue}}))
        return false;
    value = missingValue;
    return true;
}

} // namespace

bool hasChannelCalibrationTable() { return tableExists(QStringLiteral("ChannelCalibration")); }

bool hasChannelCalibrationDataTable() { return tableExists(QStringLiteral("ChannelCalibrationData")); }

QString channelCalibrationTableStatement()
{
    return QStringLiteral("CREATE TABLE ChannelCalibration(Name TEXT PRIMARY KEY UNIQUE NOT NULL, Data TEXT);");
}

QString channelCalibrationDataTableStatement()
{
    return QStringLiteral("CREATE TABLE ChannelCalibrationData(StartTime TEXT PRIMARY KEY UNIQUE NOT NULL, "
                          "ChannelName TEXT,ChannelMode TEXT,CollectionName TEXT,ChannelNumber TEXT, "
                          "CalibrationCriteria TEXT,CalibrationData1 TEXT,CalibrationData2 TEXT, "
                          "CalibrationData3 TEXT,CalibrationData4 TEXT,CalibrationData5 TEXT, "
                          "CalibrationData6 TEXT,CalibrationData7 TEXT,CalibrationData8 TEXT,CalibrationData9 TEXT);");
}

bool createChannelCalibrationTable()
{
    QSqlQuery q = Sql::query();
    return Sql::execOnce(q, {channelCalibrationTableStatement(), {}});
}

bool createChannelCalibrationDataTable()
{
    QSqlQuery q = Sql::query();
    return Sql::execOnce(q, {channelCalibrationDataTableStatement(), {}});
}

bool readCalibrationSetting(QString key, QString &value)
{
    return readKey(key, QString(QLatin1String("")), value);
}

bool readCalibrationFlag(QString key, bool &value)
{
    QString text;
    if (!readKey(key, QStringLiteral("false"), text))
        return false;
    value = flagFromText(text);
    return true;
}

bool writeCalibrationSetting(QString key, QString value)
{
    QSqlQuery q = Sql::query();
    // An UPDATE that matches no row changes nothing, so a key that was never read and never
    // written through writeCalibrationSettings is not created here.
    return Sql::execRetry(q, {QStringLiteral("UPDATE ChannelCalibration SET Data = ? WHERE Name = ?"), {value, key}});
}

bool writeCalibrationFlag(QString key, bool value)
{
    return writeCalibrationSetting(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool writeCalibrationSettings(const QList<QPair<QString, QString>> &values)
{
    // A return before commit() leaves the transaction to the Transaction object as it goes out of
    // scope. An empty list commits nothing.
    Sql::Transaction transaction;
    if (!transaction.isActive())
        return false;
    QSqlQuery q = Sql::query();
    const QString upsert = QStringLiteral(
        "insert into ChannelCalibration values (?,?) on conflict(Name) do update set Data = excluded.Data");
    for (const auto &kv : values)
        if (!Sql::execOnce(q, {upsert, {kv.first, kv.second}}))
            return false;
    return transaction.commit();
}

bool insertCalibrationRecord(CalibrationRecord r)
{
    const QChar sep = QLatin1Char(';');
    // The ten list columns follow the five scalar fields in table order: 5 + 10 values fill the 15
    // placeholders.
    const QList<const QStringList *> lists{&r.calibrationCriteria, &r.calibrationData1, &r.calibrationData2,
                                           &r.calibrationData3,    &r.calibrationData4, &r.calibrationData5,
                                           &r.calibrationData6,    &r.calibrationData7, &r.calibrationData8,
                                           &r.calibrationData9};
    Sql::Statement st{QStringLiteral("insert into ChannelCalibrationData values ( ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                      {r.startTime, r.channelName, r.channelMode, r.collectionName, r.channelNumber}};
    for (const QStringList *l : lists) {
        // This check runs before anything is written, so a refused record stores nothing. {"1.2",
        // "3;4"} is refused, while {"1.2", "3.4"} is stored as "1.2;3.4".
        if (ListColumns::containsSeparator(*l, sep)) {
            qWarning() << "添加通道校准数据被拒绝（列表项含分号）：" << r.startTime;
            return false;
        }
        st.values << l->join(sep);
    }
    QSqlQuery q = Sql::query();
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("添加通道校准数据：", st);
    return true;
}
