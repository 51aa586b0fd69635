#include "projectstore.h"

#include "listcolumns.h"
#include "sql.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

const QChar Comma = QLatin1Char(',');
const QChar Semicolon = QLatin1Char(';');
const QString SampleTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// The lists of a project row and their separators, in column order.
struct ProjectLists {
    const QStringList *list;
    QChar separator;
    bool perDevice; // one entry per device of the acquisition
};

QList<ProjectLists> listsOf(const ProjectRecord &p)
{
    return {{&p.deviceNumbers, Comma, true},  {&p.deviceModels, Comma, true},
            {&p.serialNumbers, Semicolon, true}, {&p.signalModes, Comma, true},
            {&p.ipComs, Comma, true},         {&p.portBaudRates, Comma, true},
            {&p.channelConfigs, Comma, true}, {&p.channelIds, Comma, false},
            {&p.channelUnits, Comma, false}};
}

bool parallelListsMatch(const ProjectRecord &p)
{
    const int devices = ListColumns::storedCount(p.deviceNumbers);
    for (const ProjectLists &l : listsOf(p))
        if (l.perDevice && ListColumns::storedCount(*l.list) != devices)
            return false;
    return ListColumns::storedCount(p.channelIds) == ListColumns::storedCount(p.channelUnits);
}

ProjectRecord projectFromRow(const QSqlQuery &q)
{
    ProjectRecord p;
    p.name = q.value(0).toString();
    p.createTime = q.value(1).toString();
    p.start = q.value(2).toString();
    p.end = q.value(3).toString();
    p.deviceNumbers = ListColumns::split(q.value(4).toString(), Comma);
    p.deviceModels = ListColumns::split(q.value(5).toString(), Comma);
    p.serialNumbers = ListColumns::split(q.value(6).toString(), Semicolon);
    p.interval = q.value(7).toString();
    p.rate = q.value(8).toString();
    p.signalModes = ListColumns::split(q.value(9).toString(), Comma);
    p.ipComs = ListColumns::split(q.value(10).toString(), Comma);
    p.portBaudRates = ListColumns::split(q.value(11).toString(), Comma);
    p.channelConfigs = ListColumns::split(q.value(12).toString(), Comma);
    p.channelIds = ListColumns::split(q.value(13).toString(), Comma);
    p.channelUnits = ListColumns::split(q.value(14).toString(), Comma);
    return p;
}

bool readProjects(QList<ProjectRecord> &out, const Sql::Statement &st)
{
    QSqlQuery q = Sql::query();
    q.setForwardOnly(true);
    if (!Sql::execRetry(q, st)) {
        qDebug() << "查询Parameters失败！";
        return false;
    }
    QList<ProjectRecord> rows;
    while (q.next()) {
        ProjectRecord p = projectFromRow(q);
        if (!parallelListsMatch(p)) {
            qWarning() << "Parameters行数据损坏，已跳过：" << p.name;
            continue;
        }
        rows.append(p);
    }
    out = rows;
    return true;
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

int number(const QChar *s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (s[i].unicode() - '0');
    return v;
}

// Reads "yyyy-MM-dd hh:mm:ss.zzz" as local time; the general parser handles
// whatever the direct reading does not recognise, with the same result.
QDateTime parseSampleTime(const QString &text)
{
    if (text.size() == 23) {
        const QChar *s = text.constData();
        static const char shape[] = "dddd-dd-dd dd:dd:dd.ddd";
        bool ok = true;
        for (int i = 0; i < 23 && ok; ++i)
            ok = shape[i] == 'd' ? isDigit(s[i]) : s[i] == QLatin1Char(shape[i]);
        if (ok) {
            const QDate date(number(s, 4), number(s + 5, 2), number(s + 8, 2));
            const QTime time(number(s + 11, 2), number(s + 14, 2), number(s + 17, 2), number(s + 20, 3));
            if (date.isValid() && time.isValid())
                return QDateTime(date, time, Qt::LocalTime);
        }
    }
    return QDateTime::fromString(text, SampleTimeFormat);
}

} // namespace

bool isConsistent(const ProjectRecord &project)
{
    for (const ProjectLists &l : listsOf(project))
        if (ListColumns::containsSeparator(*l.list, l.separator))
            return false;
    return parallelListsMatch(project);
}

bool insertProject(ProjectRecord p)
{
    if (!isConsistent(p)) {
        qWarning() << "添加验证信息被拒绝（列表项含分隔符或列表长度不一致）：" << p.name;
        return false;
    }
    const Sql::Statement st{QStringLiteral("insert into Parameters values ( ?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                            {p.name, p.createTime, p.start, p.end, p.deviceNumbers.join(Comma),
                             p.deviceModels.join(Comma), p.serialNumbers.join(Semicolon), p.interval, p.rate,
                             p.signalModes.join(Comma), p.ipComs.join(Comma), p.portBaudRates.join(Comma),
                             p.channelConfigs.join(Comma), p.channelIds.join(Comma), p.channelUnits.join(Comma)}};
    QSqlQuery q = Sql::query();
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("添加验证信息：", st);
    return true;
}

bool updateProjectTimes(QString name, QString start, QString end)
{
    const Sql::Statement st{QStringLiteral("UPDATE Parameters SET Start = ?, End = ? WHERE Name = ?"),
                            {start, end, name}};
    QSqlQuery q = Sql::query();
    if (!Sql::execOnce(q, st))
        return false;
    Sql::logStatement("修改采集信息：", st);
    return true;
}

namespace {
const Sql::Statement deleteProjectStatement(const QString &name)
{
    return {QStringLiteral("delete from Parameters where Name = ?"), {name}};
}
const Sql::Statement deleteSamplesStatement(const QString &name)
{
    return {QStringLiteral("delete from ParametersData where Name = ?"), {name}};
}
} // namespace

bool deleteProject(QString name)
{
    const Sql::Statement st = deleteProjectStatement(name);
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, st))
        return false;
    Sql::logStatement("删除验证信息：", st);
    return true;
}

bool selectProjects(QList<ProjectRecord> &out, QString name)
{
    if (name.isEmpty())
        return readProjects(out, {QStringLiteral("select * from Parameters order by rowid"), {}});
    return readProjects(out, {QStringLiteral("select * from Parameters where Name = ? order by rowid"), {name}});
}

bool queryProjects(QList<ProjectRecord> &out, QString statement, QVariantList values)
{
    return readProjects(out, {statement, values});
}

bool insertSample(SampleRecord sample, QString connection)
{
    if (ListColumns::containsSeparator(sample.values, Comma)) {
        qWarning() << "采样值含逗号，拒绝写入：" << sample.name << sample.values;
        return false;
    }
    const Sql::Statement st{QStringLiteral("insert into ParametersData values ( ?,?,?)"),
                            {sample.name, sample.time.toLocalTime().toString(SampleTimeFormat),
                             sample.values.join(Comma)}};
    // A query on a connection name that was never added would silently fall
    // back to the default connection, which belongs to the GUI thread.
    if (!connection.isEmpty() && !QSqlDatabase::contains(connection))
        return false;
    QSqlQuery q = Sql::query(connection);
    return Sql::execOnce(q, st);
}

bool deleteProjectSamples(QString name)
{
    const Sql::Statement st = deleteSamplesStatement(name);
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, st))
        return false;
    Sql::logStatement("删除验证数据：", st);
    return true;
}

bool selectSamples(QList<SampleRecord> &out, QString name)
{
    Sql::Statement st;
    if (name.isEmpty())
        st.text = QStringLiteral("select * from ParametersData order by rowid");
    else
        st = {QStringLiteral("select * from ParametersData where Name = ? order by rowid"), {name}};
    QSqlQuery q = Sql::query();
    q.setForwardOnly(true);
    if (!Sql::execRetry(q, st)) {
        qDebug() << "查询ParametersData失败！";
        return false;
    }
    QList<SampleRecord> rows;
    while (q.next()) {
        SampleRecord s;
        s.name = q.value(0).toString();
        s.time = parseSampleTime(q.value(1).toString());
        s.values = ListColumns::split(q.value(2).toString(), Comma);
        rows.append(std::move(s));
    }
    out = std::move(rows);
    return true;
}

bool deleteProjectWithSamples(QString name)
{
    const Sql::Statement samples = deleteSamplesStatement(name);
    const Sql::Statement project = deleteProjectStatement(name);
    Sql::Transaction tx;
    if (!tx.isActive())
        return false;
    QSqlQuery q = Sql::query();
    if (!Sql::execRetry(q, samples) || !Sql::execRetry(q, project))
        return false;
    q.finish();
    if (!tx.commit())
        return false;
    Sql::logStatement("删除验证数据：", samples);
    Sql::logStatement("删除验证信息：", project);
    return true;
}
