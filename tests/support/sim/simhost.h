#pragma once

// The simulator's worker object, living on the simulator thread (internal).

#include "simkit.h"

#include <QMap>
#include <QObject>
#include <QTimer>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

namespace Sim {

class SimHost : public QObject
{
    Q_OBJECT

public:
    explicit SimHost(std::shared_ptr<Instrument> instrument);
    ~SimHost() override;

    // Simulator thread only.
    QString startPty();
    quint16 startTcp();
    void dropLink(bool reset);
    void stopListening();
    void switchOff();
    void switchOn();
    void inject(const QByteArray &bytes);
    // Writes the faults' greeting to a new link (endpoint 0: the pty).
    void greet(int endpoint);
    // The faults changed: starts or ends a flood.
    void faultsChanged();

    // Any thread.
    mutable QMutex mutex;
    Faults faults;
    QList<QByteArray> requests;
    QByteArray received;
    qint64 lastReplyEnd = 0;     // monotonicNs
    qint64 lastReplyEndWall = 0; // ms since the epoch
    int connections = 0;
    bool clientOpen = false;
    QString ptyPath;
    quint16 tcpPort = 0;
    qint64 sent = 0;        // bytes written to the link
    qint64 flooded = 0;     // bytes written by floods
    bool floodOn = false;   // a flood runs: no replies
    int repliesSinceFaults = 0; // replies queued since the faults were last set (Faults::spoilEvery)
    int requestsSinceFaults = 0; // requests taken in since the faults were last set (Faults::echoEvery)

private:
    // Where bytes go: 0 the pty, n > 0 TCP client n.
    struct Out {
        qint64 due;
        QByteArray bytes;
        bool replyEnd;
        int endpoint;
    };

    void closePty();
    void dropClients(bool reset);
    // A connection the system has completed but this thread has not taken up
    // yet is a client the peer already sees as open: takes it up now.
    void takeUpConnections();
    void readPty();
    void acceptClients();
    void received_(int endpoint, const QByteArray &bytes);
    void handleRequest(int endpoint, const QByteArray &request);
    // Queues the bytes after the fault's reply delay, behind what is queued;
    // returns when the last of them is due.
    qint64 schedule(int endpoint, const QByteArray &reply, const Faults &f);
    void flushDue();
    bool writeTo(int endpoint, const QByteArray &bytes, int &written);
    void forget(int endpoint);
    // The endpoint unasked bytes go to: the pty when open, else the last TCP
    // client; -1 for none.
    int linkInUse() const;
    // Writes the flood's next bytes, as many as its rate and the link allow.
    void floodTick();
    void endFlood();

    std::shared_ptr<Instrument> m_instrument;
    int m_master = -1;
    int m_slave = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTcpServer *m_server = nullptr;
    // The port while the server does not listen: bound, not listening (see
    // stopListening()).
    QTcpSocket *m_portHolder = nullptr;
    QMap<int, QTcpSocket *> m_clients;
    int m_nextClient = 1;
    QMap<int, QByteArray> m_pending;
    QMap<int, QByteArray> m_heldTails; // per endpoint: the rest of a reply cut by straddling
    QList<Out> m_queue;
    qint64 m_lastDue = 0;
    qint64 m_lastReplyDue = 0; // when the last reply's last byte is due (Faults::replyGapMs)
    QTimer m_timer;
    bool m_off = false;         // switched off: bytes received are lost
    bool m_listenAgain = false; // switched off while listening
    // The flood running: its pattern repeated to a block that slices are
    // written from, where in the pattern the next byte is, when it began and
    // what it has written.
    QTimer m_floodTimer;
    QByteArray m_floodBlock;
    int m_floodPatternSize = 0;
    int m_floodOffset = 0;
    qint64 m_floodStart = 0;
    qint64 m_floodSent = 0;
    bool m_inFloodTick = false;
};

} // namespace Sim
