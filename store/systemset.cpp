/*
 * Keeps settings as Name/Data rows of SystemSet. Readers look a key up and, when it is absent,
 * insert it with a default and report that default; writers only UPDATE, so a key changes only
 * once some read has created its row.
 */
#include "systemset.h"

#include "sql.h"

namespace {

bool readKey(const QString &key, const QString &missingValue, QString &value)
{
    bool found = false;
    if (!findSystemSetting(key, value, found))
        return false;
    if (found)
        return true;
    QSqlQuery q = Sql::query();
    // A plain insert, executed once without retry; its failure makes the read fail.
    const Sql::Statement insert{QStringLiteral("insert into SystemSet values (?,?)"), {key, missingValue}};
    if (!Sql::execOnce(q, insert))
        return false;
    value = missingValue;
    return true;
}

} // namespace

bool findSystemSetting(const QString &key, QString &value, bool &found)
{
    found = false;
    QSqlQuery q = Sql::query();
    // The value is taken from column 1 of the selected row, so this relies on the table's column
    // order.
    const Sql::Statement select{QStringLiteral("select *from SystemSet where Name = ?"), {key}};
    if (!Sql::execRetry(q, select))
        return false;
    // Only the first matching row is used.
    if (q.next()) {
        value = q.value(1).toString();
        found = true;
    }
    return true;
}

bool insertSystemSettingIfMissing(const QString &key, const QString &value)
{
    QSqlQuery q = Sql::query();
    return Sql::execOnce(q, {QStringLiteral("insert or ignore into SystemSet values (?,?)"), {key, value}});
}

bool flagFromText(const QString &text)
{
    // E.g. "FALSE" reads false, "no" reads true.
    return !(text.isEmpty() || text == QLatin1String("0") || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
}

bool readSystemSetting(QString key, QString &value)
{
    return readKey(key, QString(QLatin1String("")), value);
}

bool readSystemFlag(QString key, bool &value)
{
    QString text;
    if (!readKey(key, QStringLiteral("false"), text))
        return false;
    value = flagFromText(text);
    return true;
}

bool writeSystemSetting(QString key, QString value)
{
    QSqlQuery q = Sql::query();
    return Sql::execRetry(q, {QStringLiteral("UPDATE SystemSet SET Data = ? WHERE Name = ?"), {value, key}});
}

bool writeSystemFlag(QString key, bool value)
{
    return writeSystemSetting(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}
