#include "recordimport.h"

#include "acquisitionrecords.h"

#include "instruments/collection.h"
#include "store/database.h"
#include "store/projectstore.h"
#include "store/settingsrecord.h"
#include "store/sql.h"


#include <cmath>
#include <utility>
#include <vector>

namespace RecordImport {

namespace {

const QString PlannedTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Steps between two looks at the stop request.
constexpr qint64 StopCheckEvery = 64;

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

// Where the values of each project come from: device and value position, in
// the project's channel order. Value k of the merged sample (every device's
// values in device order) goes to the project of channel k, as the split of a
// merged sample does it. False when the channel list does not hold exactly
// the devices' channels or names a project outside the run.
using Source = std::pair<int, int>;
bool sourcesOfProjects(const Plan &plan, std::vector<std::vector<Source>> &sources)
{
    sources.assign(static_cast<size_t>(plan.projects.size()), {});
    int k = 0;
    for (int i = 0; i < plan.deviceChannels.size(); ++i) {
        for (int c = 0; c < plan.deviceChannels.at(i).size(); ++c, ++k) {
            if (k >= plan.channels.size())
                return false;
            const int project = plan.channels.at(k).projectIndex;
            if (project < 0 || project >= plan.projects.size())
                return false;
            sources[size_t(project)].push_back({i, c});
        }
    }
    return k == plan.channels.size();
}

// Reads and stores every step; the transaction is the caller's. The values
// go from the drivers' record bytes to the rows without becoming texts.
Result storeSamples(const Plan &plan, const QList<Collection *> &drivers, const QString &connection,
                    Progress *progress, const std::function<bool()> &stopRequested)
{
    Result result;
    if (plan.steps <= 0)
        return result;
    std::vector<std::vector<Source>> sources;
    SampleWriter writer(connection);
    if (!sourcesOfProjects(plan, sources)) {
        result.outcome = Outcome::RecordMissing;
        result.step = 0;
        return result;
    }
    if (!writer.isReady()) {
        result.outcome = Outcome::SampleRefused;
        result.step = 0;
        return result;
    }
    const size_t projectCount = sources.size();
    std::vector<RecordBytes::Values> records(static_cast<size_t>(drivers.size()));
    std::vector<std::vector<SampleBytes>> rows(projectCount);
    for (size_t j = 0; j < projectCount; ++j)
        rows[j].resize(sources[j].size());
    const qint64 startMs = plan.start.toMSecsSinceEpoch();
    for (qint64 k = 0; k < plan.steps; ++k) {
        if (stopRequested && k % StopCheckEvery == 0 && stopRequested()) {
            result.outcome = Outcome::Stopped;
            return result;
        }
        // The step's instant as a UTC date-time: making it costs no local-time
        // conversion; the drivers compare instants, and the row's local time
        // text is written with the offset looked up once an hour (TimeText).
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(startMs + k * plan.stepMs, Qt::UTC);
        for (int i = 0; i < drivers.size(); ++i) {
            RecordBytes::Values &values = records[size_t(i)];
            // One value per channel the driver received, or the step does not match.
            if (!drivers.at(i)->readImportValues(t, values) || values.count() != plan.deviceChannels.at(i).size()) {
                result.outcome = drivers.at(i)->importLineTooLong() ? Outcome::LineTooLong : Outcome::RecordMissing;
                result.device = i;
                result.step = k;
                return result;
            }
        }
        for (size_t j = 0; j < projectCount; ++j) {
            std::vector<SampleBytes> &row = rows[j];
            for (size_t n = 0; n < row.size(); ++n) {
                const RecordBytes::Values &from = records[size_t(sources[j][n].first)];
                row[n].data = from.data(sources[j][n].second);
                row[n].size = from.size(sources[j][n].second);
            }
            if (!writer.write(plan.projects.at(int(j)).name, t, row.data(), int(row.size()))) {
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
    return Acquisition::intervalMs(intervalSeconds);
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
    const int devices = plan.deviceChannels.size();
    for (int i = 0; i < devices; ++i) {
        Collection *driver = drivers.value(i);
        if (!driver || !driver->openImportFile(files.value(i), plan.deviceChannels.at(i))) {
            const bool tooLong = driver && driver->importLineTooLong();
            const bool notRegular = driver && driver->importNotRegularFile();
            // A driver may keep its file open after refusing it.
            closeFiles(drivers, i + 1);
            result.outcome = tooLong ? Outcome::LineTooLong
                             : notRegular ? Outcome::NotRegularFile
                                          : Outcome::FileRefused;
            result.device = i;
            return result;
        }
    }
    OpenFiles open(drivers.mid(0, devices));

    const QString connection = Database::uniqueName(QStringLiteral("Import"));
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
    result = storeSamples(plan, drivers.mid(0, devices), connection, progress, stopRequested);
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
