#pragma once

#include "field.h"
#include "sourceprotocol.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <functional>

class QTcpSocket;
class QTimer;

// The link of a temperature source over a serial port or TCP, shared by the dry
// well and the bath: the source owns its port or socket, which live on the GUI
// thread. A worker asks for an open, a write or a close with a signal (queued
// to the GUI thread) and waits for the outcome; received text comes back
// through the receive slots into a line queue guarded by a lock.
//
// Replies are text lines ending with "\n". A command clears whatever was
// received before it went out (the clearing happens on the GUI thread just
// before the write, so nothing that arrives while the write is queued counts),
// and a read looks only at lines received after its command was written; it
// takes the last complete line. A read that gave up leaves its reply owed: the
// instrument answers one request after the other, so that reply may still come
// and would otherwise be read as the answer to the next command. The next
// command therefore first waits, at most FieldReplyWait, for the owed line and
// throws it away.
//
// An open has one deadline (FieldOpenWait): the TCP connect runs without
// blocking the GUI thread and is aborted when the deadline passes, and an
// attempt the worker has given up on can never become the open link. A link
// that drops (peer closed, serial adapter gone) is released and the source is
// closed; it can be opened again.
class LinkedField : public Field
{
    Q_OBJECT

public:
    ~LinkedField() override;

    // --- Device -------------------------------------------------------------
    bool listPorts(QStringList &ports) override;
    // Asks the GUI thread to close the link and returns at once; false when
    // the source was not open. The source counts as closed from the call on.
    bool close() override;
    bool isOpen() override;
    // Waits FieldReplyFirstWait, then up to FieldReplyWait for a complete line
    // received after the last command was written; the reply is the last such
    // line, without its line end. False when nothing came (the reply is then
    // owed, see above), or at once when the link is not (or no longer) open.
    bool readReply(QString &reply) override;
    // Waits for an owed reply (see above), clears what was received, writes
    // the command followed by "\r\n" as Latin-1 and pauses FieldCommandPause;
    // false when not open (the result does not tell whether the bytes left).
    // The pause counts from the moment the GUI thread wrote the bytes, not
    // from the request: while that thread is busy (storing a finished point)
    // the write waits, and two commands must still reach the source at least
    // the pause apart. The wait for the write is bounded by FieldWriteWait.
    bool sendCommand(QString command) override;

    // --- Field ----------------------------------------------------------------
    QStringList modelList() override;
    QStringList commTypeList() override;
    void stabilityBand(QString model, QString &band) override;
    void temperatureRange(QString model, QString &minimum, QString &maximum) override;

signals:
    void Open_signals(QString commType, QString address, int baudOrPort);
    void Write_signals(QString Data);
    void Close_signals();

public slots:
    // GUI thread: the link side of the operations above.
    void Open_slots(QString commType, QString address, int baudOrPort);
    void Write_slots(QString Data);
    void Close_slots();
    void SerialReadData_slots();
    void NetReadData_slots();

protected:
    using LimitsTable = SourceProtocol::ModelLimits (*)(const QString &model);

    // networkAllowed: "网络" connects over TCP; without it every open is a
    // serial port (the bath's only link). limits: the model table.
    LinkedField(const QStringList &commTypes, const QStringList &models, LimitsTable limits, bool networkAllowed);

    // Asks for the link and waits for the attempt's outcome until the
    // FieldOpenWait deadline; false at once when already open.
    bool openLink(const QString &commType, const QString &address, const QString &baudOrPort);

    // sendCommand, then readReply.
    bool query(const QString &command, QString &reply);
    // Up to `tries` times: sends `command` and reads a reply, until `accept`
    // takes one. False at once when a send fails, and after the last try.
    bool askUntil(const QString &command, const std::function<bool(const QString &reply)> &accept, int tries = 3);

private:
    enum Transport { None = 0, Serial = 1, Tcp = 2 };

    void openSerial(quint64 ticket, const QString &portName, int baudRate);
    void connectTcp(quint64 ticket, const QString &address, int port, const QDeadlineTimer &deadline);
    void tcpConnected();
    void tcpFailed();
    void serialError(QSerialPort::SerialPortError error);
    void linkDropped();
    // Ends attempt `ticket`; true when it opened the link. An attempt the
    // worker gave up on never opens it.
    bool endAttempt(quint64 ticket, bool opened);
    void receive(const QByteArray &bytes);
    // Frees the port or socket (and a connect in progress) without reporting.
    void releaseLink();
    void clearReceived();
    // Worker: waits up to FieldWriteWait until the GUI thread has written
    // command `ticket`; the time of that write on m_clock in ns, or now when
    // the wait gave up.
    qint64 awaitWrite(quint64 ticket);
    // Worker: waits up to FieldReplyWait for the line owed by a read that gave
    // up, and drops it.
    void awaitOwedReply();
    // Worker: waits up to FieldReplyWait for complete lines received after
    // the last command went out and takes them; empty when none came or the
    // link went down.
    QStringList takeLines();

    const QStringList m_commTypes;
    const QStringList m_models;
    const LimitsTable m_limits;
    const bool m_networkAllowed;

    std::atomic<bool> connected{false};
    std::atomic<int> transport{None};

    // GUI thread only.
    QSerialPort *serialPort = nullptr;
    QTcpSocket *tcpSocket = nullptr;
    QTimer *m_connectTimer = nullptr;
    quint64 m_connecting = 0; // ticket of the TCP connect in progress

    // Under m_lock: received text and the open attempts.
    QMutex m_lock;
    QByteArray m_pending;     // received bytes not yet ended by "\n"
    QStringList m_replyQueue; // complete lines, oldest first, without line ends
    quint64 m_writesAsked = 0;   // commands handed to the GUI thread
    quint64 m_writesHandled = 0; // commands the GUI thread has written (or dropped)
    qint64 m_lastWriteNs = 0;    // when the last of them was handled, on m_clock
    QWaitCondition m_writeHandled;
    QElapsedTimer m_clock;       // monotonic, started with the source
    bool m_replyOwed = false;    // the last read gave up while the link was open
    struct Attempt {
        quint64 ticket;
        QDeadlineTimer deadline;
    };
    std::deque<Attempt> m_requested; // asked for by open, not yet taken up by the GUI thread
    quint64 m_nextTicket = 0;
    quint64 m_ended = 0;     // attempts up to this one have ended
    quint64 m_abandoned = 0; // attempts up to this one were given up by their open
};
