#pragma once

#include "channelrecord.h"
#include "device.h"
#include "hardwareparams.h"
#include "modeldescription.h"
#include "recordbytes.h"

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

class Comm;
class RecordReader;
class QThread;

// Abstract driver of one acquisition instrument.
//
// Writing a driver. Derive from the base of the instrument's protocol kind, not
// from Collection itself:
//   - TextLineCollection (textlinecollection.h): commands and replies as text
//     lines (the Fluke SCPI instruments, the M310 text dialect and the M450);
//   - RegisterCollection (registercollection.h): Modbus-style register frames
//     built as hex text (the M310 register family, M320, M420, M580, K60, K70,
//     QV27, K90).
// Those bases supply open, readReply and sendCommand. What a model offers (its
// option lists, the check of a channel table, the shortest scan interval) is
// no part of the driver: it is the model's description (modeldescription.h),
// which the driver is built with and answers from, so pages read it without a
// driver. Nor are its record files: reading them needs no link, so the
// description names their reader (recordreader.h) and the import calls below
// go through it. The driver's header declares only the instrument operations
// the model has beyond the defaults below:
//   listPorts            the serial ports, sorted
//   close                the generic close (closeAndWait)
//   syncTime             no clock: true, nothing sent
//   setScanInterval      no timed scan: true, nothing sent
//   triggerRead          measures on request: true, nothing sent
//   fetchChannelData     measures on request: what readChannelData gives
//   readChannelData, configureChannels, writeCoefficients, readCoefficients
//                        not supported: false, nothing sent, arguments untouched
//   readHardwareParams, writeHardwareParams
//                        not supported: false, outputs untouched
//                        (hardwareSettingsNotSupported() gives the answer of
//                        models that say so to the user)
//
// Waiting for a reply: waitForReply() is the one wait of every reader. It
// looks at the receive buffer whenever bytes arrive, ends at the deadline or as
// soon as the link drops (after a last look at what arrived before the drop),
// and never shows the reader bytes the transport received before the request
// it waits for was written (a late answer to an earlier request). The link
// bases build their readers on it; a family with a reader of its own (another
// framing) does too, and sends with writeBytes(), never by emitting
// Write_signals itself. Replies can be slow on a slow line: lineWaitMs()
// gives the wait for the bytes expected.
//
// A new family lives in its own folder, instruments/<family>/, and touches
// nothing outside it but the factory's table, which the build makes: its
// CMakeLists.txt adds its sources with target_sources(daq_instruments ...) and
// names it with daq_driver_family(<family>); one of its sources describes its
// model strings with DAQ_DRIVER_FAMILY(<family>) (factory.h); its waits are
// keys of the timing policy in a header of its own (store/timing.h). Its
// tests go into tests/instruments/<family>/, its simulator into
// tests/support/<family>/. See instruments/README.md.
//
// Threads: a driver is created, deleted and asked for its option lists on the
// GUI thread. Its Comm lives on a transport thread that the driver owns and
// starts with its first open (a driver that is never opened runs none); the
// received bytes and the connection state come back through queued signals and
// are delivered by the GUI thread's event loop. Operations that wait for the
// instrument (open, readReply, readChannelData, ...) are therefore called only
// from worker threads while the GUI thread keeps running its event loop. The
// option lists may be read from any thread.
//
// Owners close a driver before deleting it: closeNow() from the GUI thread, or
// close() from a worker. Deleting a driver stops its transport thread.
class Collection : public Device
{
    Q_OBJECT

public:
    explicit Collection(const ModelDescription &model);
    ~Collection() override;

    // What the model offers (the description the driver was built with).
    const ModelDescription &model() const { return m_model; }

    // --- Device -------------------------------------------------------------
    // open, readReply, sendCommand and readSerialNumber come from the link
    // base (or the driver).
    bool listPorts(QStringList &ports) override;
    bool close() override;
    bool isOpen() override;

    // --- option lists: the description's (any thread, also before open) -------
    QStringList rateList() const { return m_model.rates; }
    QStringList commTypeList() const { return m_model.commTypes; }
    QStringList compensationList() const { return m_model.compensations; }
    QStringList unitList(const QString &channelType) const { return m_model.unitList(channelType); }
    // Nine flags.
    QList<bool> coefficientMask(const QString &channelFunction) const { return m_model.coefficientMask(channelFunction); }
    QStringList wiringList(const QString &channelType) const { return m_model.wiringList(channelType); }
    QStringList channelTypeList(int channelNumber) const { return m_model.channelTypeList(channelNumber); }
    QStringList channelFunctionList(const QString &channelType) const
    {
        return m_model.channelFunctionList(channelType);
    }
    QStringList channelNumberList(int count) const { return m_model.channelNumberList(count); }
    int maxChannelCount() const { return m_model.maxChannels; }
    bool validateChannels(const QList<ChannelRecord> &channels, QString &error) const
    {
        return m_model.validateChannels(channels, error);
    }
    double minScanInterval(const QString &rate, const QList<ChannelRecord> &channels) const
    {
        return m_model.minScanInterval(rate, channels);
    }
    // Whether the instrument can measure a table as a calibration run programs
    // it for raw readings (resistance thermometers with the unit "Ohm", gain 1,
    // offset 0); false with a translated message naming the first channel it
    // cannot measure that way.
    bool validateRawChannels(const QList<ChannelRecord> &channels, QString &error) const
    {
        return m_model.validateRawChannels(channels, error);
    }

    // --- instrument operations (worker threads, between open and close) ------
    virtual bool syncTime(QDateTime now);
    virtual bool setScanInterval(double seconds, int count);
    virtual bool readChannelData(QStringList &values);
    virtual bool triggerRead();
    virtual bool fetchChannelData(QStringList &values);
    virtual bool configureChannels(QString rate, QList<ChannelRecord> channels);
    virtual bool writeCoefficients(ChannelRecord channel);
    virtual bool readCoefficients(ChannelRecord &channel);

    // --- record files (any thread; no link needed) ---------------------------
    // The model's record files, read by the reader its description names
    // (RecordReader). A model without one keeps no record files: openImportFile
    // logs that and fails, and the other calls fail with their arguments
    // untouched.
    bool openImportFile(QString path, QList<ChannelRecord> channels);
    // The record for the planned time `time`, its values as texts in table
    // order (`values` emptied first).
    bool readImportRecord(QDateTime time, QStringList &values);
    // readImportRecord for files of millions of records: the same record, its
    // values as UTF-8 bytes in `values` (emptied first). The record import
    // reads through this.
    bool readImportValues(QDateTime time, RecordBytes::Values &values);
    bool closeImportFile();
    // True when the record file last opened was refused or stopped being read
    // because a line of it is longer than a record line can be
    // (RecordBytes::MaxLineBytes): the file is no record file. Cleared by
    // openImportFile; closing the file keeps it.
    bool importLineTooLong() const;
    // True when the path last given to openImportFile was refused because it
    // names no regular file (a pipe, a device, a socket, a folder).
    bool importNotRegularFile() const;

    // --- hardware settings (the lists: the description's) ----------------------
    QStringList baudRateList() const { return m_model.baudRates; }
    QStringList filterCountList() const { return m_model.filterCounts; }
    // address, baud, IP, mask, port, filter count
    QList<bool> hardwareParamsMask() const { return m_model.hardwareMask; }
    // A read that fails may leave the fields it had filled before the failure.
    virtual bool readHardwareParams(HardwareParams &params);
    virtual bool writeHardwareParams(const HardwareParams &params, QString &message);

    // --- base services --------------------------------------------------------
    void clearReceiveBuffer();
    QByteArray receiveBuffer();
    // The most the receive buffer keeps (see setLongestReply), and how many
    // received bytes were dropped so far because more came than that.
    static constexpr int MinReceiveBound = 64 * 1024;
    static constexpr int ReplyBoundFactor = 16;
    int receiveBound() const { return m_receiveBound.load(); }
    quint64 bytesDropped() const { return m_bytesDropped.load(); }

    // Closes the link from any thread without relying on the event loop of the
    // driver's own thread: an open still in progress is abandoned (a TCP or
    // Bluetooth connect stops at once), then a blocking call into the transport
    // thread closes the link. Returns promptly; true when the link is down
    // afterwards. This is the close for owners tearing a page or run down on
    // the GUI thread.
    bool closeNow();

    // The transport (read its `transport` to learn the kind of link in use).
    Comm *transportObject() const { return comm; }

signals:
    void Open_signals(QString commType, QString address, int baudOrPort);
    void Write_signals(QByteArray data);
    void Close_signals();

public slots:
    void State_slots(bool state);
    void ReadData_slots(QByteArray data);

protected:
    // The channel table last handed to configureChannels (drivers that keep it
    // store it there); survives close and a later open.
    QList<ChannelRecord> channelTable;

    // The answer of a model without hardware settings that says so: the
    // message "当前设备不支持设备设置。", true, nothing sent.
    bool hardwareSettingsNotSupported(QString &message);

    // The longest reply the family's instruments send (a line or a frame as it
    // comes over the wire), which sets what the receive buffer keeps: bytes not
    // yet taken by a reader, at most receiveBound() of them, the oldest dropped
    // beyond. A reader only ever needs the reply it waits for and the few late
    // answers that may come ahead of it, so the bound is a generous multiple of
    // the longest reply, and never under MinReceiveBound; what a peer streams
    // beyond it (a device sending on that port, a wrong port) is no reply and
    // must not fill the memory. The link bases call this with the value their
    // family gives; the transport keeps the same bound for what waits in it.
    void setLongestReply(int bytes);

    // --- link ------------------------------------------------------------------

    // Asks the transport to open and waits for the outcome of that attempt:
    // true once the link is up and the state has reached this driver. The wait
    // lasts as long as the transport's own attempt (a TCP attempt can take
    // several seconds), bounded by the CommOpenLimit timing; `stateWaitMs` bounds
    // the wait for the state after the transport reported an open link. When
    // open gives up, the transport is told to close, so a link that comes up
    // later does not stay open behind the driver's back. Remembers the baud
    // rate of a serial link for lineWaitMs().
    bool openLink(const QString &commType, const QString &address, const QString &baudOrPort, qint64 stateWaitMs);

    // The generic close: emits Close_signals and waits for the connected flag
    // to drop, up to the CommCloseWait timing; true when the link is down.
    // Called on the driver's own thread (where no state could arrive while it
    // waits) it closes with closeNow() instead.
    bool closeAndWait();

    // The serial port list: appends the available port names and sorts the
    // whole list; always true.
    static bool serialPortList(QStringList &ports);

    // Hands the bytes to the transport. Every write of a driver goes through
    // here, so that the readers can tell the reply from a late answer.
    // `replyBytes`, when known, is the length of the answer on the wire: a
    // slow serial line then hands the reply over in one piece (Comm).
    void writeBytes(const QByteArray &bytes, int replyBytes = -1);

    // --- the reply engine --------------------------------------------------------

    // What a reader finds in the receive buffer.
    enum class Scan {
        Pending,  // no complete reply yet: wait for more bytes
        Settling, // what came is no reply, but the reply may still follow it:
                  // wait for more bytes, and once the line has been quiet
                  // for the wait's settle time, end as Rejected
        Complete, // the reply is taken (the reader removed what it used)
        Rejected, // what came cannot be the reply: stop waiting
    };
    // How a wait ended.
    enum class Reply {
        Complete, // the reader took its reply
        Rejected, // the reader refused what came
        TimedOut, // the deadline passed
        LinkDown, // the link dropped (nothing more can come)
    };
    // Looks at the receive buffer; called with the buffer locked, on the
    // waiting thread, each time bytes have arrived. It may take bytes out of
    // the buffer (its reply, or stale bytes ahead of it).
    using ReplyReader = std::function<Scan(QByteArray &buffer)>;
    // Called with the buffer locked when the wait ends without a reply
    // (Rejected, TimedOut, LinkDown): log, and leave or clear the buffer.
    using ReplyGiveUp = std::function<void(QByteArray &buffer, Reply why)>;
    // Called with the buffer locked with the bytes that came before the
    // request, in order, as they are dropped: a reader that wants to know
    // what was under way when its request went out keeps them.
    using BeforeRequest = std::function<void(const QByteArray &bytes)>;
    // Looks at the buffer once the line is quiet (the buffer locked);
    // `quietMs` tells how long it has been quiet. Answering Pending or
    // Settling with `againMs` > 0 asks for another look once the line has
    // been quiet that much longer (bytes that come first are looked at as
    // ever, and the quiet counts anew from them).
    using QuietLook = std::function<Scan(QByteArray &buffer, qint64 quietMs, qint64 &againMs)>;

    // The one wait for a reply. Calls `reader` on the bytes received since the
    // last write (bytes the transport received before the request was written
    // are dropped first: a late answer to an earlier request is never read as
    // this one's reply), wakes as soon as bytes arrive or the link drops, and
    // ends at `deadline`. A link that drops ends the wait after one last look
    // at the bytes that arrived before the drop. The worker sleeps meanwhile.
    // `before`, when given, sees the bytes dropped as received before the request.
    // The line is quiet once no byte has come for `settleMs`, every byte the
    // transport passed on has reached the buffer, and none is on its way to
    // the driver (Comm::bytesOnTheirWay: held at a serial port while a reply
    // arrives). While the reader answers Settling, the wait ends (Rejected)
    // once the line is quiet. With `quietLook`, it is called instead, once
    // the line is quiet while the reader answers Settling, or Pending with
    // bytes left in the buffer (a frame that may still be completing): it
    // may take its reply (Complete), end the wait (Rejected), or go on
    // waiting (Pending, Settling) until more bytes come or, where it asks
    // for one, until its next look.
    Reply waitForReply(const ReplyReader &reader, QDeadlineTimer deadline, const ReplyGiveUp &giveUp = {},
                       const BeforeRequest &before = {}, qint64 settleMs = 0, const QuietLook &quietLook = {});

    // For readers that need to know where the buffered bytes stand (bufferMutex
    // held, as in a ReplyReader): the position in the received stream of the
    // buffer's first byte, and once the transport has written the last request
    // (true), its number (counting every write), the position of the first byte
    // received after it, how many bytes of a line not yet ended came before
    // that (Comm::lineBytesBeforeLastWrite) and whether that line was still
    // coming then (Comm::lineComingAtLastWrite).
    quint64 bufferStart() const { return m_bytesReceived - quint64(rxBuffer.size()); }
    // Whether every byte that came before the last request has been received
    // (and dropped from the buffer): what follows in the buffer came after it.
    bool requestBoundaryIn() const;
    // Writes handed to the transport so far (any thread).
    quint64 writesSent() const { return m_writes.load(); }
    bool requestStart(quint64 &write, quint64 &position, qint64 &lineBytesBefore, bool *lineComing = nullptr) const;

    // How long to wait for a reply: at least the timing `limit`, and on a
    // serial link at least the line time of the bytes (request and reply, 10
    // bits each at the baud rate the link was opened with) x 1.5 plus the
    // ReplyTurnaround allowance, so a slow baud rate gets the time it needs.
    qint64 lineWaitMs(qint64 limitMs, int requestBytes, int replyBytes) const;

    // A fixed pause of a command sequence (the pause after a text command):
    // one sleep of `ms` on the calling worker, which ends early when the link
    // goes down (it drops, or its owner closes it), since nothing more can be
    // said on it then. True when the whole pause passed.
    bool pauseOnLink(qint64 ms);

    // The transport's connection state as last reported to State_slots.
    std::atomic<bool> connected{false};
    Comm *comm = nullptr;
    QMutex bufferMutex;
    QThread *commThread = nullptr;
    QByteArray rxBuffer;

private:
    // Drops the buffered bytes that the transport received before it wrote the
    // last request (bufferMutex held), counting them for one log line and
    // handing them to `before` when given.
    void dropBytesBeforeRequest(const BeforeRequest &before);
    // The log lines of what was dropped (bufferMutex held): the bytes before
    // the request counted so far, and the bytes beyond the bound since the
    // last such line. One line each at most, however many bytes.
    void logStaleBytes();
    void logDroppedBytes();
    // Starts the transport thread unless it runs already (any thread).
    void startTransport();
    bool transportStarted();

    QMutex m_transportLock;          // guards m_transportStarted
    bool m_transportStarted = false; // the transport thread has been started

    QWaitCondition m_bufferChanged; // bytes arrived or the state changed (with bufferMutex)
    QWaitCondition m_stateChanged;  // the state changed (with bufferMutex)
    quint64 m_bytesReceived = 0;    // every byte the transport passed on, dropped ones too (under bufferMutex)
    std::atomic<int> m_receiveBound{MinReceiveBound};
    std::atomic<quint64> m_bytesDropped{0}; // received bytes dropped for the bound
    quint64 m_droppedLogged = 0;    // of those, the ones a log line has told (under bufferMutex)
    quint64 m_staleBytes = 0;       // bytes before the request dropped and not yet logged (under bufferMutex)
    QByteArray m_staleHead;         // the first of them, for the log line (under bufferMutex)
    std::atomic<quint64> m_writes{0};
    std::atomic<int> m_linkBaud{0};
    std::atomic<quint64> m_openRequests{0};
    const ModelDescription m_model;
    // The reader of the model's record files (none: it keeps none).
    const std::unique_ptr<RecordReader> m_recordReader;
};
