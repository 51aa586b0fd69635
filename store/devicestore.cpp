/*
 * Reads and writes the AcquisitionDevice and ChannelConfig tables through the Sql helpers, turning
 * rows into DeviceRecord and ChannelConfigRecord by column position and back again. Channel tables
 * keep their per-channel values as comma-joined texts, so every writer checks them with
 * isConsistent or its own comma and length checks first, and readConfigs drops rows whose lists
 * disagree in length. saveAcquisitionDevice reads and writes inside one immediate transaction, so
 * numbering and the serial-number lookup see no other writer. Successful writes are logged through
 * Sql::logStatement, and only after the statement ran.
 */
#include "devicestore.h"

#include "listcolumns.h"
#include "sql.h"
#include "utilities.h"

#include <QDebug>
#include <QLocale>
#include <QSqlQuery>

namespace {

const QChar Comma = QLatin1Char(',');

// Rows are gathered in a local list and given to `out` only once the query ran, so on failure
// `out` keeps what it held. Columns are read by position, so the order must follow the table's
// column order; a Number that is not an integer text reads as 0.
bool readDevices(QList<DeviceRecord> &out, const Sql::Statement &st)
{
    QSqlQuery q = Sql::query();
    q.setForwardOnly(true);
    if (!Sql::execRetry(q, st)) {
        qDebug() << "查询AcquisitionDevice失败！";
        return false;
    }
    QList<DeviceRecord> rows;
    while (q.next()) {
        DeviceRecord d;
        d.number = q.value(0).toString().toInt();
        d.model = q.value(1).toString();
        d.serialNumber = q.value(2).toString();
        d.scanInterval = q.value(3).toString().toDouble();
        d.scanRate = q.value(4).toString();
        d.channelConfig = q.value(5).toString();
        d.signalMode = q.value(6).toString();
        d.ipCom = q.value(7).toString();
        d.portBaudRate = q.value(8).toString();
        rows.append(d);
    }
    out = rows;
    return true;
}

// The per-channel text lists of a configuration, in column order (columns 5 to 19).
QList<const QStringList *> coefficientAndChannelLists(const ChannelConfigRecord &c)
{
    // Fifteen lists in the order of columns 5 to 19; isConsistent and parallelListsMatch both walk
    // them, so a new per-channel column must be added here as well.
    return {&c.channelNo, &c.label, &c.type,  &c.function, &c.wiring, &c.gainM, &c.offsetB, &c.a_c0,
            &c.b_c1,      &c.c_c2,  &c.d_c3,  &c.r0_c4,    &c.a4_c5,  &c.b4_c6, &c.unit};
}

bool parallelListsMatch(const ChannelConfigRecord &c)
{
    // Counts go through storedCount because an empty list is stored as an empty text and reads
    // back as one empty entry: an empty channel list and a label list of one empty entry both
    // count 1 and match.
    const int n = ListColumns::storedCount(c.channelNo);
    for (const QStringList *l : coefficientAndChannelLists(c))
        if (ListColumns::storedCount(*l) != n)
            return false;
    return ListColumns::storedCount(c.lowerAlarm) == n && ListColumns::storedCount(c.upperAlarm) == n
        && ListColumns::storedCount(c.lowerAlarmOn) == n && ListColumns::storedCount(c.upperAlarmOn) == n;
}

ChannelConfigRecord configFromRow(const QSqlQuery &q)
{
    // Positions 0 to 25 must match the placeholder order of insertChannelConfig; the two alarm
    // switch columns (22 and 24) go through parseBoolList instead of a plain split.
    auto list = [&q](int column) { return ListColumns::split(q.value(column).toString(), Comma); };
    ChannelConfigRecord c;
    c.name = q.value(0).toString();
    c.createTime = q.value(1).toString();
    c.mode = q.value(2).toString();
    c.reserved = q.value(3).toString();
    c.channelCount = q.value(4).toString().toInt();
    c.channelNo = list(5);
    c.label = list(6);
    c.type = list(7);
    c.function = list(8);
    c.wiring = list(9);
    c.gainM = list(10);
    c.offsetB = list(11);
    c.a_c0 = list(12);
    c.b_c1 = list(13);
    c.c_c2 = list(14);
    c.d_c3 = list(15);
    c.r0_c4 = list(16);
    c.a4_c5 = list(17);
    c.b4_c6 = list(18);
    c.unit = list(19);
    c.compensation = q.value(20).toString();
    c.coldJunction = q.value(21).toString();
    c.lowerAlarmOn = parseBoolList(q.value(22).toString());
    c.lowerAlarm = list(23);
    c.upperAlarmOn = parseBoolList(q.value(24).toString());
    c.upperAlarm = list(25);
    return c;
}

bool readConfigs(QList<ChannelConfigRecord> &out, const Sql::Statement &st)
{
    QSqlQuery q = Sql::query();
    q.setForwardOnly(true);
    if (!Sql::execRetry(q, st)) {
        qDebug() << "查询ChannelConfig失败！";
        return false;
    }
    QList<ChannelConfigRecord> rows;
    while (q.next()) {
        ChannelConfigRecord c = configFromRow(q);
        // A damaged row is skipped rather than failing the read, so the call still returns true
        // with the remaining rows.
        if (!parallelListsMatch(c)) {
            qWarning() << "ChannelConfig行数据损坏，已跳过：" << c.name;
            continue;
        }
        rows.append(c);
    }
    out = rows;
    return true;
}

} // namespace

QString scanIntervalText(double seconds)
{
    // Six significant digits are kept only when they read back as the same double; otherwise the
    // shortest text that does is used. Example: 0.5 gives "0.5", while 0.1234567 gives "0.123457",
    // which reads back differently, so "0.1234567" is stored.
    const QString text = QString::number(seconds, 'g', 6);
    if (text.toDouble() == seconds)
        return text;
    return QString::number(seconds, 'g', QLocale::FloatingPointShortest);
}

bool insertAcquisitionDevice(DeviceRecord d)
{
    // Nine values in table column order; Number is written as decimal text.
    const Sql::Statement st{QStringLiteral("insert into AcquisitionDevice values ( ?,?,?,?,?,?,?,?,?)"),
                            {QString::number(d.number), d.model, d.serialNumber, scanIntervalText(d.scanInterval),
                             d.scanRate, d.channelConfig, d.signalMode, d.ipCom, d.portBaudRate}};
    QSqlQuery q = Sql::query();
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("添加采集设备：", st);
    return true;
}

bool updateAcquisitionDevice(DeviceRecord d, DeviceUpdate columns)
{
    // The serial number is the last value in both forms because it binds the WHERE placeholder;
    // the parameter lists must stay in placeholder order.
    const Sql::Statement st =
        columns == DeviceUpdate::ModelToo
            ? Sql::Statement{QStringLiteral("UPDATE AcquisitionDevice SET Model = ?, ScanInterval = ?, ScanRate = ?, "
                                            "ChannelConfig = ?, SignalMode = ?, IP_COM = ?, Port_BaudRate = ? "
                                            "WHERE SerialNumber = ?"),
                             {d.model, scanIntervalText(d.scanInterval), d.scanRate, d.channelConfig, d.signalMode,
                              d.ipCom, d.portBaudRate, d.serialNumber}}
            : Sql::Statement{QStringLiteral("UPDATE AcquisitionDevice SET ScanInterval = ?, ScanRate = ?, "
                                            "ChannelConfig = ?, SignalMode = ?, IP_COM = ?, Port_BaudRate = ? "
                                            "WHERE SerialNumber = ?"),
                             {scanIntervalText(d.scanInterval), d.scanRate, d.channelConfig, d.signalMode, d.ipCom,
                              d.portBaudRate, d.serialNumber}};
    QSqlQuery q = Sql::query();
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("修改采集设备：", st);
    return true;
}

DeviceSave saveAcquisitionDevice(DeviceRecord &device, DeviceUpdate columns)
{
    // Immediate: no other connection writes between the reads below and the write.
    Sql::Transaction transaction(QString(), Sql::Transaction::Begin::Immediate);
    if (!transaction.isActive())
        return DeviceSave::Failed;
    QList<DeviceRecord> rows;
    // Every row is read, not just the matching serial number, because the new number has to exceed
    // the largest Number in the whole table.
    if (!readDevices(rows, {QStringLiteral("select * from AcquisitionDevice order by rowid"), {}}))
        return DeviceSave::Failed;
    int largest = 0;
    // The pointer into `rows` stays valid because the list is not changed after the read.
    const DeviceRecord *stored = nullptr; // the last row of the serial number, as the pages show it
    for (const DeviceRecord &row : rows) {
        largest = qMax(largest, row.number);
        // Later rows overwrite earlier ones, so with a duplicated serial number the last row in
        // rowid order is the one compared and its number kept.
        if (row.serialNumber == device.serialNumber)
            stored = &row;
    }
    if (!stored) {
        // Example: stored numbers 1, 3 and 2 give 4; an empty table gives 1.
        device.number = largest + 1;
        return insertAcquisitionDevice(device) && transaction.commit() ? DeviceSave::Added : DeviceSave::Failed;
    }
    // Returning here leaves the transaction uncommitted, so nothing is written, and `device.model`
    // tells the caller which model holds the serial number.
    if (columns == DeviceUpdate::KeepModel && stored->model != device.model) {
        device.model = stored->model;
        return DeviceSave::OtherModel;
    }
    device.number = stored->number;
    // The transaction commits only after the update succeeded; the short-circuit skips the commit
    // on failure.
    return updateAcquisitionDevice(device, columns) && transaction.commit() ? DeviceSave::Changed : DeviceSave::Failed;
}

bool deleteAcquisitionDevice(QString serialNumber)
{
    // Deletes every row with that serial number, not just one.
    const Sql::Statement st{QStringLiteral("delete from AcquisitionDevice where SerialNumber = ?"), {serialNumber}};
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, st))
        return false;
    Sql::logStatement("删除采集设备：", st);
    return true;
}

bool selectAcquisitionDevices(QList<DeviceRecord> &out, QString number)
{
    // An empty `number` lists the whole table; otherwise Number is compared with the text bound as
    // the parameter.
    if (number.isEmpty())
        return readDevices(out, {QStringLiteral("select * from AcquisitionDevice order by rowid"), {}});
    return readDevices(out, {QStringLiteral("select * from AcquisitionDevice where Number = ? order by rowid"),
                             {number}});
}

bool isConsistent(const ChannelConfigRecord &c)
{
    // A comma inside an entry would split into extra entries on reading and shift the later
    // values, so such entries are refused before the lengths are compared.
    for (const QStringList *l : coefficientAndChannelLists(c))
        if (ListColumns::containsSeparator(*l, Comma))
            return false;
    if (ListColumns::containsSeparator(c.lowerAlarm, Comma) || ListColumns::containsSeparator(c.upperAlarm, Comma))
        return false;
    return parallelListsMatch(c);
}

bool insertChannelConfig(ChannelConfigRecord c)
{
    if (!isConsistent(c)) {
        qWarning() << "添加通道配置被拒绝（列表项含逗号或列表长度不一致）：" << c.name;
        return false;
    }
    // Twenty-six values in the column order configFromRow reads back: the per-channel lists joined
    // with commas and the two switch lists joined by joinBoolList.
    const Sql::Statement st{
        QStringLiteral("insert into ChannelConfig values ( ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        {c.name,
         c.createTime,
         c.mode,
         c.reserved,
         QString::number(c.channelCount),
         c.channelNo.join(Comma),
         c.label.join(Comma),
         c.type.join(Comma),
         c.function.join(Comma),
         c.wiring.join(Comma),
         c.gainM.join(Comma),
         c.offsetB.join(Comma),
         c.a_c0.join(Comma),
         c.b_c1.join(Comma),
         c.c_c2.join(Comma),
         c.d_c3.join(Comma),
         c.r0_c4.join(Comma),
         c.a4_c5.join(Comma),
         c.b4_c6.join(Comma),
         c.unit.join(Comma),
         c.compensation,
         c.coldJunction,
         joinBoolList(c.lowerAlarmOn),
         c.lowerAlarm.join(Comma),
         joinBoolList(c.upperAlarmOn),
         c.upperAlarm.join(Comma)}};
    QSqlQuery q = Sql::query();
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("添加通道配置：", st);
    return true;
}

bool updateChannelCoefficients(ChannelConfigRecord c)
{
    const Sql::Statement st{
        QStringLiteral("UPDATE ChannelConfig SET [MX+B_M] = ?, [MX+B_B] = ?, A_C0 = ?, B_C1 = ?, C_C2 = ?, "
                       "D_C3 = ?, R0_C4 = ?, A4_C5 = ?, B4_C6 = ? WHERE Name = ?"),
        {c.gainM.join(Comma), c.offsetB.join(Comma), c.a_c0.join(Comma), c.b_c1.join(Comma), c.c_c2.join(Comma),
         c.d_c3.join(Comma), c.r0_c4.join(Comma), c.a4_c5.join(Comma), c.b4_c6.join(Comma), c.name}};
    // Only the nine coefficient lists are checked here, because only they are written.
    const QList<const QStringList *> lists{&c.gainM, &c.offsetB, &c.a_c0, &c.b_c1, &c.c_c2,
                                           &c.d_c3,  &c.r0_c4,   &c.a4_c5, &c.b4_c6};
    for (const QStringList *l : lists) {
        if (ListColumns::containsSeparator(*l, Comma)) {
            qWarning() << "修改通道配置被拒绝（系数含逗号）：" << c.name;
            return false;
        }
    }
    // The coefficient lists run in parallel with the stored channel list; a
    // different length would leave a row that no reader can use.
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, {QStringLiteral("select ChannelNo from ChannelConfig where Name = ?"), {c.name}}))
        return false;
    // Every stored row with this name must agree with the new lists. If no row has the name, the
    // loop does not run and the update that follows changes nothing.
    while (q.next()) {
        // Splitting keeps empty parts, so an empty ChannelNo text counts 1, as storedCount does on
        // the written side.
        const int channels = ListColumns::split(q.value(0).toString(), Comma).size();
        for (const QStringList *l : lists) {
            if (ListColumns::storedCount(*l) != channels) {
                qWarning() << "修改通道配置被拒绝（系数个数与通道数不一致）：" << c.name;
                return false;
            }
        }
    }
    // The select is finished before the same query object runs the update.
    q.finish();
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("修改通道配置：", st);
    return true;
}

bool deleteChannelConfig(QString name)
{
    // Removes every row with that name.
    const Sql::Statement st{QStringLiteral("delete from ChannelConfig where Name = ?"), {name}};
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, st))
        return false;
    Sql::logStatement("删除通道配置：", st);
    return true;
}

bool replaceChannelConfig(ChannelConfigRecord config)
{
    Sql::Transaction transaction;
    if (!transaction.isActive())
        return false;
    // Delete, insert and commit run in this order and stop at the first failure; the transaction
    // is then left uncommitted, so the old rows stay.
    return deleteChannelConfig(config.name) && insertChannelConfig(config) && transaction.commit();
}

bool selectChannelConfigs(QList<ChannelConfigRecord> &out, QString name)
{
    // An empty name lists all tables; rows come back in rowid order.
    if (name.isEmpty())
        return readConfigs(out, {QStringLiteral("select * from ChannelConfig order by rowid"), {}});
    return readConfigs(out, {QStringLiteral("select * from ChannelConfig where Name = ? order by rowid"), {name}});
}

bool selectChannelConfigsByMode(QList<ChannelConfigRecord> &out, QString model)
{
    // `model` is compared with the Mode column.
    return readConfigs(out, {QStringLiteral("select * from ChannelConfig where Mode = ? order by rowid"), {model}});
}
