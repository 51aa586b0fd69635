#pragma once

#include "bletransport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class QTcpSocket;

// The transport of one instrument: a serial port (8 data bits, no parity, one
// stop bit, no flow control), a TCP socket or a Bluetooth LE link. It lives on
// the transport thread of its Collection and is driven only by queued signals;
// it passes bytes through unchanged (framing belongs to the drivers).
//
// Every open attempt ends with State_signals (true when the link is up). A link
// that goes down on its own (TCP peer closed, serial adapter removed) is
// reported with State_signals(false) as well.
//
// A connect can take seconds (3 s per TCP candidate, 10 s for Bluetooth); an
// owner closing from another thread first calls abortOpens(), which makes a
// connect in progress (and any open request still queued) give up at once.
//
// Received bytes are handed over in coalesced chunks, the same for every link:
// Read_signals carries the bytes at hand when no hand-over is pending; bytes
// that arrive while one is pending wait until its receiver takes them with
// takeReceived(), which also lets the next bytes go with a new hand-over. So
// a busy receiver gets one call for many small reads, and nothing changes in
// the bytes or their order. What waits is bounded (setReceiveBound): a peer
// that streams faster than the receiver takes its bytes loses the oldest of
// them, and takeReceived() says how many. On a serial link the transport also
// holds after each read while more bytes arrive, so that a reply paced by a
// slow line comes in a few chunks instead of a wake-up per byte: for the time
// of a few characters at the link's baud rate, and when the reply's length is
// known (expectReply) and bytes keep coming, for the time its rest takes. A
// write or a close on its way (interruptHold) ends the hold at once.
class Comm : public QObject
{
    Q_OBJECT

public:
    enum Transport { None = 0, Serial = 1, Tcp = 2, Ble = 3 };

    explicit Comm(QObject *parent = nullptr);
    ~Comm() override;

    // Link is up. Written on the transport thread, readable anywhere.
    std::atomic<bool> connected{false};
    // Kind of the link in use (Transport). Written on the transport thread,
    // readable anywhere (drivers read it through their comm pointer).
    std::atomic<int> transport{None};
    // The socket while transport is Tcp, the port while it is Serial.
    QTcpSocket *tcpSocket = nullptr;
    QSerialPort *serialPort = nullptr;

    // Scans for Bluetooth LE devices (blocking the caller about 1.5 s) and appends
    // the names the user can pick plus the one used last; false when no scan ran.
    bool bleDeviceNames(QStringList &names);

    // Number of open requests that have ended (successfully or not). Open
    // requests are handled one after another, so the n-th request has ended
    // once this reaches n.
    quint64 openAttemptsEnded() const { return m_openEnded.load(); }

    // Any thread: the open requests up to number `upTo` (counted like
    // openAttemptsEnded) give up: one still queued fails at once, a connect in
    // progress stops within CommConnectSlice (TCP) or as soon as the Bluetooth
    // layer has let go. Later requests are not affected.
    void abortOpens(quint64 upTo);

    // Where the received bytes stand against the writes, for telling a late
    // answer from the reply to the request just written: the bytes passed on
    // with Read_signals so far, the writes handled so far, and how many bytes
    // had reached the link when the last write was handled: those passed on,
    // and those that waited unread at the link then (in Qt's buffer or the
    // system's). Bytes that had reached the link came before the request,
    // even though they are passed on after it; the position can therefore be
    // ahead of bytesPassedOn() for a while.
    quint64 bytesPassedOn() const { return m_bytesPassedOn.load(); }
    quint64 writesHandled() const { return m_writesHandled.load(); }
    quint64 bytesBeforeLastWrite() const { return m_bytesBeforeLastWrite.load(); }

    // How many bytes at most wait for a pending hand-over (any thread); the
    // oldest of more are dropped. The receiver sets it to what it keeps itself.
    void setReceiveBound(int bytes) { m_receiveBound.store(qMax(1, bytes)); }
    // Appends `data` to `buffer` and keeps only its newest `bound` bytes;
    // returns how many older bytes went (the receive buffers' one rule).
    static quint64 appendWithin(QByteArray &buffer, const QByteArray &data, int bound);

    // The receiver of Read_signals, while it handles one (any thread, once per
    // signal): the bytes received after those the signal carried, in order.
    // `dropped` receives how many bytes between the two were dropped for the
    // bound (0: the returned bytes follow the signal's directly). The next
    // bytes received go with a new Read_signals.
    QByteArray takeReceived(quint64 &dropped);

    // For text-line readers: how many bytes of a line not yet ended (no line
    // feed since) had reached the link when the last write was handled. The
    // first line after the request began that many bytes earlier. Final once
    // bytesPassedOn() has reached bytesBeforeLastWrite(): the bytes that
    // waited unread then are counted as they are passed on.
    qint64 lineBytesBeforeLastWrite() const { return m_lineBytesBeforeLastWrite.load(); }
    // Whether that unfinished line was still coming when the last write was
    // handled: a byte of it had been passed on within the quiet time before
    // the write (lineQuietUs), or bytes waited unread at the link. Otherwise
    // it had stopped: the sender had gone quiet before the request went out.
    bool lineComingAtLastWrite() const { return m_lineComingAtLastWrite.load(); }
    // The quiet time that tells a line that stopped from one still coming: the
    // CommLineQuiet timing, and on a serial link at least the transport's own
    // hold for more bytes plus four characters at the baud rate, so a stream
    // that is read in held chunks never looks quiet between two of them.
    qint64 lineQuietUs() const;

    // Any thread: a write or a close is on its way; a hold for more received
    // bytes ends at once.
    void interruptHold();
    // Any thread: bytes are on their way to the receiver, for telling a quiet
    // line: the transport holds a serial link while more bytes arrive, or
    // bytes that waited at the port when a hold ended are not passed on yet.
    bool bytesOnTheirWay() const { return m_onTheirWay.load(); }
    // Any thread, before the write it belongs to: the length on the wire of
    // the answer the next write asks for; -1 when it is not known.
    void expectReply(int bytes) { m_nextReplyBytes.store(bytes); }
signals:
    void State_signals(bool connected);
    void Read_signals(QByteArray data);

public slots:
    void NetReadData_slots();
    void NetDisconnected_slots();
    void SerialReadData_slots();
    void Open_slots(QString commType, QString address, int baudOrPort);
    void Write_slots(QByteArray data);
    void Close_slots();

private slots:
    void serialError(QSerialPort::SerialPortError error);
    void bleConnectionChanged(bool up);

private:
    void openSerial(const QString &portName, int baudRate);
    void connectTcp(const QString &address, int port);
    void connectBle(const QString &name);
    // Waits up to waitMs for the socket's connect, giving up early on an abort.
    bool waitConnected(QTcpSocket *socket, int waitMs);
    void writeBle(const QByteArray &data);
    void closeBle();
    // Frees whatever link exists, without reporting.
    void releaseLink();
    // Counts the bytes and hands them over: with Read_signals when no
    // hand-over is pending, otherwise to the pending ones (takeReceived).
    void passOn(const QByteArray &data);
    // A serial link: holds the transport thread while more bytes arrive (see
    // above).
    void holdForMoreBytes();
    // One hold of `us` microseconds; false when a write or close ended it.
    bool hold(qint64 us);
    // The open request being handled was aborted by abortOpens().
    bool openAborted() const;
    // How many bytes have arrived at the link that have not been read and
    // passed on yet: in Qt's buffer and in the system's (transport thread).
    qint64 bytesWaitingUnread() const;
    // One character's time at the serial link's baud rate (0: none), and the
    // transport's hold for more bytes of a reply of unknown length.
    qint64 charUs() const;
    qint64 gatherHoldUs() const;

    // The Bluetooth link; the pointer is guarded by m_bleLock so that
    // abortOpens() can reach a connect in progress from another thread.
    std::unique_ptr<BleTransport::Link> m_ble;
    mutable QMutex m_bleLock;
    // The target of the link in use: type, address and baud rate or port.
    QString m_type;
    QString m_address;
    int m_param = 0;
    std::atomic<quint64> m_openEnded{0};
    std::atomic<quint64> m_abortUpTo{0};
    std::atomic<quint64> m_bytesPassedOn{0};
    std::atomic<quint64> m_writesHandled{0};
    std::atomic<quint64> m_bytesBeforeLastWrite{0};

    QMutex m_handOverLock;          // guards the six below
    QByteArray m_received;          // bytes received while a hand-over is pending
    quint64 m_receivedDropped = 0;  // bytes dropped ahead of m_received for the bound
    bool m_handOverPending = false; // a Read_signals not yet taken
    qint64 m_lineBytes = 0;         // bytes passed on since the last line feed
    qint64 m_unreadAtWrite = 0;     // of the bytes unread at the last write, those not passed on yet
    QElapsedTimer m_sinceLastByte;  // since bytes were last passed on
    std::atomic<int> m_receiveBound{64 * 1024};
    std::atomic<qint64> m_lineBytesBeforeLastWrite{0};
    std::atomic<bool> m_lineComingAtLastWrite{false};
    std::mutex m_holdMutex;
    std::condition_variable m_holdWake;
    bool m_holdEnds = false;        // a write or close is on its way (m_holdMutex)
    std::atomic<int> m_nextReplyBytes{-1}; // expectReply() for the next write
    std::atomic<bool> m_onTheirWay{false};  // bytesOnTheirWay(); cleared with the link
    int m_replyBytes = -1;                 // the answer to the last write handled (transport thread)
};
