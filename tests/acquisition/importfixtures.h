#pragma once

#include "wizardfixtures.h"

#include "acquisition/acquisitionrecords.h"
#include "instruments/collection.h"
#include "instruments/recordreader.h"
#include "store/settingsrecord.h"
#include "recordfile1586a.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>
#include <memory>

// Wizard states and record files for the import tests.
namespace ImportFixtures {

// The planned start of every fixture: 2024-05-06 10:00:00, local time.
inline QDateTime plannedStart() { return QDateTime(QDate(2024, 5, 6), QTime(10, 0, 0)); }

// One device of the run: its model, first-device scan interval and channel numbers.
struct DeviceSpec {
    QString model;
    QStringList channels;
    double interval = 10.0;
};

// A settings record as both wizard steps leave it: devices numbered 3, 5, 7 in
// order, one configuration per device, projects "P1".."Pn", a span of
// `spanSeconds` from plannedStart(), and channel k (over all devices, in order)
// assigned to project projectOf[k].
inline SettingsRecord settings(const QList<DeviceSpec> &devices, int projects, const QList<int> &projectOf,
                               qint64 spanSeconds)
{
    SettingsRecord s;
    s.acquisitionMode = Acquisition::importMode();
    s.startTime = plannedStart().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    s.endTime = plannedStart().addSecs(spanSeconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int j = 0; j < projects; ++j)
        s.projectNames << QStringLiteral("P%1").arg(j + 1);
    int k = 0;
    for (int d = 0; d < devices.size(); ++d) {
        QStringList units;
        for (int i = 0; i < devices.at(d).channels.size(); ++i)
            units << QStringLiteral("℃");
        const QString name = QStringLiteral("cfg%1").arg(d + 1);
        const ChannelConfigRecord config = WizardFixtures::config(name, devices.at(d).channels, units);
        s.selectedDevices << WizardFixtures::device(3 + 2 * d, devices.at(d).model, name, devices.at(d).interval);
        s.selectedConfigs << config;
        for (int c = 0; c < devices.at(d).channels.size(); ++c, ++k)
            s.projectChannels << Acquisition::projectChannel(config, c, d, projectOf.value(k));
    }
    return s;
}

// A record file of the simulated 1586A with `channels`, one record every
// `intervalMs` from plannedStart() + offsetMs, `count` records; column c of
// record r holds "<tag>.<c>.<r>".
inline QString recordFile(const QString &path, const QStringList &channels, qint64 intervalMs, qint64 count,
                          const QByteArray &tag, qint64 offsetMs = 0)
{
    FlukeSim::RecordFile1586A file(path, channels);
    file.addSeries(plannedStart().addMSecs(offsetMs), intervalMs, count, [tag](qint64 r, int c) {
        return tag + '.' + QByteArray::number(c) + '.' + QByteArray::number(r);
    });
    return file.close() ? path : QString();
}

// What an import driver was asked, shared by the drivers of a test.
struct ImportScript {
    mutable QMutex mutex;
    QStringList calls;               // "open 1 <path>", "close 1"
    QStringList refusedPaths;        // openImportFile refuses these
    QList<QStringList> records;      // the values readImportRecord returns, one list per call
    std::atomic<bool> holdReads{false}; // readImportRecord waits while set
    std::atomic<int> reads{0};

    void record(const QString &call)
    {
        QMutexLocker lock(&mutex);
        calls << call;
    }
    QStringList recorded() const
    {
        QMutexLocker lock(&mutex);
        return calls;
    }
};

// The record files of a scripted driver: what its script says; `id` names it
// in the calls.
class ScriptedRecordReader : public TextRecordReader
{
public:
    ScriptedRecordReader(std::shared_ptr<ImportScript> script, int id)
        : m_script(std::move(script))
        , m_id(id)
    {
    }

    bool open(const QString &path, const QList<ChannelRecord> &) override
    {
        m_script->record(QStringLiteral("open %1 %2").arg(m_id).arg(path));
        m_next = 0;
        return !path.isEmpty() && !m_script->refusedPaths.contains(path);
    }
    void close() override { m_script->record(QStringLiteral("close %1").arg(m_id)); }

protected:
    bool readTexts(const QDateTime &, QStringList &values) override
    {
        ++m_script->reads;
        while (m_script->holdReads)
            QThread::msleep(5);
        if (m_next >= m_script->records.size())
            return false;
        values = m_script->records.at(m_next++);
        return true;
    }

private:
    std::shared_ptr<ImportScript> m_script;
    int m_id;
    int m_next = 0;
};

// A description whose record files a test scripts.
inline ModelDescription scriptedImportModel(std::shared_ptr<ImportScript> script, int id)
{
    ModelDescription d;
    d.recordReader = [script, id] { return std::make_unique<ScriptedRecordReader>(script, id); };
    return d;
}

// A driver whose record import a test scripts; `id` names it in the calls.
class ScriptedImportDriver : public Collection
{
public:
    ScriptedImportDriver(std::shared_ptr<ImportScript> script, int id)
        : Collection(scriptedImportModel(std::move(script), id))
    {
    }

    bool open(QString, QString, QString) override { return false; }
    bool readReply(QString &) override { return false; }
    bool sendCommand(QString) override { return false; }
    bool readSerialNumber(QString &) override { return false; }
};

} // namespace ImportFixtures
