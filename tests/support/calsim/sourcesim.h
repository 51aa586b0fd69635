#pragma once

#include "simkit.h"
#include "thermalmodel.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

// Simulated temperature sources for the calibration tests, speaking their text
// dialects ("...\r\n" in, one line out per query) over the kit's pty and TCP
// links. Their temperature follows a ThermalModel. Replies given with
// answer() (the whole request line, "\r\n" included) take precedence over the
// dialect, so a test can script a wrong or odd reply.
namespace CalSim {

// What both sources share: every request is noted with the time it reached the
// simulator (Sim::monotonicNs), so a test can measure the pauses between
// commands on the instrument's side of the link. A request the simulator does
// not answer at all (fault modes silence and ignoreNext) is not noted.
class Source : public Sim::TextInstrument
{
public:
    struct Arrival {
        QByteArray command; // without its line end
        qint64 ns;
    };

    QByteArray reply(const QByteArray &request) override;
    QList<Arrival> arrivals() const;

private:
    mutable QMutex m_arrivalLock;
    QList<Arrival> m_arrivals;
};

// A dry well: "*IDN?" the identity line; "s <value>" sets, "s" reads back the
// set point (two decimals); "t" the well's reading, "READ?" the built-in
// reference's (the well's plus an offset); "SOUR1:STAB:TEST?" "1" or "0";
// "OUTP:STAT 1" and "u C" are taken without a reply.
class DryWell : public Source
{
public:
    DryWell();

    ThermalModel &model() { return m_model; }
    void setIdentity(const QByteArray &line);
    void setReferenceOffset(double offset);
    bool outputOn() const;
    QByteArray unit() const;


private:
    QByteArray answerDialect(const QByteArray &line);

    ThermalModel m_model;
    mutable QMutex m_lock;
    QByteArray m_identity;
    double m_referenceOffset = 0.0;
    bool m_outputOn = false;
    QByteArray m_unit;
};

// A bath: "sn" "sn:<serial>"; "s=<value>" sets, "s" answers "set: 25.00 C";
// "r" answers "r: 25.312 C"; "st" "st:1" or "st:0"; the start settings
// ("lf=on", ...) are kept in order without a reply.
class Bath : public Source
{
public:
    Bath();

    ThermalModel &model() { return m_model; }
    void setSerialNumber(const QByteArray &serial);
    QStringList settings() const;


private:
    QByteArray answerDialect(const QByteArray &line);

    ThermalModel m_model;
    mutable QMutex m_lock;
    QByteArray m_serial;
    QStringList m_settings;
};

// A TCP listener on 127.0.0.1 whose accept queue is full: a connection attempt
// to it hangs (its SYNs go unanswered) until release() accepts what waits, so
// a retried SYN then gets through.
class StalledListener
{
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener &) = delete;
    StalledListener &operator=(const StalledListener &) = delete;

    quint16 port() const { return m_port; }
    // Accepts every connection that arrives from now on, in the background.
    void release();
    // Connections accepted since release() other than the one that filled the
    // queue, and how many of them are still open (the peer has not closed).
    int accepted() const;
    int stillOpen() const;

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
    struct Acceptor;
    Acceptor *m_acceptor = nullptr;
};

} // namespace CalSim
