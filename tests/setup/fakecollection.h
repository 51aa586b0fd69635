#pragma once

#include "instruments/collection.h"
#include "services/driversource.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <atomic>
#include <memory>

// A driver whose answers a test scripts: option lists, the steps of a device
// test, hardware settings and a baud rate that answers. Every call is recorded
// in the shared script, which outlives the driver.
struct FakeScript {
    QStringList rates{QStringLiteral("快速"), QStringLiteral("中速"), QStringLiteral("慢速")};
    QStringList commTypes{QStringLiteral("串口"), QStringLiteral("网络"), QStringLiteral("蓝牙")};
    double minInterval = 0;

    // Device test: the step that fails (0 none; 1 open, 2 serial number, 3 clock,
    // 5 channels, 6 measurement, 7 scan interval).
    int failStep = 0;
    QString serial = QStringLiteral("SN-1");
    QStringList values{QStringLiteral("20.5")};

    // Hardware settings.
    QStringList baudRates{QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                          QStringLiteral("19200")};
    QString answeringBaud = QStringLiteral("9600"); // serial opens answer only at this rate; empty: any
    QList<bool> mask{true, true, false, false, false, true};
    QStringList hardware{QStringLiteral("HW-7"), QStringLiteral("V2"),   QStringLiteral("0a"),
                         QStringLiteral("19200"), QStringLiteral("10.0.0.5"), QStringLiteral("255.255.0.0"),
                         QStringLiteral("6000"), QStringLiteral("8")};
    QStringList filters{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("8")};
    bool readOk = true;
    bool writeOk = true;
    QString writeMessage; // empty: the driver leaves the caller's message
    bool closeOk = true;

    // A worker inside open() waits while this is set.
    std::atomic<bool> holdOpen{false};

    mutable QMutex mutex;
    QStringList calls;
    std::atomic<int> alive{0};
    std::atomic<int> built{0}; // drivers made so far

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
    void clearCalls()
    {
        QMutexLocker lock(&mutex);
        calls.clear();
    }
};

class FakeCollection : public Collection
{
public:
    explicit FakeCollection(std::shared_ptr<FakeScript> script)
        : Collection(describe(script))
        , s(std::move(script))
    {
        ++s->alive;
        ++s->built;
    }
    ~FakeCollection() override { --s->alive; }

    bool listPorts(QStringList &ports) override { return serialPortList(ports); }
    bool open(QString commType, QString address, QString param) override
    {
        s->record(QStringLiteral("open %1 %2 %3").arg(commType, address, param));
        while (s->holdOpen)
            QThread::msleep(5);
        bool ok = s->failStep != 1;
        if (commType == QStringLiteral("串口") && !s->answeringBaud.isEmpty())
            ok = ok && param == s->answeringBaud;
        m_open = ok;
        return ok;
    }
    bool close() override
    {
        s->record(QStringLiteral("close"));
        if (s->closeOk)
            m_open = false;
        return s->closeOk;
    }
    bool isOpen() override { return m_open; }
    bool readReply(QString &) override { return false; }
    bool sendCommand(QString) override { return false; }
    bool readSerialNumber(QString &serial) override
    {
        s->record(QStringLiteral("serial"));
        serial = s->serial;
        return s->failStep != 2;
    }

    // What the scripted model offers: the script's rates, links, hardware
    // settings and shortest interval when the driver is made, one channel type
    // "空", up to eight channels from 101.
    static ModelDescription describe(const std::shared_ptr<FakeScript> &script)
    {
        ModelDescription d;
        d.rates = script->rates;
        d.commTypes = script->commTypes;
        d.compensations = QStringList{QStringLiteral("内部补偿")};
        d.units = QStringList{QStringLiteral("℃")};
        d.wirings = QStringList{QStringLiteral("空")};
        d.channelTypes = QStringList{QStringLiteral("空")};
        d.channelFunctions = QStringList{QStringLiteral("空")};
        d.channelNumbersOf = [](int count) {
            QStringList n;
            for (int i = 0; i < count; ++i)
                n << QString::number(101 + i);
            return n;
        };
        d.maxChannels = 8;
        d.baudRates = script->baudRates;
        d.filterCounts = script->filters;
        d.hardwareMask = script->mask;
        d.scanIntervalOf = [script](const QString &, const QList<ChannelRecord> &) { return script->minInterval; };
        return d;
    }

    bool syncTime(QDateTime) override
    {
        s->record(QStringLiteral("time"));
        return s->failStep != 3;
    }
    bool setScanInterval(double seconds, int count) override
    {
        s->record(QStringLiteral("interval %1 %2").arg(seconds).arg(count));
        return s->failStep != 7;
    }
    bool readChannelData(QStringList &values) override
    {
        s->record(QStringLiteral("read"));
        if (s->failStep == 6)
            return false;
        values = s->values;
        return true;
    }
    bool triggerRead() override { return true; }
    bool fetchChannelData(QStringList &) override { return false; }
    bool configureChannels(QString rate, QList<ChannelRecord> channels) override
    {
        s->record(QStringLiteral("configure %1 %2").arg(rate).arg(channels.size()));
        return s->failStep != 5;
    }
    bool writeCoefficients(ChannelRecord) override { return false; }
    bool readCoefficients(ChannelRecord &) override { return false; }

    bool readHardwareParams(HardwareParams &params) override
    {
        s->record(QStringLiteral("readhw"));
        if (!m_open || !s->readOk)
            return false;
        const QStringList &h = s->hardware;
        params = {h.at(0), h.at(1), h.at(2), h.at(3), h.at(4), h.at(5), h.at(6), h.at(7)};
        return true;
    }
    bool writeHardwareParams(const HardwareParams &p, QString &message) override
    {
        s->record(QStringLiteral("writehw %1 %2 %3 %4 %5 %6")
                      .arg(p.address, p.baudRate, p.ip, p.mask, p.port, p.filterCount));
        if (!s->writeMessage.isEmpty())
            message = s->writeMessage;
        return s->writeOk;
    }

private:
    std::shared_ptr<FakeScript> s;
    std::atomic<bool> m_open{false};
};

// Puts scripted drivers and their description in place of the factory's for
// every model but `withoutDriver`, which has none.
inline void useFakeDrivers(const std::shared_ptr<FakeScript> &script, const QString &withoutDriver)
{
    DriverSource::setForTesting(
        [script, withoutDriver](const QString &model) -> Collection * {
            return model == withoutDriver ? nullptr : new FakeCollection(script);
        },
        [script, withoutDriver](const QString &model) -> std::optional<ModelDescription> {
            if (model == withoutDriver)
                return std::nullopt;
            return FakeCollection::describe(script);
        });
}
