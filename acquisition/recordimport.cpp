#include "recordimport.h"

#include "acquisitionrecords.h"

#include "instruments/collection.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"
#include "store/sql.h"

#include <QAtomicInt>
#include <QtMath>

#include <cmath>

namespace RecordImport {

namespace {

const QString PlannedTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Steps between two looks at the stop request.
constexpr qint64 StopCheckEvery = 64;

// Each run opens a connection of its own name, so two runs never share one.
QString connectionName()
{
    static QAtomicInt runs;
    return QStringLiteral("Import-%1").arg(runs.fetchAndAddOrdered(1) + 1);
}

// Closes the record files of the devices [0, count) once each, in order.
void closeFiles(const QList<Collection *> &drivers, int count)
{
    for (int i = 0; i < count && i < drivers.size(); ++i)
        if (drivers.at(i))
            drivers.at(i)->closeImportFile();
}

// Closes every file when the run leaves the scope that read them.
class OpenFiles {
public:
    explicit OpenFiles(const QList<Collection *> &drivers)
        : m_drivers(drivers)
    {
    }
    ~OpenFiles() { close(); }
    void close()
    {
        closeFiles(m_drivers, m_drivers.size());
        m_drivers.clear();
    }

private:
    QList<Collection *> m_drivers;
};

// Reads and stores every step; the transaction is the caller's.
Result storeSamples(const Plan &plan, const QList<Collection *> &drivers, const QString &connection,
                    Progress *progress, const std::function<bool()> &stopRequested)
{
    Result result;
    SampleWriter writer(connection);
    if (!writer.isReady()) {
        result.outcome = Outcome::SampleRefused;
        result.step = 0;
        return result;
    }
    const int projectCount = plan.projects.size();
    QStringList values;
    QStringList merged;
    QList<QStringList> perProject;
    for (qint64 k = 0; k < plan.steps; ++k) {
        if (stopRequested && k % StopCheckEvery == 0 && stopRequested()) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        const QDateTime t = plan.start.addMSecs(k * plan.stepMs);
        merged.clear();
        for (int i = 0; i < drivers.size(); ++i) {
            // One value per channel the driver received, or the step does not match.
            if (!drivers.at(i)->readImportRecord(t, values) || values.size() != plan.deviceChannels.at(i).size()) {
                result.outcome = Outcome::RecordMissing;
                result.device = i;
                result.step = k;
                return result;
            }
            merged += values;
        }
        if (!Acquisition::splitSample(merged, plan.channels, projectCount, perProject)) {
            result.outcome = Outcome::RecordMissing;
            result.step = k;
            return result;
        }
        for (int j = 0; j < projectCount; ++j) {
            if (!writer.write(plan.projects.at(j).name, t, perProject.at(j))) {
                result.outcome = Outcome::SampleRefused;
                result.step = k;
                return result;
            }
        }
        if (progress)
            progress->steps.store(k + 1, std::memory_order_relaxed);
    }
    return result;
}

} // namespace

qint64 stepMs(double intervalSeconds)
{
    if (!std::isfinite(intervalSeconds))
        return 0;
    const double ms = std::round(intervalSeconds * 1000.0);
    if (ms < 1.0 || ms > 1e15)
        return 0;
    return qint64(ms);
}

qint64 stepCount(const QDateTime &start, const QDateTime &end, qint64 stepMs)
{
    if (stepMs <= 0 || !start.isValid() || !end.isValid())
        return 0;
    const qint64 span = start.msecsTo(end);
    return span > 0 ? span / stepMs : 0;
}

Plan makePlan(const SettingsRecord &settings)
{
    Plan plan;
    plan.projects = Acquisition::buildProjectRecords(settings);
    plan.channels = settings.projectChannels;
    for (const ChannelConfigRecord &config : settings.selectedConfigs) {
        QList<ChannelRecord> records;
        buildChannelRecords(config, records);
        plan.deviceChannels.append(records);
    }
    plan.start = QDateTime::fromString(settings.startTime, PlannedTimeFormat);
    const QDateTime end = QDateTime::fromString(settings.endTime, PlannedTimeFormat);
    if (!settings.selectedDevices.isEmpty())
        plan.stepMs = stepMs(settings.selectedDevices.first().scanInterval);
    plan.steps = stepCount(plan.start, end, plan.stepMs);
    return plan;
}

Result run(const Plan &plan, const QList<Collection *> &drivers, const QStringList &files, Progress *progress,
           const std::function<bool()> &stopRequested)
{
    Result result;
    const int devices = drivers.size();
    for (int i = 0; i < devices; ++i) {
        Collection *driver = drivers.at(i);
        if (!driver || i >= plan.deviceChannels.size()
            || !driver->openImportFile(files.value(i), plan.deviceChannels.at(i))) {
            // A driver may keep its file open after refusing it.
            closeFiles(drivers, i + 1);
            result.outcome = Outcome::FileRefused;
            result.device = i;
            return result;
        }
    }
    OpenFiles open(drivers);

    const QString connection = connectionName();
    Database::ScopedConnection database(connection);
    if (!database.isOpen()) {
        result.outcome = Outcome::DatabaseUnavailable;
        return result;
    }
    Sql::Transaction transaction(connection);
    if (!transaction.isActive()) {
        result.outcome = Outcome::DatabaseUnavailable;
        return result;
    }
    result = storeSamples(plan, drivers, connection, progress, stopRequested);
    open.close();
    if (result.outcome != Outcome::Stored)
        return result; // the transaction rolls back
    if (stopRequested && stopRequested()) {
        result.outcome = Outcome::Stopped;
        return result;
    }
    for (const ProjectRecord &project : plan.projects) {
        if (!insertProject(project, connection)) {
            result.outcome = Outcome::ProjectRefused;
            return result;
        }
    }
    if (!transaction.commit())
        result.outcome = Outcome::ProjectRefused;
    return result;
}

} // namespace RecordImport
