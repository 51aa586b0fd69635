#pragma once

#include "acquisition/acquisitionrecords.h"
#include "acquisition/onlinerun.h"
#include "flukesim.h"
#include "simkit.h"

#include "instruments/collection.h"
#include "instruments/fluke/fluketiming.h"
#include "store/settingsrecord.h"
#include "store/timing.h"

#include <QDateTime>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

// Devices, settings, drivers and recorders for the online run's tests.
namespace OnlineFixtures {

// The run's own waits and the instruments' pauses fifty times shorter; the
// waits that end as soon as the other side answers (a link, a reply, the
// database's write lock) keep their production length, so a busy machine
// does not turn a slow answer into a failure.
inline void fastTiming()
{
    Timing::setScale(0.02);
    for (Timing::Key key : {Timing::CommTcpConnect, Timing::CommOpenLimit, Timing::CommOpenStateWait,
                            Timing::CommCloseWait, Timing::FlukeOpenStateWait, Timing::TextReplyWait,
                            Timing::Fluke159xReplyWait, Timing::DatabaseBusyTimeout})
        Timing::override(key, Timing::defaultMs(key));
}

inline const QString TimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
inline const QString SampleTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// A channel table of `numbers`, labelled "CH" + number, all of one sensor
// type and unit, with every coefficient 0 and no alarm switched on.
inline ChannelConfigRecord config(const QString &name, const QString &model, const QStringList &numbers,
                                  const QString &type, const QString &function, const QString &unit = QStringLiteral("℃"))
{
    ChannelConfigRecord c;
    c.name = name;
    c.createTime = QStringLiteral("2026-01-01 10:00:00");
    c.mode = model;
    c.channelCount = numbers.size();
    c.compensation = QStringLiteral("内部补偿");
    c.coldJunction = QStringLiteral("0");
    for (const QString &n : numbers) {
        c.channelNo << n;
        c.label << QStringLiteral("CH") + n;
        c.type << type;
        c.function << function;
        c.wiring << QStringLiteral("二线制");
        c.gainM << QStringLiteral("1");
        c.offsetB << QStringLiteral("0");
        for (QStringList *coefficient : {&c.a_c0, &c.b_c1, &c.c_c2, &c.d_c3, &c.r0_c4, &c.a4_c5, &c.b4_c6})
            *coefficient << QStringLiteral("0");
        c.unit << unit;
        c.lowerAlarmOn << false;
        c.lowerAlarm << QStringLiteral("0");
        c.upperAlarmOn << false;
        c.upperAlarm << QStringLiteral("0");
    }
    return c;
}

inline DeviceRecord device(int number, const QString &model, const QString &signalMode, const QString &address,
                           const QString &port, double interval)
{
    DeviceRecord d;
    d.number = number;
    d.model = model;
    d.serialNumber = QStringLiteral("SN") + QString::number(number);
    d.scanInterval = interval;
    d.scanRate = QStringLiteral("快速");
    d.channelConfig = QStringLiteral("cfg") + QString::number(number);
    d.signalMode = signalMode;
    d.ipCom = address;
    d.portBaudRate = port;
    return d;
}

// The wizard's fields for `devices` with `configs`; `projectOf` gives, in
// device and channel order, the project of every channel.
inline SettingsRecord settings(const QList<DeviceRecord> &devices, const QList<ChannelConfigRecord> &configs,
                               const QStringList &projects, const QList<int> &projectOf, const QDateTime &start,
                               const QDateTime &end)
{
    SettingsRecord s;
    s.dataAccuracy = 2;
    s.acquisitionMode = Acquisition::onlineMode();
    s.startTime = start.toString(TimeFormat);
    s.endTime = end.toString(TimeFormat);
    s.projectNames = projects;
    s.selectedDevices = devices;
    s.selectedConfigs = configs;
    int k = 0;
    for (int d = 0; d < configs.size(); ++d)
        for (int c = 0; c < configs.at(d).channelCount; ++c)
            s.projectChannels << Acquisition::projectChannel(configs.at(d), c, d, projectOf.value(k++));
    return s;
}

// A 1586A on loopback TCP and a 159x on a pseudo-terminal, each reading two channels.
struct FlukePair {
    std::shared_ptr<FlukeSim::Scanner1586A> scanner = std::make_shared<FlukeSim::Scanner1586A>();
    std::shared_ptr<FlukeSim::Readout159x> readout = std::make_shared<FlukeSim::Readout159x>();
    Sim::Simulator scannerSim{scanner};
    Sim::Simulator readoutSim{readout};
    quint16 tcpPort = 0;
    QString pty;

    FlukePair()
    {
        scanner->setReadings("20.1,20.2");
        QStringList probes;
        for (int i = 1; i <= 14; ++i)
            probes << QStringLiteral("CH%1").arg(i);
        readout->setProbes(probes);
        readout->setReading(2, "21.5,C");
        readout->setReading(3, "22.25,C");
        tcpPort = scannerSim.startTcp();
        pty = readoutSim.startPty();
    }
    DeviceRecord scannerDevice(double interval) const
    {
        return device(3, QStringLiteral("1586A"), QStringLiteral("网络"), QStringLiteral("127.0.0.1"),
                      QString::number(tcpPort), interval);
    }
    DeviceRecord readoutDevice(double interval) const
    {
        return device(5, QStringLiteral("159XA"), QStringLiteral("串口"), pty, QStringLiteral("9600"), interval);
    }
    static ChannelConfigRecord scannerConfig()
    {
        return config(QStringLiteral("cfg3"), QStringLiteral("1586A"), {"101", "102"}, QStringLiteral("热电偶"),
                      QStringLiteral("K"));
    }
    static ChannelConfigRecord readoutConfig()
    {
        return config(QStringLiteral("cfg5"), QStringLiteral("159XA"), {"2", "3"}, QStringLiteral("热敏电阻"),
                      QStringLiteral("R(T)"));
    }
    // Both devices (the scanner at 0.25 s, the first: the run's interval),
    // projects "P1" and "P2" taking one channel of each, from `start` for one
    // second: five planned samples.
    SettingsRecord twoProjects(const QDateTime &start) const
    {
        return settings({scannerDevice(0.25), readoutDevice(1)}, {scannerConfig(), readoutConfig()},
                        {QStringLiteral("P1"), QStringLiteral("P2")}, {0, 1, 0, 1}, start, start.addSecs(1));
    }
    // The values the drivers deliver for the readings above.
    static QStringList scannerValues() { return {QStringLiteral("20.1"), QStringLiteral("20.2")}; }
    static QStringList readoutValues() { return {QStringLiteral("21.50000000"), QStringLiteral("22.25000000")}; }
};

// A driver whose link and readings a test scripts. Every call is counted.
struct FakeScript {
    std::atomic<bool> openOk{true};
    std::atomic<bool> configureOk{true};
    std::atomic<bool> readOk{true};
    std::atomic<int> opens{0};
    std::atomic<int> configures{0};
    std::atomic<int> closes{0};
    std::atomic<int> reads{0};
    QMutex mutex;
    QStringList values{QStringLiteral("1.5"), QStringLiteral("2.5")};
    // What the last configureChannels received: the rate and the channel numbers.
    QString rate;
    QStringList channels;
    // Consulted before each fetch (test thread changes it with the mutex held).
    std::function<QStringList(int read)> valuesOf;

    QStringList next(int read)
    {
        QMutexLocker lock(&mutex);
        return valuesOf ? valuesOf(read) : values;
    }
};

class FakeDriver : public Collection
{
public:
    explicit FakeDriver(std::shared_ptr<FakeScript> script)
        : Collection(ModelDescription{})
        , s(std::move(script))
    {
    }
    bool open(QString, QString, QString) override
    {
        ++s->opens;
        m_open = s->openOk.load();
        return m_open;
    }
    bool close() override
    {
        ++s->closes;
        m_open = false;
        return true;
    }
    bool isOpen() override { return m_open; }
    bool readReply(QString &) override { return false; }
    bool sendCommand(QString) override { return false; }
    bool readSerialNumber(QString &) override { return false; }
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override
    {
        ++s->configures;
        {
            QMutexLocker lock(&s->mutex);
            s->rate = rate;
            s->channels.clear();
            for (const ChannelRecord &c : channels)
                s->channels << c.channelNo;
        }
        return m_open && s->configureOk;
    }
    bool triggerRead() override { return m_open && s->readOk; }
    bool fetchChannelData(QStringList &values) override
    {
        if (!m_open || !s->readOk)
            return false;
        values = s->next(++s->reads);
        return true;
    }
    // The link drops as a real one does: the driver notices at its next call.
    void dropLink() { m_open = false; }

private:
    std::shared_ptr<FakeScript> s;
    std::atomic<bool> m_open{false};
};

// What a run reported, in order.
class Recorder : public Online::RunEvents
{
public:
    void information(const QString &text) override { add(&m_information, text); }
    void communicationFault(const QString &text) override { add(&m_faults, text); }
    void messageBox(const QString &title, const QString &text) override { add(&m_boxes, title + QLatin1Char('|') + text); }
    void runState(Online::RunState state) override { add(&m_states, QString::number(int(state))); }
    void devicesReady() override { m_ready.store(true); }
    void sampleStored(const QDateTime &time) override { add(&m_stored, time.toString(SampleTimeFormat)); }
    void storeFailed(const QDateTime &time) override { add(&m_failed, time.toString(SampleTimeFormat)); }

    QStringList information() const { return get(m_information); }
    QStringList faults() const { return get(m_faults); }
    QStringList boxes() const { return get(m_boxes); }
    QList<Online::RunState> states() const
    {
        QList<Online::RunState> out;
        for (const QString &s : get(m_states))
            out << Online::RunState(s.toInt());
        return out;
    }
    QStringList stored() const { return get(m_stored); }
    QStringList failed() const { return get(m_failed); }
    bool ready() const { return m_ready.load(); }

private:
    void add(QStringList *list, const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        list->append(text);
    }
    QStringList get(const QStringList &list) const
    {
        QMutexLocker lock(&m_mutex);
        return list;
    }
    mutable QMutex m_mutex;
    QStringList m_information, m_faults, m_boxes, m_states, m_stored, m_failed;
    std::atomic<bool> m_ready{false};
};

// Stored samples of a project: "time|values", in the order written.
inline QStringList storedRows(const QString &project)
{
    QStringList out;
    QSqlQuery q;
    q.prepare(QStringLiteral("select SampleTime, SampleValues from ParametersData where Name = ? order by rowid"));
    q.addBindValue(project);
    if (q.exec())
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

inline QStringList storedTimes(const QString &project)
{
    QStringList out;
    for (const QString &row : storedRows(project))
        out << row.section(QLatin1Char('|'), 0, 0);
    return out;
}

} // namespace OnlineFixtures
